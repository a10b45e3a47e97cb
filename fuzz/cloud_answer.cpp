#include "fuzz/cloud_answer.h"

#include "cloud/compact_json.h"
#include "codec/sm4.h"
#include "codec/text.h"
#include "codec/zip.h"
#include "fuzz/fuzz_support.h"

Length LengthChoice(uint8_t bits) {
  switch (bits) {
    case 1:
      return Length::kFromInput;
    case 2:
      return Length::kOneLess;
    case 3:
      return Length::kOneMore;
    case 4:
      return Length::kZero;
    case 5:
      return Length::kAbsent;
    default:
      return Length::kExact;
  }
}

std::string PackedAnswer(const std::string& inner, const Packing& packing) {
  std::string payload = inner;
  std::string error;
  if (packing.compressed) FUZZ_CHECK(ZipCompress(inner, payload, error));
  std::string content = payload;
  if (!packing.plain) FUZZ_CHECK(Sm4EncryptBase64(payload, FuzzCollectKey(), content, error));

  Json::Value outer(Json::objectValue);
  outer["code"] = "0";
  outer["message"] = "ok";
  outer["zipCode"] = packing.compressed ? "1" : "0";
  outer["encryptCode"] = packing.plain ? "0" : "4";
  outer["content"] = content;
  if (packing.compressed) {
    const int64_t exact = static_cast<int64_t>(inner.size());
    switch (packing.length) {
      case Length::kExact:
        outer["originalLength"] = std::to_string(exact);
        break;
      case Length::kFromInput:
        outer["originalLength"] = IntToText(packing.lengthFromInput);
        break;
      case Length::kOneLess:
        outer["originalLength"] = std::to_string(exact - 1);
        break;
      case Length::kOneMore:
        outer["originalLength"] = std::to_string(exact + 1);
        break;
      case Length::kZero:
        outer["originalLength"] = "0";
        break;
      case Length::kAbsent:
        break;
    }
  }
  return CompactJsonText(outer);
}

bool LengthFits(const Packing& packing, const std::string& inner) {
  return !packing.compressed || packing.length == Length::kExact ||
         packing.length == Length::kOneMore ||
         (packing.length == Length::kOneLess && !inner.empty());
}
