// Request and response records of the four cloud interfaces.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

inline constexpr const char kInterfaceInfoQuery[] = "CLD_INFOQRY";
inline constexpr const char kInterfaceFetchDecision[] = "CLD_QSPD";
inline constexpr const char kInterfaceResultUpload[] = "CLD_QSSC";
inline constexpr const char kInterfaceRunLog[] = "ECXML_ELK_LOG_INV";

class CldReqData {
 public:
  virtual ~CldReqData() = default;
  std::string interfaceCode;
};

class CldRspData {
 public:
  virtual ~CldRspData() = default;
  std::string interfaceCode;
  std::string code = "-1";
  std::string message;
};

struct s_CloudQscx_Req : CldReqData {
  s_CloudQscx_Req() { interfaceCode = kInterfaceInfoQuery; }
  std::string taxNo;
  std::string areaCode;
  int32_t machineNo = 0;
  std::string kpAuth;
};

struct s_CloudQscx_Rsp : CldRspData {
  s_CloudQscx_Rsp() { interfaceCode = kInterfaceInfoQuery; }
  int32_t timeInterval = 0;
  int32_t taxCount = 0;
  std::string processList;
  std::string authData;
  double memory = 0.0;
};

struct s_CloudQspd_Req : CldReqData {
  s_CloudQspd_Req() { interfaceCode = kInterfaceFetchDecision; }
  std::string taxNo;
  std::string areaCode;
  int32_t machineNo = 0;
  std::string macAddr;
};

struct s_CloudQspd_Rsp : CldRspData {
  s_CloudQspd_Rsp() { interfaceCode = kInterfaceFetchDecision; }
  Json::Value content;
};

struct s_CloudQssc_Req : CldReqData {
  s_CloudQssc_Req() { interfaceCode = kInterfaceResultUpload; }
  std::string taxNo;
  std::string ruleId;
  int32_t machineNo = 0;
  Json::Value response;
  // When set, the answer text that `response` would hold parsed; it is then read straight into
  // the packet without a tree and `response` is ignored. Must outlive the Send call.
  const std::string* responseText = nullptr;
  std::string macAddr;
  std::string attach;
};

struct s_CloudQssc_Rsp : CldRspData {
  s_CloudQssc_Rsp() { interfaceCode = kInterfaceResultUpload; }
  Json::Value content;
};

struct s_ZelCloudElkLog_Req : CldReqData {
  s_ZelCloudElkLog_Req() { interfaceCode = kInterfaceRunLog; }
  std::string topic;
  std::string errMsg;  // UTF-8
};

struct s_ZelCloudElkLog_Rsp : CldRspData {
  s_ZelCloudElkLog_Rsp() { interfaceCode = kInterfaceRunLog; }
};
