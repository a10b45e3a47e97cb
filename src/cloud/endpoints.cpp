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
// Stands for "no such key": no INI value can be this control character alone.
constexpr char kAbsent[] = "\x01";

// Read anew for every exchange.
std::string ServiceBase(const char* key, std::string DeploySettings::*defaultBase) {
  DeploySettings settings;
  std::string error;
  const std::string fallback = LoadDeploySettings(settings, error) ? settings.*defaultBase : "";
  return ResolveServiceBase(key, fallback).url;
}

}  // namespace

std::string NetworkConfigPath() { return ModuleDirectory() + "netcfg.ini"; }

ServiceBaseAddress ResolveServiceBase(const char* key, const std::string& settingsDefault) {
  const std::string netcfg = NetworkConfigPath();
  // A file another account could change is not read: the addresses of quillmark.ini apply.
  ServiceBaseAddress base;
  base.url = ReadProfileString(netcfg, "NET_CONFIG", key, settingsDefault, kMaxBaseLength,
                               FileTrust::kProtected);
  base.fromNetworkConfig = ReadProfileString(netcfg, "NET_CONFIG", key, kAbsent, kMaxBaseLength,
                                             FileTrust::kProtected) != kAbsent;
  return base;
}

std::string CollectServiceUrl(const std::string& interfaceCode) {
  const char* path = "";
  if (interfaceCode == kInterfaceInfoQuery) {
    path = "/clientservice/client/collection/info/query";
  } else if (interfaceCode == kInterfaceFetchDecision) {
    path = "/clientservice/client/invoicecollection/getrequest";
  } else if (interfaceCode == kInterfaceResultUpload) {
    path = "/clientservice/client/invoicecollection/sendresponse";
  }
  return JoinBaseAndPath(ServiceBase("URL_D", &DeploySettings::collectUrl), path);
}

std::string ElkLogServiceUrl(const std::string& interfaceCode) {
  return JoinBaseAndPath(ServiceBase("URL_YKP", &DeploySettings::logUrl),
                         interfaceCode == kInterfaceRunLog ? "/Zelykp/pzsrzxx" : "");
}
