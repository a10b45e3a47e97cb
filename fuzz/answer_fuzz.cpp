// Cloud answers of the three collection interfaces, read by their bindings.
//
// Input: byte 0 chooses the binding (bits 0-1), whether the rest is the whole answer text or the
// inner text of an answer this target packs the way the cloud does (bit 2), and for a packed
// answer: compression (bit 3), plain rather than encrypted content (bit 4) and the announced
// length (bits 5-7: exact, taken from bytes 1-4, one less, one more, "0", absent). A packed
// answer spends bytes 1-4 on the length; the rest is the inner text, so the decryption,
// decompression and inner-parse paths are all reached.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "cloud/bindings.h"
#include "cloud/json_text_reader.h"
#include "fuzz/cloud_answer.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const int binding = (flags & 3) % 3;
  const bool packed = (flags & 4) != 0;
  std::string text;
  std::string inner;
  Packing packing;
  if (packed) {
    if (size < 5) return 0;
    packing.compressed = (flags & 8) != 0;
    packing.plain = (flags & 16) != 0;
    packing.length = LengthChoice(static_cast<uint8_t>(flags >> 5));
    std::memcpy(&packing.lengthFromInput, data + 1, 4);
    inner.assign(reinterpret_cast<const char*>(data + 5), size - 5);
    text = PackedAnswer(inner, packing);
  } else {
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }

  std::unique_ptr<CldRspData> response;
  std::string error;
  bool read = false;
  switch (binding) {
    case 0:
      response = std::make_unique<s_CloudQscx_Rsp>();
      read = Json_CloudQscx().ParseResponse(text, *response, error);
      break;
    case 1:
      response = std::make_unique<s_CloudQspd_Rsp>();
      read = Json_CloudQspd().ParseResponse(text, *response, error);
      break;
    default:
      response = std::make_unique<s_CloudQssc_Rsp>();
      read = Json_CloudQssc().ParseResponse(text, *response, error);
      break;
  }

  const Json::Value* content = nullptr;
  if (auto* qspd = dynamic_cast<s_CloudQspd_Rsp*>(response.get())) content = &qspd->content;
  if (auto* qssc = dynamic_cast<s_CloudQssc_Rsp*>(response.get())) content = &qssc->content;
  if (read && response->code == "0" && content != nullptr) {
    FUZZ_CHECK(content->isNull() || content->isArray() || content->isObject());
  }

  // A packed answer whose inner text is a JSON object or array the codec carries whole (no NUL
  // byte, announced length that fits) must come back as that value.
  Json::Value expected;
  const bool lengthFits = LengthFits(packing, inner);
  if (packed && content != nullptr && lengthFits && inner.find('\0') == std::string::npos &&
      ReadJsonText(inner, expected) && (expected.isObject() || expected.isArray())) {
    FUZZ_CHECK(read);
    FUZZ_CHECK(response->code == "0");
    FUZZ_CHECK(*content == expected);
  }
  return 0;
}
