// The cloud side of the wire format: decoding the agent's request packets and encoding answers.
// Built on the agent's own codec, so a simulator speaks exactly what the agent speaks.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>

#include "sandbox/lib/connection_fault.h"

namespace sandbox {

// Interfaces served by the collection service (first three) and the log service (last).
enum class CloudInterface { kInfoQuery, kFetchDecision, kResultUpload, kRunLog };
inline constexpr int kCloudInterfaceCount = 4;

const char* InterfaceCode(CloudInterface which);  // "CLD_INFOQRY", ...
const char* InterfacePath(
    CloudInterface which);  // "/clientservice/client/collection/info/query", ...
// False when `code` names none of the four interfaces.
bool InterfaceFromCode(const std::string& code, CloudInterface& which);

// The two content key texts (39 Base64-alphabet characters each). Never printed.
struct CloudKeys {
  std::string collectKey;
  std::string logKey;
};

// Reads COLLECT_KEY and LOG_KEY lines ("NAME=value", any section) from a settings-style file, such
// as the agent's quillmark.ini. The error names the file or the missing key, never a value.
bool LoadCloudKeys(const std::string& path, CloudKeys& keys, std::string& error);

// A request packet taken apart. `error` says why it could not be decoded (no key material in it).
struct DecodedRequest {
  bool ok = false;
  std::string error;
  std::string appid;        // collection interfaces only
  std::string zipCode;      // as declared by the packet
  std::string encryptCode;  // as declared by the packet
  size_t contentChars = 0;  // length of the transformed (Base64) content
  size_t innerBytes = 0;    // length of the inner JSON text after decryption and decompression
  std::string innerText;    // that text (a note of its size alone when it is too large to keep)
  Json::Value inner;        // innerText parsed; an object when ok
};

// Outer packet of CLD_INFOQRY/CLD_QSPD/CLD_QSSC: exactly the string members appid, content,
// encryptCode "4" and zipCode "0"/"1", content under the collection key, zlib first when "1".
DecodedRequest DecodeCollectRequest(const std::string& body, const std::string& collectKey);

// The fixed-form run-log packet, content under the run-log key.
DecodedRequest DecodeRunLogRequest(const std::string& body, const std::string& logKey);

// What the cloud answers to one request.
struct CloudAnswer {
  enum class Kind {
    kSuccess,     // code "0" (run log "0000") with `content` as the encrypted inner packet
    kRefusal,     // `code` and `message`, no content
    kRawBody,     // `body` verbatim with status 200
    kHttpStatus,  // `status` with `body` (may be empty)
  };
  Kind kind = Kind::kSuccess;
  Json::Value content;  // kSuccess of a collection interface; null sends no inner packet
  std::string code;
  std::string message;
  std::string body;
  int status = 200;
  // Served instead of the answer above, which gives the bytes a fault sends part of.
  ConnectionFault fault = ConnectionFault::kNone;

  static CloudAnswer Success(Json::Value content = Json::Value());
  static CloudAnswer Refusal(std::string code, std::string message);
  static CloudAnswer RawBody(std::string body);
  static CloudAnswer HttpStatus(int status, std::string body = std::string());
  // `clean` with `fault`; without it, a success without content.
  static CloudAnswer Broken(ConnectionFault fault, CloudAnswer clean);
  static CloudAnswer Broken(ConnectionFault fault);
};

// An answer as it goes on the wire.
struct EncodedAnswer {
  int status = 200;
  std::string body;
  bool compressed = false;  // the inner text was compressed (zipCode "1", originalLength set)
  size_t innerBytes = 0;    // length of the inner text before the transforms
};

// Inner texts of `compressFrom` bytes or more are compressed, as the agent does for requests.
inline constexpr size_t kDefaultCompressFrom = 10240;

// Answer of a collection interface. False only when the codec fails (error set).
bool EncodeCollectAnswer(const CloudAnswer& answer, const std::string& collectKey,
                         size_t compressFrom, EncodedAnswer& encoded, std::string& error);

// Answer of the log service: {"code","message"}, success code "0000".
EncodedAnswer EncodeRunLogAnswer(const CloudAnswer& answer);

// Compact JSON text as the wire carries it (UTF-8 unescaped, final line feed).
std::string WireJsonText(const Json::Value& value);

}  // namespace sandbox
