#include "cloud/compact_json.h"
#include "cloud/content_key.h"
#include "cloud/packet_codec.h"
#include "codec/sm4.h"
#include "codec/zip.h"

int CJsonBase::BuildCollectPacket(const Json::Value& inner, std::string& packet,
                                  std::string& error) const {
  Json::Value outer(Json::objectValue);
  outer["appid"] = appId;
  outer["zipCode"] = "0";
  outer["encryptCode"] = "4";

  std::string text = CompactJsonText(inner);
  if (text.size() >= kCompressThreshold) {
    std::string compressed;
    if (!ZipCompress(text, compressed, error)) return -1;
    text.swap(compressed);
    outer["zipCode"] = "1";
  }

  std::string key;
  if (!CollectContentKey(key, error)) return -1;
  std::string content;
  if (!Sm4EncryptBase64(text, key, content, error)) return -1;
  outer["content"] = content;
  packet = CompactJsonText(outer);
  return 0;
}

int CJsonBase::BuildRunLogPacket(const Json::Value& inner, std::string& packet,
                                 std::string& error) {
  const std::string text = CompactJsonText(inner);
  std::string key;
  if (!RunLogContentKey(key, error)) return -1;
  std::string content;
  if (!Sm4EncryptBase64(text, key, content, error)) return -1;
  packet = kRunLogPacketPrefix + content + kRunLogPacketSuffix;
  return 0;
}
