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

void CheckServiceAddress(CheckList& items, const std::string& networkConfig, const char* key,
                         const std::string& settingsDefault, std::string& url) {
  const ServiceBaseAddress base = ResolveServiceBase(networkConfig, key, settingsDefault);
  url = base.url;
  const char* source = base.fromNetworkConfig ? "netcfg.ini" : "quillmark.ini";
  if (base.url.empty()) {
    AddCheckItem(items, "services", key, false,
                 std::string("no address in netcfg.ini or quillmark.ini") +
                     (base.fromNetworkConfig ? " (netcfg.ini has it empty)" : ""));
  } else if (base.fromNetworkConfig && StartsWith(base.url, "http://")) {
    // netcfg.ini's addresses are used as they stand; the cloud services speak HTTPS only.
    AddCheckItem(items, "services", key, false,
                 base.url +
                     " (from netcfg.ini): plain HTTP, unencrypted and unverified; the run "
                     "uses it as it stands, but the cloud services speak HTTPS only");
  } else if (!StartsWith(base.url, "https://")) {
    AddCheckItem(items, "services", key, false,
                 std::string("the address in ") + source + " does not start with https://");
  } else {
    AddCheckItem(items, "services", key, true, base.url + " (from " + source + ")");
  }
}

// The network configuration is optional; one that another account could change is ignored.
// `networkConfig` receives its text, empty when the run would not read it.
void CheckNetworkConfig(CheckList& items, std::string& networkConfig) {
  const std::string path = NetworkConfigPath();
  std::string reason;
  if (LoadNetworkConfig(networkConfig, &reason)) {
    AddCheckItem(items, "services", "netcfg.ini", true, RealFilePath(path));
  } else if (reason == kMissingFileReason) {
    AddCheckItem(items, "services", "netcfg.ini", true,
                 "not present (" + RealFilePath(path) + "): the addresses of quillmark.ini apply");
  } else {
    AddCheckItem(items, "services", "netcfg.ini", false,
                 reason + ": " + RealFilePath(path) + "; the run ignores it");
  }
}

std::string ProxyReason(const std::string& proxy) {
  return proxy +
         (ProxyNamesPort(proxy) ? std::string()
                                : " (no port given: " + std::to_string(kDefaultProxyPort) + ")") +
         " (the cloud services only)";
}

void CheckSettingFindings(CheckList& items, const DeploySettings& settings,
                          const std::vector<SettingFinding>& findings) {
  bool proxyJudged = false;
  for (const SettingFinding& finding : findings) {
    const std::string key = finding.key;
    proxyJudged = proxyJudged || key == "PROXY";
    switch (finding.state) {
      case SettingState::kOk:
        // Addresses are no secret: PROXY is well-formed only without a user name or password.
        AddCheckItem(items, "settings", key, true,
                     key == "LOCAL_CLIENT_URL" ? settings.localClientUrl
                     : key == "PROXY"          ? ProxyReason(settings.proxy)
                                               : "present and well-formed");
        break;
      case SettingState::kMissing:
        AddCheckItem(items, "settings", key, false, "missing from [DEPLOY]");
        break;
      case SettingState::kMalformed:
        AddCheckItem(items, "settings", key, false, std::string("malformed: ") + finding.expected);
        break;
    }
  }
  if (!proxyJudged) {
    AddCheckItem(items, "settings", "PROXY", true,
                 "not set: the cloud services are reached directly");
  }
}

// Reads the CA_BUNDLE file into `settings`, as the run does.
void CheckCaBundle(CheckList& items, DeploySettings& settings) {
  std::string reason;
  if (settings.caBundle.empty()) {
    AddCheckItem(items, "settings", "CA_BUNDLE", true, "not set: the system's CA store");
  } else if (!ReadCaBundle(settings.caBundle, settings.caBundlePem, &reason)) {
    AddCheckItem(items, "settings", "CA_BUNDLE", false,
                 reason + ": " + RealFilePath(settings.caBundle));
  } else {
    AddCheckItem(items, "settings", "CA_BUNDLE", true, RealFilePath(settings.caBundle));
  }
}

}  // namespace

void AddCheckItem(CheckList& items, const char* group, const std::string& name, bool ok,
                  const std::string& reason) {
  items.push_back({group, name, ok ? CheckStatus::kOk : CheckStatus::kProblem, reason});
}

void CheckSettings(CheckList& items, DeploySettings& settings) {
  const std::string path = DeploySettingsPath();
  const std::string shown = RealFilePath(path);
  // One read, judged twice on the same handle: as a file at all (a pipe, a folder, a huge file or
  // one that is no text is named as such), and by the rule the run applies.
  std::string bytes, text, trustProblem, reason;
  if (!ReadBoundedFileJudging(path, kIniFileLimit, FileTrust::kPrivate, bytes, trustProblem,
                              &reason) ||
      !DecodeProfileText(bytes, text, reason)) {
    AddCheckItem(items, "settings", "file", false, reason + ": " + shown);
    return;
  }
  AddCheckItem(items, "settings", "file", true, shown);
  if (trustProblem.empty()) {
    AddCheckItem(items, "settings", "permissions", true, FileTrustRule(FileTrust::kPrivate));
  } else {
    AddCheckItem(items, "settings", "permissions", false,
                 trustProblem + ", so the agent refuses it");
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
