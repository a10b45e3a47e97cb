#include <utility>

#include "cloud/answer_json.h"
#include "cloud/bindings.h"
#include "cloud/compact_json.h"
#include "cloud/outer_answer.h"
#include "cloud/read_rules.h"
#include "codec/text.h"
#include "local/deploy_settings.h"
#include "platform/process.h"

namespace {

constexpr char kRequestMismatchText[] = "请求记录与接口不匹配";
constexpr char kResponseMismatchText[] = "响应记录与接口不匹配";

std::string InfoQueryAppId() {
  DeploySettings settings;
  std::string error;
  // A settings failure surfaces when the packet is built, which needs the same settings.
  return LoadDeploySettings(settings, error) ? settings.infoQueryAppId : std::string();
}

enum class Unpacked { kFailed, kRefused, kContent };

// Steps shared by the collection interfaces up to the decoded inner value. A refusal by the cloud
// is a successful read: the caller sees it in response.code, errorText holds the whole answer.
Unpacked UnpackCollectAnswer(CJsonBase& codec, const std::string& text, const char* logPrefix,
                             CldRspData& response, Json::Value& decoded, std::string& errorText) {
  OuterAnswer answer;
  if (!ReadOuterAnswer(text, logPrefix, answer, errorText)) return Unpacked::kFailed;
  response.code = answer.code;
  response.message = answer.message;
  if (answer.code != "0") {
    errorText = text;
    return Unpacked::kRefused;
  }
  if (codec.ParseCloudPacket(decoded, errorText, std::move(answer.root)) != 0) {
    return Unpacked::kFailed;
  }
  return Unpacked::kContent;
}

bool ReadCollectConfig(const Json::Value& decoded, s_CloudQscx_Rsp& response,
                       std::string& errorText) {
  std::string timeInterval;
  std::string processList;
  std::string authData;
  std::string memory;
  int32_t taxCount = 0;
  if (!ReadMemberText(decoded, "timeInterval", timeInterval, errorText) ||
      !ReadMemberText(decoded, "processList", processList, errorText) ||
      !ReadMemberText(decoded, "authData", authData, errorText) ||
      !ReadMemberText(decoded, "memory", memory, errorText) ||
      !ReadMemberInt32(decoded, "taxCount", taxCount, errorText)) {
    return false;
  }
  response.timeInterval = TextToInt(timeInterval);
  response.processList = processList;
  response.authData = authData;
  response.memory = TextToDouble(memory);
  response.taxCount = taxCount;
  return true;
}

// CompactJsonText of `inner` with one more member, "response", holding the answer as uploaded.
// The answer is read straight into the text: no tree of it, no second copy of the text.
std::string InnerTextWithAnswer(const Json::Value& inner, const std::string& answer) {
  static const std::string kName = "response";
  std::string text;
  text.reserve(answer.size() + 512);
  text += '{';
  bool placed = false;
  auto appendAnswer = [&] {
    if (text.size() > 1) text += ',';
    text += "\"response\":";
    AppendAnswerJson(answer, text);
    placed = true;
  };
  for (auto it = inner.begin(); it != inner.end(); ++it) {
    const std::string name = it.name();
    // std::string orders by unsigned bytes, as jsoncpp orders member names.
    if (!placed && kName < name) appendAnswer();
    if (text.size() > 1) text += ',';
    AppendCompactJsonString(text, name.data(), name.data() + name.size());
    text += ':';
    AppendCompactJson(text, *it);
  }
  if (!placed) appendAnswer();
  text += "}\n";
  return text;
}

// CLD_QSPD and CLD_QSSC answers carry the decoded value as a whole.
template <typename Response>
bool ParseContentAnswer(CJsonBase& codec, const std::string& text, const char* logPrefix,
                        CldRspData& response, std::string& errorText) {
  auto* typed = dynamic_cast<Response*>(&response);
  if (typed == nullptr) {
    errorText = kResponseMismatchText;
    return false;
  }
  Json::Value decoded;
  const Unpacked unpacked =
      UnpackCollectAnswer(codec, text, logPrefix, response, decoded, errorText);
  if (unpacked != Unpacked::kContent) return unpacked == Unpacked::kRefused;
  typed->content = std::move(decoded);
  return true;
}

}  // namespace

Json_CloudQscx::Json_CloudQscx() { appId = InfoQueryAppId(); }
Json_CloudQscx::~Json_CloudQscx() = default;

bool Json_CloudQscx::BuildRequest(const CldReqData& request, std::string& packet,
                                  std::string& errorText) {
  const auto* typed = dynamic_cast<const s_CloudQscx_Req*>(&request);
  if (typed == nullptr) {
    errorText = kRequestMismatchText;
    return false;
  }
  Json::Value inner(Json::objectValue);
  inner["taxNo"] = typed->taxNo;
  inner["machineNo"] = typed->machineNo;
  inner["areaCode"] = typed->areaCode;
  inner["kpAuth"] = typed->kpAuth;
  return BuildCollectPacket(inner, packet, errorText) == 0;
}

bool Json_CloudQscx::ParseResponse(const std::string& text, CldRspData& response,
                                   std::string& errorText) {
  auto* typed = dynamic_cast<s_CloudQscx_Rsp*>(&response);
  if (typed == nullptr) {
    errorText = kResponseMismatchText;
    return false;
  }
  Json::Value decoded;
  const Unpacked unpacked =
      UnpackCollectAnswer(*this, text, "Parse Qscx Json error:", response, decoded, errorText);
  if (unpacked != Unpacked::kContent) return unpacked == Unpacked::kRefused;
  return ReadCollectConfig(decoded, *typed, errorText);
}

Json_CloudQspd::Json_CloudQspd() { appId = ModuleFileMd5(kAgentExecutableName); }
Json_CloudQspd::~Json_CloudQspd() = default;

bool Json_CloudQspd::BuildRequest(const CldReqData& request, std::string& packet,
                                  std::string& errorText) {
  const auto* typed = dynamic_cast<const s_CloudQspd_Req*>(&request);
  if (typed == nullptr) {
    errorText = kRequestMismatchText;
    return false;
  }
  Json::Value inner(Json::objectValue);
  inner["taxNo"] = typed->taxNo;
  inner["machineNo"] = typed->machineNo;
  inner["areaCode"] = typed->areaCode;
  inner["macAddr"] = typed->macAddr;
  return BuildCollectPacket(inner, packet, errorText) == 0;
}

bool Json_CloudQspd::ParseResponse(const std::string& text, CldRspData& response,
                                   std::string& errorText) {
  return ParseContentAnswer<s_CloudQspd_Rsp>(*this, text, "Parse Qspd Json error:", response,
                                             errorText);
}

Json_CloudQssc::Json_CloudQssc() { appId = ModuleFileMd5(kAgentExecutableName); }
Json_CloudQssc::~Json_CloudQssc() = default;

bool Json_CloudQssc::BuildRequest(const CldReqData& request, std::string& packet,
                                  std::string& errorText) {
  const auto* typed = dynamic_cast<const s_CloudQssc_Req*>(&request);
  if (typed == nullptr) {
    errorText = kRequestMismatchText;
    return false;
  }
  Json::Value inner(Json::objectValue);
  inner["taxNo"] = typed->taxNo;
  inner["machineNo"] = typed->machineNo;
  inner["ruleId"] = typed->ruleId;
  inner["macAddr"] = typed->macAddr;
  inner["attach"] = typed->attach;
  if (typed->responseText != nullptr) {
    return BuildCollectPacketFromText(InnerTextWithAnswer(inner, *typed->responseText), packet,
                                      errorText) == 0;
  }
  inner["response"] = typed->response;
  return BuildCollectPacket(inner, packet, errorText) == 0;
}

bool Json_CloudQssc::ParseResponse(const std::string& text, CldRspData& response,
                                   std::string& errorText) {
  return ParseContentAnswer<s_CloudQssc_Rsp>(*this, text, "Parse Qssc Json error:", response,
                                             errorText);
}
