// A batch of fetch tasks as the run consumes it: each task's local-client request is prepared,
// and the local client's answer is packed into the result upload for that task.
//
// Input: the batch as JSON text (the decoded content of a fetch decision), then optionally a NUL
// byte and the local client's answer to every task. Without an answer the local client echoes
// each task's request.

#include <algorithm>
#include <cstdint>
#include <string>

#include "cloud/bindings.h"
#include "cloud/json_text_reader.h"
#include "codec/sm4.h"
#include "collect/fetch_task.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr char kBaseUrl[] = "http://127.0.0.1:8100";
constexpr char kUntouched[] = "untouched";

const Json::Value& Member(const Json::Value& object, const char* name) {
  static const Json::Value null;
  const Json::Value* member = object.find(name, name + std::char_traits<char>::length(name));
  return member != nullptr ? *member : null;
}

// The request of one task, or false when it is refused (outputs then untouched).
bool CheckPreparedRequest(const Json::Value& task, std::string& requestText) {
  std::string url = kUntouched;
  requestText = kUntouched;
  std::string errorText;
  if (!PrepareLocalRequest(task, kBaseUrl, url, requestText, errorText)) {
    FUZZ_CHECK(!errorText.empty());
    FUZZ_CHECK(url == kUntouched && requestText == kUntouched);
    return false;
  }
  FUZZ_CHECK(task.isObject());
  // The cloud picks the path only: never the host, the port or the scheme.
  const std::string base = kBaseUrl;
  FUZZ_CHECK(url.compare(0, base.size(), base) == 0);
  FUZZ_CHECK(url.size() == base.size() || url[base.size()] == '/');
  FUZZ_CHECK(url == base + TaskMemberText(task, "url"));
  // The local client receives the task's request, and reads back the same value.
  Json::Value sent;
  FUZZ_CHECK(!requestText.empty() && requestText.back() == '\n');
  FUZZ_CHECK(ReadJsonText(requestText, sent));
  FUZZ_CHECK(sent == Member(task, "request"));
  return true;
}

// The upload the run sends for `task`: what the cloud decrypts is what the task and the answer
// said.
void CheckUpload(const Json::Value& task, const std::string& answer) {
  s_CloudQssc_Req request;
  request.taxNo = "91330106MA2H3K7Q5X";
  request.ruleId = TaskMemberText(task, "ruleId");
  request.attach = TaskMemberText(task, "attach");
  request.response = AnswerToJson(answer);
  Json::Value parsedAnswer;
  if (!ReadJsonText(answer, parsedAnswer)) FUZZ_CHECK(request.response == Json::Value(answer));

  std::string packet;
  std::string error;
  FUZZ_CHECK(Json_CloudQssc().BuildRequest(request, packet, error));
  Json::Value outer;
  FUZZ_CHECK(ReadJsonText(packet, outer));
  if (Member(outer, "zipCode") != "0") return;  // large uploads: the codec targets cover them
  std::string innerText;
  FUZZ_CHECK(
      Sm4DecryptBase64(Member(outer, "content").asString(), FuzzCollectKey(), innerText, error));
  Json::Value inner;
  FUZZ_CHECK(ReadJsonText(innerText, inner));
  FUZZ_CHECK(Member(inner, "ruleId") == request.ruleId);
  FUZZ_CHECK(Member(inner, "attach") == request.attach);
  FUZZ_CHECK(Member(inner, "response") == request.response);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  Json::Value batch;
  if (!ReadJsonText(input.substr(0, nul), batch)) return 0;
  const bool echo = nul == std::string::npos;
  // The local client's body counts up to its first NUL byte.
  std::string answer = echo ? std::string() : input.substr(nul + 1);
  answer.resize(std::min(answer.size(), answer.find('\0')));

  // Only arrays carry tasks.
  if (!batch.isArray()) return 0;
  for (Json::ArrayIndex i = 0; i < batch.size(); ++i) {
    const Json::Value& task = batch[i];
    std::string requestText;
    if (!CheckPreparedRequest(task, requestText)) continue;
    CheckUpload(task, echo ? requestText : answer);
  }
  return 0;
}
