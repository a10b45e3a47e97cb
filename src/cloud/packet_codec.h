// The packet codec: outer packets of the cloud interfaces, built and read.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// The fixed form of the run-log packet: prefix, Base64 content, suffix (no final line feed).
inline constexpr const char kRunLogPacketPrefix[] =
    R"({"interfaceInfo":{"globalInfo":{"interfaceCode":"ECXML_ELK_LOG_INV"},"Data":{"content":")";
inline constexpr const char kRunLogPacketSuffix[] =
    R"(", "dataDescription":{"zipCode":"0", "encryptCode" : "2"}}}})";
static_assert(sizeof(kRunLogPacketPrefix) - 1 == 88, "run-log prefix is 88 characters");
static_assert(sizeof(kRunLogPacketSuffix) - 1 == 60, "run-log suffix is 60 characters");

// Inner texts from this many bytes on (final line feed included) are compressed.
inline constexpr size_t kCompressThreshold = 10240;

// Codec and base of the interface bindings. One object builds one request or parses one response.
class CJsonBase {
 public:
  CJsonBase();
  virtual ~CJsonBase();

  // Lower-case hex MD5 of moduleDir + name; empty (and one log line) when it cannot be read.
  std::string ModuleFileMd5(const std::string& name) const;

  // Checks zipCode and originalLength of a response outer packet, but only when the packet's
  // compact text mentions originalLength anywhere. Sets the three rsp* fields. 0 or -1 with
  // `error` set.
  int CheckCloudZipFields(const Json::Value& outer, std::string& error);

  // Request outer packet {appid, content, encryptCode "4", zipCode "0"/"1"} of the collection
  // interfaces, content under the collection key. 0 with `packet` set, or -1 with `error` set.
  int BuildCollectPacket(const Json::Value& inner, std::string& packet, std::string& error) const;
  // The same from the inner packet's compact text (final line feed included), which it consumes:
  // each intermediate form is released as soon as the next one exists.
  int BuildCollectPacketFromText(std::string text, std::string& packet, std::string& error) const;

  // The run-log packet: never compressed, content under the run-log key.
  static int BuildRunLogPacket(const Json::Value& inner, std::string& packet, std::string& error);

  // Validates and unpacks a response outer packet of the collection interfaces into `inner`
  // (left null when the packet carries no content). 0, or -1 with `error` set and a log line
  // where the protocol asks for one.
  int ParseCloudPacket(Json::Value& inner, std::string& error, Json::Value outer);

  std::string appId;
  std::string moduleDir;
  int32_t rspOriginalLength = 0;
  int32_t rspZipCode = -1;
  bool rspHasOriginalLength = false;
};

// True when `packet`, built by BuildCollectPacket, carries compressed content.
bool IsCompressedCollectPacket(const std::string& packet);

// True when every character is 0 to 9 (also for the empty text).
bool IsAllDigits(const std::string& text);
