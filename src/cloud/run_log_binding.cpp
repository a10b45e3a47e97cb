#include "cloud/bindings.h"
#include "cloud/outer_answer.h"

Json_ZelCloudElkLog::Json_ZelCloudElkLog() = default;
Json_ZelCloudElkLog::~Json_ZelCloudElkLog() = default;

bool Json_ZelCloudElkLog::BuildRequest(const CldReqData& request, std::string& packet,
                                       std::string& errorText) {
  const auto* typed = dynamic_cast<const s_ZelCloudElkLog_Req*>(&request);
  if (typed == nullptr) {
    errorText = "请求记录与接口不匹配";
    return false;
  }
  Json::Value inner(Json::objectValue);
  inner["topic"] = typed->topic;
  inner["errMsg"] = typed->errMsg;
  return BuildRunLogPacket(inner, packet, errorText) == 0;
}

bool Json_ZelCloudElkLog::ParseResponse(const std::string& text, CldRspData& response,
                                        std::string& errorText) {
  if (dynamic_cast<s_ZelCloudElkLog_Rsp*>(&response) == nullptr) {
    errorText = "响应记录与接口不匹配";
    return false;
  }
  OuterAnswer answer;
  if (!ReadOuterAnswer(text, "", answer, errorText)) return false;
  response.code = answer.code;
  response.message = answer.message;
  if (answer.code == "0000") return true;
  errorText = answer.message;
  return false;
}
