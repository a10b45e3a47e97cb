// Deployment settings: quillmark.ini beside the executable, section [DEPLOY].
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lang/message.h"

struct DeploySettings {
  std::string collectKey;      // COLLECT_KEY: 39 Base64-alphabet characters (secret)
  std::string logKey;          // LOG_KEY: 39 Base64-alphabet characters (secret)
  std::string infoQueryAppId;  // INFOQRY_APPID: 32 lower-case hex characters
  std::string collectUrl;      // URL_D: default base address of the collection service
  std::string logUrl;          // URL_YKP: default base address of the log service
  std::string caBundle;  // CA_BUNDLE: optional PEM file of trusted CAs; a relative name is taken
                         // in the executable's folder, and this is the path that results
  // The bytes of that file as they were judged and read, once (LoadDeploySettings); the transport
  // trusts these, never the path again. Null when CA_BUNDLE is not set or was not read.
  std::shared_ptr<const std::string> caBundlePem;
  std::string localClientUrl;  // LOCAL_CLIENT_URL: default http://127.0.0.1:8100
  std::string proxy;           // PROXY: optional proxy of the cloud services (http://, socks5://
                               // or socks5h:// host[:port], port 1080 when none is given); never
                               // used for the local client
};

// The proxy port libcurl takes when PROXY names none, whatever its scheme.
inline constexpr int kDefaultProxyPort = 1080;

// Reads and validates the settings file, which must be private to the agent (FileTrust::kPrivate,
// platform/file_trust.h), and reads the CA_BUNDLE file, when set, which no other account may
// change (FileTrust::kNoOtherWriterOnLinux). Each file is read once, through the handle it was
// judged on. On failure `error` names the offending key or file (never a key's value), the file's
// reason is logged ("file not read, ..."), and the result is false. Read when needed; never cached
// in a global.
bool LoadDeploySettings(DeploySettings& settings, std::string& error);

// Reads the CA_BUNDLE file `caBundle` for the transport: one no other account can change
// (FileTrust::kNoOtherWriterOnLinux), no larger than kCaBundleLimit. True with its bytes in `pem`,
// or with `pem` null when `caBundle` is empty (the system's CA store). Else false with the reason
// in `reason` when given, or logged ("file not read, ...").
bool ReadCaBundle(const std::string& caBundle, std::shared_ptr<const std::string>& pem,
                  Message* reason);

enum class SettingState { kOk, kMissing, kMalformed };

// The verdict on one key of the file; never its value.
struct SettingFinding {
  const char* key;
  SettingState state;
  const char* expected;  // what a well-formed value looks like (Chinese, the system's own text)
  TextId malformed;      // the same for people: "malformed: it must be ..."
};

// Takes every key of the settings file's text (platform/profile.h) into `values` (LOCAL_CLIENT_URL
// defaulted, CA_BUNDLE resolved, its file not read) and judges each required key, LOCAL_CLIENT_URL
// and, when set, PROXY, in file-documentation order.
void ParseDeploySettings(const std::string& text, DeploySettings& values,
                         std::vector<SettingFinding>& findings);

// Path of the settings file (ModuleDirectory() + "quillmark.ini").
std::string DeploySettingsPath();
