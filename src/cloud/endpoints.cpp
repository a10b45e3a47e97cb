#include <string>

#include "cloud/cloud_client.h"
#include "cloud/records.h"
#include "local/deploy_settings.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

constexpr size_t kMaxBaseLength = 255;
// Stands for "no such key": no INI value can be this control character alone.
constexpr char kAbsent[] = "\x01";

// Read anew for every exchange, used verbatim.
std::string ServiceBase(const char* key, std::string DeploySettings::*defaultBase) {
  DeploySettings settings;
  std::string error;
  const std::string fallback = LoadDeploySettings(settings, error) ? settings.*defaultBase : "";
  return ResolveServiceBase(key, fallback).url;
}

}  // namespace

ServiceBaseAddress ResolveServiceBase(const char* key, const std::string& settingsDefault) {
  const std::string netcfg = ModuleDirectory() + "netcfg.ini";
  ServiceBaseAddress base;
  base.url = ReadProfileString(netcfg, "NET_CONFIG", key, settingsDefault, kMaxBaseLength);
  base.fromNetworkConfig = ReadProfileString(netcfg, "NET_CONFIG", key, kAbsent) != kAbsent;
  return base;
}

std::string CollectServiceUrl(const std::string& interfaceCode) {
  std::string url = ServiceBase("URL_D", &DeploySettings::collectUrl);
  if (interfaceCode == kInterfaceInfoQuery) {
    url += "/clientservice/client/collection/info/query";
  } else if (interfaceCode == kInterfaceFetchDecision) {
    url += "/clientservice/client/invoicecollection/getrequest";
  } else if (interfaceCode == kInterfaceResultUpload) {
    url += "/clientservice/client/invoicecollection/sendresponse";
  }
  return url;
}

std::string ElkLogServiceUrl(const std::string& interfaceCode) {
  std::string url = ServiceBase("URL_YKP", &DeploySettings::logUrl);
  if (interfaceCode == kInterfaceRunLog) url += "/Zelykp/pzsrzxx";
  return url;
}
