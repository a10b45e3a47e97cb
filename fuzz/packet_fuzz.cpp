// Outer packets of cloud answers: the compression-member check and the whole unpacking, on any
// JSON text.

#include <cstdint>
#include <string>

#include "cloud/compact_json.h"
#include "cloud/json_text_reader.h"
#include "cloud/packet_codec.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  Json::Value outer;
  if (!ReadJsonText(std::string(reinterpret_cast<const char*>(data), size), outer)) return 0;

  CJsonBase codec;
  std::string error;
  const int checked = codec.CheckCloudZipFields(outer, error);
  FUZZ_CHECK(checked == 0 || checked == -1);
  FUZZ_CHECK((checked == -1) == !error.empty());
  FUZZ_CHECK(codec.rspHasOriginalLength ==
             (CompactJsonText(outer).find("originalLength") != std::string::npos));
  if (checked == 0 && codec.rspZipCode == 1) FUZZ_CHECK(codec.rspOriginalLength > 0);

  const Json::Value untouched = outer;
  Json::Value inner;
  error.clear();
  const int parsed = CJsonBase().ParseCloudPacket(inner, error, outer);
  FUZZ_CHECK(parsed == 0 || parsed == -1);
  FUZZ_CHECK((parsed == -1) == !error.empty());
  FUZZ_CHECK(inner.isNull() || inner.isArray() || inner.isObject());
  FUZZ_CHECK(outer == untouched);
  return 0;
}
