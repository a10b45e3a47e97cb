// Settings and service-address items of `--check`. Reasons name keys, files and sources, never the
// value of a key.
#include "app/check_items.h"
#include "cloud/cloud_client.h"
#include "platform/file_read.h"
#include "platform/paths.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

void CheckServiceAddress(CheckList& items, const char* key, const std::string& settingsDefault,
                         std::string& url) {
  const ServiceBaseAddress base = ResolveServiceBase(key, settingsDefault);
  url = base.url;
  const char* source = base.fromNetworkConfig ? "netcfg.ini" : "quillmark.ini";
  if (base.url.empty()) {
    AddCheckItem(items, "services", key, false,
                 std::string("no address in netcfg.ini or quillmark.ini") +
                     (base.fromNetworkConfig ? " (netcfg.ini has it empty)" : ""));
  } else if (!StartsWith(base.url, "https://") && !StartsWith(base.url, "http://")) {
    AddCheckItem(
        items, "services", key, false,
        std::string("the address in ") + source + " does not start with https:// or http://");
  } else {
    AddCheckItem(items, "services", key, true, base.url + " (from " + source + ")");
  }
}

// The network configuration is optional; one that another account could change is ignored.
void CheckNetworkConfig(CheckList& items) {
  const std::string path = NetworkConfigPath();
  std::string reason;
  if (ExamineFile(path, kIniFileLimit, FileTrust::kProtected, &reason)) {
    AddCheckItem(items, "services", "netcfg.ini", true, RealFilePath(path));
  } else if (reason == kMissingFileReason) {
    AddCheckItem(items, "services", "netcfg.ini", true,
                 "not present (" + RealFilePath(path) + "): the addresses of quillmark.ini apply");
  } else {
    AddCheckItem(items, "services", "netcfg.ini", false,
                 reason + ": " + RealFilePath(path) + "; the run ignores it");
  }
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
                     : key == "PROXY"          ? settings.proxy + " (the cloud services only)"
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

void CheckCaBundle(CheckList& items, const std::string& caBundle) {
  std::string reason;
  if (caBundle.empty()) {
    AddCheckItem(items, "settings", "CA_BUNDLE", true, "not set: the system's CA store");
  } else if (!CaBundleUsable(caBundle, &reason)) {
    AddCheckItem(items, "settings", "CA_BUNDLE", false, reason + ": " + RealFilePath(caBundle));
  } else {
    AddCheckItem(items, "settings", "CA_BUNDLE", true, RealFilePath(caBundle));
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
  // The bounded reader's own reasons: a pipe, a folder or a huge file is named as such.
  std::string reason;
  if (!ExamineFile(path, kIniFileLimit, FileTrust::kAny, &reason)) {
    AddCheckItem(items, "settings", "file", false, reason + ": " + shown);
    return;
  }
  AddCheckItem(items, "settings", "file", true, shown);
  if (ExamineFile(path, kIniFileLimit, FileTrust::kPrivate, &reason)) {
    AddCheckItem(items, "settings", "permissions", true, FileTrustRule(FileTrust::kPrivate));
  } else {
    AddCheckItem(items, "settings", "permissions", false, reason + ", so the agent refuses it");
  }

  std::vector<SettingFinding> findings;
  ReadDeploySettingsFile(path, settings, findings);
  CheckSettingFindings(items, settings, findings);
  CheckCaBundle(items, settings.caBundle);
}

void CheckServiceAddresses(CheckList& items, const DeploySettings& settings,
                           std::string& collectUrl, std::string& logUrl) {
  CheckNetworkConfig(items);
  CheckServiceAddress(items, "URL_D", settings.collectUrl, collectUrl);
  CheckServiceAddress(items, "URL_YKP", settings.logUrl, logUrl);
}
