#include <string>

#include "cloud/cloud_client.h"
#include "cloud/records.h"
#include "local/deploy_settings.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

constexpr size_t kMaxBaseLength = 255;

// URL_D or URL_YKP of netcfg.ini beside the executable, or the deployment default; read anew for
// every exchange, used verbatim.
std::string ServiceBase(const char* key, std::string DeploySettings::*defaultBase) {
  DeploySettings settings;
  std::string error;
  const std::string fallback = LoadDeploySettings(settings, error) ? settings.*defaultBase : "";
  return ReadProfileString(ModuleDirectory() + "netcfg.ini", "NET_CONFIG", key, fallback,
                           kMaxBaseLength);
}

}  // namespace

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
