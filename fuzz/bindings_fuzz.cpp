// Cloud answers read by the bindings of all four interfaces, which must agree on what they share.
//
// Input: byte 0 says whether the rest is the whole answer text (bit 0 clear) or the inner text of
// an answer this target packs the way the cloud does (bit 0 set): then bit 1 compresses, bit 2
// leaves the content plain, bits 3-5 choose the announced length (see cloud_answer.h), bytes 1-4
// are a length taken from input, and the rest is the inner text.

#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/bindings.h"
#include "cloud/json_text_reader.h"
#include "cloud/outer_answer.h"
#include "fuzz/cloud_answer.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr char kResponseMismatchText[] = "响应记录与接口不匹配";

struct Reading {
  bool read = false;
  std::string errorText;
};

template <typename Binding, typename Response>
Reading Parse(const std::string& text, Response& response) {
  Reading reading;
  reading.read = Binding().ParseResponse(text, response, reading.errorText);
  return reading;
}

// A record of another interface is refused and left as it was. The refusal comes before any
// reading, so one binding serves every input.
template <typename Binding, typename WrongResponse>
void CheckRefusesWrongRecord(const std::string& text) {
  static Binding binding;
  WrongResponse wrong;
  Reading reading;
  reading.read = binding.ParseResponse(text, wrong, reading.errorText);
  FUZZ_CHECK(!reading.read);
  FUZZ_CHECK(reading.errorText == kResponseMismatchText);
  FUZZ_CHECK(wrong.code == "-1" && wrong.message.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string text;
  std::string inner;
  Packing packing;
  const bool packed = (flags & 1) != 0;
  if (packed) {
    if (size < 5) return 0;
    packing.compressed = (flags & 2) != 0;
    packing.plain = (flags & 4) != 0;
    packing.length = LengthChoice(static_cast<uint8_t>((flags >> 3) & 7));
    std::memcpy(&packing.lengthFromInput, data + 1, 4);
    inner.assign(reinterpret_cast<const char*>(data + 5), size - 5);
    text = PackedAnswer(inner, packing);
  } else {
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }

  s_CloudQscx_Rsp config;
  s_CloudQspd_Rsp decision;
  s_CloudQssc_Rsp upload;
  s_ZelCloudElkLog_Rsp runLog;
  const Reading configRead = Parse<Json_CloudQscx>(text, config);
  const Reading decisionRead = Parse<Json_CloudQspd>(text, decision);
  const Reading uploadRead = Parse<Json_CloudQssc>(text, upload);
  const Reading runLogRead = Parse<Json_ZelCloudElkLog>(text, runLog);

  // Every binding reads the outer answer the same way.
  OuterAnswer outer;
  std::string outerError;
  const bool readable = ReadOuterAnswer(text, "", outer, outerError);
  for (const CldRspData* response :
       {static_cast<const CldRspData*>(&config), static_cast<const CldRspData*>(&decision),
        static_cast<const CldRspData*>(&upload), static_cast<const CldRspData*>(&runLog)}) {
    FUZZ_CHECK(response->code == (readable ? outer.code : "-1"));
    FUZZ_CHECK(response->message == (readable ? outer.message : ""));
  }
  if (!readable) {
    FUZZ_CHECK(!configRead.read && !decisionRead.read && !uploadRead.read && !runLogRead.read);
  }

  // The run log accepts "0000" only; a refusal carries the cloud's message.
  FUZZ_CHECK(runLogRead.read == (readable && outer.code == "0000"));
  if (readable && !runLogRead.read) FUZZ_CHECK(runLogRead.errorText == outer.message);

  // A collection refusal is a successful read whose error text is the whole answer.
  if (readable && outer.code != "0") {
    for (const Reading* reading : {&configRead, &decisionRead, &uploadRead}) {
      FUZZ_CHECK(reading->read && reading->errorText == text);
    }
  }

  // The fetch decision and the result upload unpack alike.
  FUZZ_CHECK(decisionRead.read == uploadRead.read);
  FUZZ_CHECK(decisionRead.errorText == uploadRead.errorText);
  FUZZ_CHECK(decision.content == upload.content);
  if (decisionRead.read && decision.code == "0") {
    FUZZ_CHECK(decision.content.isNull() || decision.content.isArray() ||
               decision.content.isObject());
  }
  // The configuration needs an object with its members; it cannot be read when the unpacking
  // itself failed.
  if (configRead.read && config.code == "0") FUZZ_CHECK(decisionRead.read);

  // A packed object or array the codec can carry whole comes back as that value.
  Json::Value expected;
  if (packed && LengthFits(packing, inner) && inner.find('\0') == std::string::npos &&
      ReadJsonText(inner, expected) && (expected.isObject() || expected.isArray())) {
    FUZZ_CHECK(decisionRead.read && decision.content == expected);
  }

  CheckRefusesWrongRecord<Json_CloudQscx, s_CloudQspd_Rsp>(text);
  CheckRefusesWrongRecord<Json_CloudQspd, s_CloudQssc_Rsp>(text);
  CheckRefusesWrongRecord<Json_CloudQssc, s_ZelCloudElkLog_Rsp>(text);
  CheckRefusesWrongRecord<Json_ZelCloudElkLog, s_CloudQscx_Rsp>(text);
  return 0;
}
