// Settings and service-address items of `--check`. Reasons name keys and sources, never the
// value of a key.
#include <fstream>

#include "app/check_items.h"
#include "cloud/cloud_client.h"
#include "platform/files.h"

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

}  // namespace

void AddCheckItem(CheckList& items, const char* group, const std::string& name, bool ok,
                  const std::string& reason) {
  items.push_back({group, name, ok ? CheckStatus::kOk : CheckStatus::kProblem, reason});
}

void CheckSettings(CheckList& items, DeploySettings& settings) {
  const std::string path = DeploySettingsPath();
  if (!std::ifstream(path, std::ios::binary).is_open()) {
    AddCheckItem(items, "settings", "file", false, "cannot read " + path);
    return;
  }
  AddCheckItem(items, "settings", "file", true, path);
  if (IsReadableByOthers(path)) {
    AddCheckItem(items, "settings", "permissions", false,
                 "group or others can read it, so the agent refuses it (chmod 600)");
  } else {
    AddCheckItem(items, "settings", "permissions", true, "not readable by group or others");
  }

  std::vector<SettingFinding> findings;
  ReadDeploySettingsFile(path, settings, findings);
  for (const SettingFinding& finding : findings) {
    switch (finding.state) {
      case SettingState::kOk:
        // The local client's address is no secret, and it may be the default.
        AddCheckItem(items, "settings", finding.key, true,
                     finding.key == std::string("LOCAL_CLIENT_URL") ? settings.localClientUrl
                                                                    : "present and well-formed");
        break;
      case SettingState::kMissing:
        AddCheckItem(items, "settings", finding.key, false, "missing from [DEPLOY]");
        break;
      case SettingState::kMalformed:
        AddCheckItem(items, "settings", finding.key, false,
                     std::string("malformed: ") + finding.expected);
        break;
    }
  }
  if (settings.caBundle.empty()) {
    AddCheckItem(items, "settings", "CA_BUNDLE", true, "not set: the system's CA store");
  } else if (!std::ifstream(settings.caBundle, std::ios::binary).is_open()) {
    AddCheckItem(items, "settings", "CA_BUNDLE", false, "cannot read " + settings.caBundle);
  } else {
    AddCheckItem(items, "settings", "CA_BUNDLE", true, settings.caBundle);
  }
}

void CheckServiceAddresses(CheckList& items, const DeploySettings& settings,
                           std::string& collectUrl, std::string& logUrl) {
  CheckServiceAddress(items, "URL_D", settings.collectUrl, collectUrl);
  CheckServiceAddress(items, "URL_YKP", settings.logUrl, logUrl);
}
