// The upload of a local client's answer: the one-pass path against the tree path it replaces.
//
// Input: any answer text. The compact text of the answer as uploaded must be byte for byte what
// CompactJsonText writes of AnswerToJson's tree; for one input in 64 the whole CLD_QSSC packet
// is built both ways and compared too. At exit the share of inputs the one-pass reader took
// itself is printed to standard error.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cloud/answer_json.h"
#include "cloud/bindings.h"
#include "cloud/compact_json.h"
#include "fuzz/fuzz_support.h"

namespace {

uint64_t inputs = 0;
uint64_t direct = 0;

void PrintShare() {
  std::fprintf(stderr, "upload_answer_fuzz: %llu inputs, %llu read in one pass\n",
               static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(direct));
}

std::string Packet(const s_CloudQssc_Req& request) {
  std::string packet;
  std::string error;
  FUZZ_CHECK(Json_CloudQssc().BuildRequest(request, packet, error));
  return packet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  if (inputs++ == 0) std::atexit(PrintShare);
  const std::string answer(reinterpret_cast<const char*>(data), size);

  const Json::Value tree = AnswerToJson(answer);
  const std::string expected = CompactJsonText(tree);
  std::string actual;
  if (AppendAnswerJsonDirect(answer, actual)) {
    ++direct;
    FUZZ_CHECK(actual + "\n" == expected);
  }
  actual.clear();
  AppendAnswerJson(answer, actual);
  FUZZ_CHECK(actual + "\n" == expected);

  if (size % 64 == 0) {
    s_CloudQssc_Req request;
    request.taxNo = "91330106MA2H3K7Q5X";
    request.machineNo = 0;
    request.ruleId = "r-1";
    request.attach = "\x01\xE4\xB8\xAD";
    request.macAddr = "00:11:22:33:44:55";
    request.response = tree;
    const std::string oracle = Packet(request);
    request.response = Json::Value();
    request.responseText = &answer;
    FUZZ_CHECK(Packet(request) == oracle);
  }
  return 0;
}
