#include "cloud/content_key.h"
#include "cloud/json_text_reader.h"
#include "cloud/packet_codec.h"
#include "cloud/read_rules.h"
#include "codec/sm4.h"
#include "codec/text.h"
#include "codec/zip.h"
#include "diag/aprintf.h"

namespace {

bool IsStringMember(const Json::Value& outer, const char* name) {
  if (!outer.isObject()) return false;
  const Json::Value* member = outer.find(name, name + std::char_traits<char>::length(name));
  return member != nullptr && member->isString();
}

}  // namespace

int CJsonBase::ParseCloudPacket(Json::Value& inner, std::string& error, Json::Value outer) {
  for (const char* name : {"code", "zipCode", "encryptCode", "content"}) {
    if (!IsStringMember(outer, name)) {
      error = "外层报文节点类型错误";
      aprintf1("parse cloud outer packetd 外层节点类型判断:%s", error.c_str());
      aprintf1("\n");
      return -1;
    }
  }
  if (CheckCloudZipFields(outer, error) != 0) return -1;

  // Both are strings (checked above), so the reads cannot fail.
  std::string content;
  std::string encryptText;
  std::string ignored;
  ReadMemberText(outer, "content", content, ignored);
  ReadMemberText(outer, "encryptCode", encryptText, ignored);
  const int32_t encryptCode = TextToInt(encryptText);
  std::string text;
  if (encryptCode == 4) {
    // The key is read only when it is needed; a settings failure names the key.
    std::string key;
    if (!CollectContentKey(key, error)) return -1;
    if (!Sm4DecryptBase64(content, key, text, error)) return -1;
  } else if (encryptCode == 0) {
    if (content.empty()) return 0;  // no inner packet
    text = content;
  } else {
    error = "云端返回加密类型不正确";
    aprintf1("Parse Cloud Packetd:%s", error.c_str());
    aprintf1("\n");
    return -1;
  }

  if (rspHasOriginalLength && rspZipCode == 1) {
    std::string uncompressed;
    if (!ZipUncompress(text, rspOriginalLength, uncompressed, error)) return -1;
    text.swap(uncompressed);
  }

  Json::Value parsed;
  if (!ReadJsonText(text, parsed)) {
    error = "解析内层报文Josn失败";
    aprintf1("Parse Cloud Packetd err :%s，%s", error.c_str(), text.c_str());
    aprintf1("\n");
    return -1;
  }
  if (parsed.isNull() || parsed.isArray() || parsed.isObject()) {
    inner = std::move(parsed);
    return 0;
  }
  error = text + "不是正确的Json对象或数组";
  aprintf1("Parse Cloud Packetd err :%s", error.c_str());
  aprintf1("\n");
  return -1;
}
