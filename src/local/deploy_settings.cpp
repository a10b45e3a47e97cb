#include "local/deploy_settings.h"

#include <memory>
#include <utility>

#include "codec/text.h"
#include "local/setting_forms.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr const char kSettingsFileName[] = "quillmark.ini";
constexpr const char kSection[] = "DEPLOY";
constexpr const char kDefaultLocalClientUrl[] = "http://127.0.0.1:8100";
// Paths and addresses may be long; the profile reader cuts at this many bytes.
constexpr size_t kMaxValueLength = 4096;

// Texts name the key and what it must look like, never the value found.
std::string MissingKeyText(const char* key) {
  return std::string("部署配置quillmark.ini缺少[DEPLOY] ") + key;
}

std::string MalformedKeyText(const char* key, const char* expected) {
  return std::string("部署配置quillmark.ini中") + key + "的值不正确，" + expected;
}

// A file's reason inside these Chinese texts: in Chinese, in the ANSI code page as they are.
std::string ChineseReason(const Message& reason) {
  return Utf8ToAnsi(reason.In(Language::kChinese));
}

}  // namespace

void ParseDeploySettings(const std::string& text, DeploySettings& values,
                         std::vector<SettingFinding>& findings) {
  auto read = [&text](const char* key) {
    return ProfileString(text, kSection, key, "", kMaxValueLength);
  };
  DeploySettings loaded;
  loaded.collectKey = read("COLLECT_KEY");
  loaded.logKey = read("LOG_KEY");
  loaded.infoQueryAppId = read("INFOQRY_APPID");
  loaded.collectUrl = read("URL_D");
  loaded.logUrl = read("URL_YKP");
  // Relative to the program's folder, as the setup program writes it on Windows.
  loaded.caBundle = PathBesideModule(read("CA_BUNDLE"));
  loaded.localClientUrl = read("LOCAL_CLIENT_URL");
  if (loaded.localClientUrl.empty()) loaded.localClientUrl = kDefaultLocalClientUrl;
  loaded.proxy = read("PROXY");

  struct KeyCheck {
    const char* key;
    const std::string& value;
    bool (*isValid)(const std::string&);
    const char* expected;
    TextId malformed;
  };
  // The local client is called over plain HTTP on purpose (loopback only).
  const KeyCheck checks[] = {
      {"COLLECT_KEY", loaded.collectKey, IsContentKeyText, "应为39个Base64字母表字符",
       TextId::kMalformedContentKey},
      {"LOG_KEY", loaded.logKey, IsContentKeyText, "应为39个Base64字母表字符",
       TextId::kMalformedContentKey},
      {"INFOQRY_APPID", loaded.infoQueryAppId, IsLowerHexAppId, "应为32个小写十六进制字符",
       TextId::kMalformedAppId},
      {"URL_D", loaded.collectUrl, IsServiceUrl, "应以https://开头", TextId::kMalformedServiceUrl},
      {"URL_YKP", loaded.logUrl, IsServiceUrl, "应以https://开头", TextId::kMalformedServiceUrl},
      {"LOCAL_CLIENT_URL", loaded.localClientUrl, IsLocalClientUrl, "应以http://开头",
       TextId::kMalformedLocalClientUrl},
  };
  findings.clear();
  for (const KeyCheck& check : checks) {
    SettingState state = check.value.empty()          ? SettingState::kMissing
                         : check.isValid(check.value) ? SettingState::kOk
                                                      : SettingState::kMalformed;
    findings.push_back({check.key, state, check.expected, check.malformed});
  }
  if (!loaded.proxy.empty()) {
    findings.push_back({"PROXY",
                        IsProxyAddress(loaded.proxy) ? SettingState::kOk : SettingState::kMalformed,
                        "应为http://、socks5://或socks5h://加主机[:端口]，不含用户名和密码",
                        TextId::kMalformedProxy});
  }
  values = std::move(loaded);
}

bool ReadCaBundle(const std::string& caBundle, std::shared_ptr<const std::string>& pem,
                  Message* reason) {
  pem.reset();
  if (reason != nullptr) *reason = Message();
  if (caBundle.empty()) return true;
  // Whoever can change the trusted CAs can read and change every upload.
  auto bytes = std::make_shared<std::string>();
  if (!ReadBoundedFile(caBundle, kCaBundleLimit, *bytes, FileTrust::kNoOtherWriterOnLinux,
                       reason)) {
    return false;
  }
  pem = std::move(bytes);
  return true;
}

std::string DeploySettingsPath() { return ModuleDirectory() + kSettingsFileName; }

bool LoadDeploySettings(DeploySettings& settings, std::string& error) {
  const std::string path = DeploySettingsPath();
  Message reason;
  std::string text;
  if (!LoadProfileText(path, FileTrust::kPrivate, text, &reason)) {
    LogUnreadFile(path, reason);
    error = "无法读取部署配置文件" + RealFilePath(path);
    if (!IsMissingFileReason(reason)) error += "（" + ChineseReason(reason) + "）";
    return false;
  }

  DeploySettings loaded;
  std::vector<SettingFinding> findings;
  ParseDeploySettings(text, loaded, findings);
  for (const SettingFinding& finding : findings) {
    if (finding.state == SettingState::kMissing) {
      error = MissingKeyText(finding.key);
      return false;
    }
    if (finding.state == SettingState::kMalformed) {
      error = MalformedKeyText(finding.key, finding.expected);
      return false;
    }
  }
  if (!ReadCaBundle(loaded.caBundle, loaded.caBundlePem, &reason)) {
    LogUnreadFile(loaded.caBundle, reason);
    error = "部署配置quillmark.ini中CA_BUNDLE的文件无法使用（" + ChineseReason(reason) + "）：" +
            RealFilePath(loaded.caBundle);
    return false;
  }
  settings = std::move(loaded);
  return true;
}
