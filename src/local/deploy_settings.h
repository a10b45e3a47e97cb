// Deployment settings: quillmark.ini beside the executable, section [DEPLOY].
#pragma once

#include <string>
#include <vector>

struct DeploySettings {
  std::string collectKey;      // COLLECT_KEY: 39 Base64-alphabet characters (secret)
  std::string logKey;          // LOG_KEY: 39 Base64-alphabet characters (secret)
  std::string infoQueryAppId;  // INFOQRY_APPID: 32 lower-case hex characters
  std::string collectUrl;      // URL_D: default base address of the collection service
  std::string logUrl;          // URL_YKP: default base address of the log service
  std::string caBundle;  // CA_BUNDLE: optional PEM file of trusted CAs; a relative name is taken
                         // in the executable's folder, and this is the path that results
  std::string localClientUrl;  // LOCAL_CLIENT_URL: default http://127.0.0.1:8100
  std::string proxy;           // PROXY: optional proxy of the cloud services (http://, socks5://
                               // or socks5h:// host[:port]); never used for the local client
};

// Reads and validates the settings file, which must be private to the agent (FileTrust::kPrivate,
// platform/files.h), and checks that CA_BUNDLE, when set, names a file no other account can change
// (FileTrust::kProtected). On failure `error` names the offending key or file (never a key's
// value), the file's reason is logged ("file not read, ..."), and the result is false. Read when
// needed; never cached in a global.
bool LoadDeploySettings(DeploySettings& settings, std::string& error);

// True when CA_BUNDLE is not set (the system's CA store) or names a file the run may use: one no
// other account can change (FileTrust::kProtected), no larger than kCaBundleLimit. Else false with
// the reason in `reason` when given, or logged ("file not read, ...").
bool CaBundleUsable(const std::string& caBundle, std::string* reason);

enum class SettingState { kOk, kMissing, kMalformed };

// The verdict on one key of the file; never its value.
struct SettingFinding {
  const char* key;
  SettingState state;
  const char* expected;  // what a well-formed value looks like (Chinese, the system's own text)
};

// Reads every key of the settings file at `path` into `values` (LOCAL_CLIENT_URL defaulted,
// CA_BUNDLE resolved) and judges each required key, LOCAL_CLIENT_URL and, when set, PROXY, in
// file-documentation order. The file's existence and permissions are not checked here.
void ReadDeploySettingsFile(const std::string& path, DeploySettings& values,
                            std::vector<SettingFinding>& findings);

// Path of the settings file (ModuleDirectory() + "quillmark.ini").
std::string DeploySettingsPath();
