// The JSON bindings of the four cloud interfaces: request record -> packet, answer -> record.
#pragma once

#include <string>

#include "cloud/packet_codec.h"
#include "cloud/records.h"

// Each binding takes the base records and checks that they are its interface's records; a record
// of another type gives false with an error text. BuildRequest leaves `packet` untouched on
// failure. ParseResponse returns true when the answer was read (the cloud may still have refused:
// see response.code) and false when it could not be read.

// CLD_INFOQRY; the application id comes from the deployment settings (INFOQRY_APPID).
class Json_CloudQscx : public CJsonBase {
 public:
  Json_CloudQscx();
  ~Json_CloudQscx() override;
  bool BuildRequest(const CldReqData& request, std::string& packet, std::string& errorText);
  bool ParseResponse(const std::string& text, CldRspData& response, std::string& errorText);
};

// CLD_QSPD; the application id is the MD5 of the agent's executable.
class Json_CloudQspd : public CJsonBase {
 public:
  Json_CloudQspd();
  ~Json_CloudQspd() override;
  bool BuildRequest(const CldReqData& request, std::string& packet, std::string& errorText);
  bool ParseResponse(const std::string& text, CldRspData& response, std::string& errorText);
};

// CLD_QSSC; the application id is the MD5 of the agent's executable.
class Json_CloudQssc : public CJsonBase {
 public:
  Json_CloudQssc();
  ~Json_CloudQssc() override;
  bool BuildRequest(const CldReqData& request, std::string& packet, std::string& errorText);
  bool ParseResponse(const std::string& text, CldRspData& response, std::string& errorText);
};

// ECXML_ELK_LOG_INV; no application id. Success code "0000".
class Json_ZelCloudElkLog : public CJsonBase {
 public:
  Json_ZelCloudElkLog();
  ~Json_ZelCloudElkLog() override;
  bool BuildRequest(const CldReqData& request, std::string& packet, std::string& errorText);
  bool ParseResponse(const std::string& text, CldRspData& response, std::string& errorText);
};
