// Settings and service-address items of `--check`. Reasons name keys, files and sources, never the
// value of a key. Each file is read once, as the run reads it.
#include "app/check_items.h"
#include "cloud/cloud_client.h"
#include "codec/text.h"
#include "local/setting_forms.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// The real path of `path` as a value.
Message ShownPath(const std::string& path) { return AnsiValue(RealFilePath(path)); }

void CheckServiceAddress(CheckList& items, const std::string& networkConfig, const char* key,
                         const std::string& settingsDefault, std::string& url) {
  const ServiceBaseAddress base = ResolveServiceBase(networkConfig, key, settingsDefault);
  url = base.url;
  const char* source = base.fromNetworkConfig ? "netcfg.ini" : "quillmark.ini";
  if (base.url.empty()) {
    AddCheckItem(items, "services", Message::Verbatim(key), false,
                 Message(base.fromNetworkConfig ? TextId::kNoServiceAddressEmptyInNetcfg
                                                : TextId::kNoServiceAddress));
  } else if (base.fromNetworkConfig && StartsWith(base.url, "http://")) {
    // netcfg.ini's addresses are used as they stand; the cloud services speak HTTPS only.
    AddCheckItem(items, "services", Message::Verbatim(key), false,
                 Message(TextId::kServiceAddressPlainHttp, AnsiValue(base.url)));
  } else if (!StartsWith(base.url, "https://")) {
    AddCheckItem(items, "services", Message::Verbatim(key), false,
                 Message(TextId::kServiceAddressScheme, source));
  } else {
    AddCheckItem(items, "services", Message::Verbatim(key), true,
                 Message(TextId::kServiceAddressFrom, AnsiValue(base.url), source));
  }
}

// The network configuration is optional; one that another account could change is ignored.
// `networkConfig` receives its text, empty when the run would not read it.
void CheckNetworkConfig(CheckList& items, std::string& networkConfig) {
  const std::string path = NetworkConfigPath();
  const Message name = Message::Verbatim("netcfg.ini");
  Message reason;
  if (LoadNetworkConfig(networkConfig, &reason)) {
    AddCheckItem(items, "services", name, true, ShownPath(path));
  } else if (IsMissingFileReason(reason)) {
    AddCheckItem(items, "services", name, true,
                 Message(TextId::kNetworkConfigAbsent, ShownPath(path)));
  } else {
    AddCheckItem(items, "services", name, false,
                 Message(TextId::kNetworkConfigIgnored, reason, ShownPath(path)));
  }
}

Message ProxyReason(const std::string& proxy) {
  return ProxyNamesPort(proxy)
             ? Message(TextId::kProxyUsed, AnsiValue(proxy))
             : Message(TextId::kProxyWithoutPort, AnsiValue(proxy), kDefaultProxyPort);
}

void CheckSettingFindings(CheckList& items, const DeploySettings& settings,
                          const std::vector<SettingFinding>& findings) {
  bool proxyJudged = false;
  for (const SettingFinding& finding : findings) {
    const std::string key = finding.key;
    const Message name = Message::Verbatim(key);
    proxyJudged = proxyJudged || key == "PROXY";
    switch (finding.state) {
      case SettingState::kOk:
        // Addresses are no secret: PROXY is well-formed only without a user name or password.
        AddCheckItem(items, "settings", name, true,
                     key == "LOCAL_CLIENT_URL" ? AnsiValue(settings.localClientUrl)
                     : key == "PROXY"          ? ProxyReason(settings.proxy)
                                               : Message(TextId::kKeyWellFormed));
        break;
      case SettingState::kMissing:
        AddCheckItem(items, "settings", name, false, Message(TextId::kKeyMissing));
        break;
      case SettingState::kMalformed:
        AddCheckItem(items, "settings", name, false, Message(finding.malformed));
        break;
    }
  }
  if (!proxyJudged) {
    AddCheckItem(items, "settings", Message::Verbatim("PROXY"), true,
                 Message(TextId::kProxyNotSet));
  }
}

// Reads the CA_BUNDLE file into `settings`, as the run does.
void CheckCaBundle(CheckList& items, DeploySettings& settings) {
  const Message name = Message::Verbatim("CA_BUNDLE");
  Message reason;
  if (settings.caBundle.empty()) {
    AddCheckItem(items, "settings", name, true, Message(TextId::kCaBundleNotSet));
  } else if (!ReadCaBundle(settings.caBundle, settings.caBundlePem, &reason)) {
    AddCheckItem(items, "settings", name, false,
                 Message(TextId::kWhyAndWhere, reason, ShownPath(settings.caBundle)));
  } else {
    AddCheckItem(items, "settings", name, true, ShownPath(settings.caBundle));
  }
}

}  // namespace

void AddCheckItem(CheckList& items, const char* group, const Message& name, bool ok,
                  const Message& reason) {
  items.push_back({group, name, ok ? CheckStatus::kOk : CheckStatus::kProblem, reason});
}

void AddCheckItem(CheckList& items, const char* group, TextId name, bool ok,
                  const Message& reason) {
  AddCheckItem(items, group, Message(name), ok, reason);
}

Message AnsiValue(const std::string& ansi) { return Message::Verbatim(AnsiToUtf8(ansi)); }

void CheckSettings(CheckList& items, DeploySettings& settings) {
  const std::string path = DeploySettingsPath();
  // One read, judged twice on the same handle: as a file at all (a pipe, a folder, a huge file or
  // one that is no text is named as such), and by the rule the run applies.
  std::string bytes, text;
  Message trustProblem, reason;
  if (!ReadBoundedFileJudging(path, kIniFileLimit, FileTrust::kPrivate, bytes, trustProblem,
                              &reason) ||
      !DecodeProfileText(bytes, text, reason)) {
    AddCheckItem(items, "settings", TextId::kItemFile, false,
                 Message(TextId::kWhyAndWhere, reason, ShownPath(path)));
    return;
  }
  AddCheckItem(items, "settings", TextId::kItemFile, true, ShownPath(path));
  if (trustProblem.empty()) {
    AddCheckItem(items, "settings", TextId::kItemPermissions, true,
                 FileTrustRule(FileTrust::kPrivate));
  } else {
    AddCheckItem(items, "settings", TextId::kItemPermissions, false,
                 Message(TextId::kSettingsRefused, trustProblem));
  }

  std::vector<SettingFinding> findings;
  ParseDeploySettings(text, settings, findings);
  CheckSettingFindings(items, settings, findings);
  CheckCaBundle(items, settings);
}

void CheckServiceAddresses(CheckList& items, const DeploySettings& settings,
                           std::string& collectUrl, std::string& logUrl) {
  std::string networkConfig;
  CheckNetworkConfig(items, networkConfig);
  CheckServiceAddress(items, networkConfig, "URL_D", settings.collectUrl, collectUrl);
  CheckServiceAddress(items, networkConfig, "URL_YKP", settings.logUrl, logUrl);
}
