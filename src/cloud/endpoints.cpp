#include <string>

#include "cloud/cloud_client.h"
#include "cloud/records.h"
#include "local/deploy_settings.h"
#include "net/url.h"
#include "platform/file_trust.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr size_t kMaxBaseLength = 255;

// netcfg.ini is read anew for every exchange.
std::string ServiceBase(const char* key, const std::string& defaultBase) {
  std::string networkConfig;
  LoadNetworkConfig(networkConfig);
  return ResolveServiceBase(networkConfig, key, defaultBase).url;
}

// The settings' address, or none when the settings cannot be read.
DeploySettings SettingsOrNone() {
  DeploySettings settings;
  std::string error;
  return LoadDeploySettings(settings, error) ? settings : DeploySettings();
}

}  // namespace

std::string NetworkConfigPath() { return ModuleDirectory() + "netcfg.ini"; }

bool LoadNetworkConfig(std::string& text, Message* reason) {
  text.clear();
  // A file another account could change is not read: the addresses of quillmark.ini apply.
  return LoadProfileText(NetworkConfigPath(), FileTrust::kNoOtherWriterOnLinux, text, reason);
}

ServiceBaseAddress ResolveServiceBase(const std::string& networkConfig, const char* key,
                                      const std::string& settingsDefault) {
  ServiceBaseAddress base;
  base.url = ProfileString(networkConfig, "NET_CONFIG", key, settingsDefault, kMaxBaseLength);
  base.fromNetworkConfig = HasProfileValue(networkConfig, "NET_CONFIG", key);
  return base;
}

std::string CollectServiceUrl(const DeploySettings& settings, const std::string& interfaceCode) {
  const char* path = "";
  if (interfaceCode == kInterfaceInfoQuery) {
    path = "/clientservice/client/collection/info/query";
  } else if (interfaceCode == kInterfaceFetchDecision) {
    path = "/clientservice/client/invoicecollection/getrequest";
  } else if (interfaceCode == kInterfaceResultUpload) {
    path = "/clientservice/client/invoicecollection/sendresponse";
  }
  return JoinBaseAndPath(ServiceBase("URL_D", settings.collectUrl), path);
}

std::string ElkLogServiceUrl(const DeploySettings& settings, const std::string& interfaceCode) {
  return JoinBaseAndPath(ServiceBase("URL_YKP", settings.logUrl),
                         interfaceCode == kInterfaceRunLog ? "/Zelykp/pzsrzxx" : "");
}

std::string CollectServiceUrl(const std::string& interfaceCode) {
  return CollectServiceUrl(SettingsOrNone(), interfaceCode);
}

std::string ElkLogServiceUrl(const std::string& interfaceCode) {
  return ElkLogServiceUrl(SettingsOrNone(), interfaceCode);
}
