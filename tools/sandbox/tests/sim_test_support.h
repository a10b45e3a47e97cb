// Helpers of the sandbox tests: request packets built by the agent's own bindings, posted to a
// simulator with a plain client.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "cloud/bindings.h"
#include "cloud/records.h"
#include "http_post.h"
#include "sandbox/lib/cloud_simulator.h"
#include "testsupport/deploy_settings_fixture.h"

namespace sandbox {

inline CloudKeys KeysOf(const TestDeploySettings& settings) {
  return CloudKeys{settings.collectKeyText(), settings.logKeyText()};
}

// A cloud on plain HTTP with the keys of `settings`.
inline CloudSimulatorOptions PlainCloud(const TestDeploySettings& settings) {
  CloudSimulatorOptions options;
  options.keys = KeysOf(settings);
  return options;
}

// The packet the agent would post for `request` (settings from TestDeploySettings).
inline std::string AgentPacket(const CldReqData& request) {
  std::string packet;
  std::string error;
  bool built = false;
  if (request.interfaceCode == "CLD_INFOQRY")
    built = Json_CloudQscx().BuildRequest(request, packet, error);
  if (request.interfaceCode == "CLD_QSPD")
    built = Json_CloudQspd().BuildRequest(request, packet, error);
  if (request.interfaceCode == "CLD_QSSC")
    built = Json_CloudQssc().BuildRequest(request, packet, error);
  if (request.interfaceCode == "ECXML_ELK_LOG_INV") {
    built = Json_ZelCloudElkLog().BuildRequest(request, packet, error);
  }
  EXPECT_TRUE(built) << error;
  return packet;
}

inline s_CloudQspd_Req FetchDecisionRequest(const std::string& taxNo) {
  s_CloudQspd_Req request;
  request.taxNo = taxNo;
  request.areaCode = taxNo.substr(0, 8);
  request.machineNo = 0;
  request.macAddr = "00-1A-2B-3C-4D-5E";
  return request;
}

// Sends the agent's packet for `request` and parses the answer with the agent's binding.
inline void Exchange(const CloudSimulator& cloud, const CldReqData& request, CldRspData& response,
                     PostResult* raw = nullptr) {
  CloudInterface which;
  ASSERT_TRUE(InterfaceFromCode(request.interfaceCode, which));
  PostResult result = PostBody(cloud.BaseUrl(), InterfacePath(which), AgentPacket(request));
  if (raw) *raw = result;
  if (result.status != 200) return;
  std::string error;
  if (request.interfaceCode == "CLD_INFOQRY")
    Json_CloudQscx().ParseResponse(result.body, response, error);
  if (request.interfaceCode == "CLD_QSPD")
    Json_CloudQspd().ParseResponse(result.body, response, error);
  if (request.interfaceCode == "CLD_QSSC")
    Json_CloudQssc().ParseResponse(result.body, response, error);
  if (request.interfaceCode == "ECXML_ELK_LOG_INV") {
    Json_ZelCloudElkLog().ParseResponse(result.body, response, error);
  }
}

}  // namespace sandbox
