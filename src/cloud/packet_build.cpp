#include <utility>

#include "cloud/compact_json.h"
#include "cloud/content_key.h"
#include "cloud/packet_codec.h"
#include "codec/sm4.h"
#include "codec/zip.h"

namespace {

constexpr char kCompressedTail[] = "\",\"encryptCode\":\"4\",\"zipCode\":\"1\"}\n";
constexpr char kPlainTail[] = "\",\"encryptCode\":\"4\",\"zipCode\":\"0\"}\n";

// Gives the memory back now rather than when the owner goes out of scope.
void Release(std::string& text) { std::string().swap(text); }

}  // namespace

int CJsonBase::BuildCollectPacket(const Json::Value& inner, std::string& packet,
                                  std::string& error) const {
  return BuildCollectPacketFromText(CompactJsonText(inner), packet, error);
}

int CJsonBase::BuildCollectPacketFromText(std::string text, std::string& packet,
                                          std::string& error) const {
  const bool compressed = text.size() >= kCompressThreshold;
  if (compressed) {
    std::string zipped;
    if (!ZipCompress(text, zipped, error)) return -1;
    text.swap(zipped);
  }

  std::string key;
  if (!CollectContentKey(key, error)) return -1;
  std::string content;
  if (!Sm4EncryptBase64(text, key, content, error)) return -1;
  Release(text);

  // CompactJsonText of {appid, content, encryptCode "4", zipCode}: the members in name order,
  // the Base64 content needing no escapes, written without a tree so it is copied once.
  std::string outer;
  outer.reserve(content.size() + appId.size() * 6 + 64);
  outer += "{\"appid\":";
  AppendCompactJsonString(outer, appId.data(), appId.data() + appId.size());
  outer += ",\"content\":\"";
  outer += content;
  Release(content);
  outer += compressed ? kCompressedTail : kPlainTail;
  packet = std::move(outer);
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

bool IsCompressedCollectPacket(const std::string& packet) {
  const size_t tail = sizeof(kCompressedTail) - 1;
  return packet.size() >= tail && packet.compare(packet.size() - tail, tail, kCompressedTail) == 0;
}
