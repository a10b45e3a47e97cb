// Deployment settings: quillmark.ini beside the executable, section [DEPLOY].
#pragma once

#include <string>

struct DeploySettings {
  std::string collectKey;      // COLLECT_KEY: 39 Base64-alphabet characters (secret)
  std::string logKey;          // LOG_KEY: 39 Base64-alphabet characters (secret)
  std::string infoQueryAppId;  // INFOQRY_APPID: 32 lower-case hex characters
  std::string collectUrl;      // URL_D: default base address of the collection service
  std::string logUrl;          // URL_YKP: default base address of the log service
  std::string caBundle;        // CA_BUNDLE: optional PEM file of trusted CAs
  std::string localClientUrl;  // LOCAL_CLIENT_URL: default http://127.0.0.1:8100
};

// Reads and validates the settings file. On failure `error` names the offending key (never its
// value) and the result is false. Read when needed; never cached in a global.
bool LoadDeploySettings(DeploySettings& settings, std::string& error);

// Path of the settings file (ModuleDirectory() + "quillmark.ini").
std::string DeploySettingsPath();
