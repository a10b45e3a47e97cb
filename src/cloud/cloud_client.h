// One complete exchange with a cloud interface.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cloud/records.h"
#include "local/deploy_settings.h"
#include "net/curl_model.h"

class CloudCollectClient {
 public:
  static CloudCollectClient& Instance();
  // Request and response of CLD_INFOQRY, CLD_QSPD or CLD_QSSC. 0 when the exchange worked and the
  // answer was parsed (the cloud may still have refused: see response.code); -1 otherwise, with
  // response.code "-1" and the error text in errorText and response.message.
  int Send(const CldReqData* request, CldRspData* response, std::string& errorText);
};

class CloudElkLogClient {
 public:
  static CloudElkLogClient& Instance();
  int Send(const CldReqData* request, CldRspData* response, std::string& errorText);
};

// What the calling thread's last exchange put on the wire, for the run record: the packet's
// bytes and whether its content was compressed (0 and false when nothing was posted).
struct SentPacket {
  size_t bytes = 0;
  bool compressed = false;
};
SentPacket LastSentPacket();

// netcfg.ini beside the executable.
std::string NetworkConfigPath();

// The text of netcfg.ini (platform/profile.h), read once through the handle it was judged on. A
// file that another account could change is not read (FileTrust::kNoOtherWriterOnLinux). False
// when it is not read, with the reason in `reason` when given, else logged unless it is missing.
bool LoadNetworkConfig(std::string& text, Message* reason = nullptr);

// URL_D or URL_YKP of netcfg.ini's text (empty when it was not read), else `settingsDefault`, and
// which it was.
struct ServiceBaseAddress {
  std::string url;
  bool fromNetworkConfig = false;
};
ServiceBaseAddress ResolveServiceBase(const std::string& networkConfig, const char* key,
                                      const std::string& settingsDefault);

// Base address from netcfg.ini beside the executable (or the deployment default) + the path,
// joined with one "/". The first two read the settings themselves; the others take the settings
// already read for the exchange.
std::string CollectServiceUrl(const std::string& interfaceCode);
std::string ElkLogServiceUrl(const std::string& interfaceCode);
std::string CollectServiceUrl(const DeploySettings& settings, const std::string& interfaceCode);
std::string ElkLogServiceUrl(const DeploySettings& settings, const std::string& interfaceCode);

// Transport options of a cloud exchange with `url`: the settings' CA choice and PROXY, the
// default time-outs.
TCUrlOptions CloudTransportOptions(const DeploySettings& settings, const std::string& url);

// Test seam: called inside the guarded transfer, just before the request is posted (a hook that
// throws stands for a failing transfer). Pass an empty function to remove it.
void SetCloudTransferHookForTesting(std::function<void()> hook);

// Test seam: called after the transfer, just before the answer is parsed (a hook that throws
// stands for a failure while reading the answer). Pass an empty function to remove it.
void SetCloudAnswerHookForTesting(std::function<void()> hook);

// Test seam: packets longer than `maxBytes` are refused as too large for the transport's 32-bit
// length. 0 restores the transport's own limit.
void SetCloudPacketLimitForTesting(size_t maxBytes);
