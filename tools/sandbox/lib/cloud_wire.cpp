#include "sandbox/lib/cloud_wire.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>

#include "codec/base64.h"
#include "codec/sm4.h"
#include "codec/zip.h"

namespace sandbox {
namespace {

struct InterfaceName {
  const char* code;
  const char* path;
};

// Indexed by the numeric value of CloudInterface, so the rows must stay in the order of the
// enumerators.
constexpr InterfaceName kInterfaces[kCloudInterfaceCount] = {
    {"CLD_INFOQRY", "/clientservice/client/collection/info/query"},
    {"CLD_QSPD", "/clientservice/client/invoicecollection/getrequest"},
    {"CLD_QSSC", "/clientservice/client/invoicecollection/sendresponse"},
    {"ECXML_ELK_LOG_INV", "/Zelykp/pzsrzxx"},
};

// The run-log packet is a fixed text around its content, not a JSON value of the agent's writer.
constexpr char kRunLogPrefix[] =
    "{\"interfaceInfo\":{\"globalInfo\":{\"interfaceCode\":\"ECXML_ELK_LOG_INV\"},\"Data\":{"
    "\"content\":\"";
// Compared byte for byte, so the uneven spacing is part of the format and must not be tidied.
constexpr char kRunLogSuffix[] =
    "\", \"dataDescription\":{\"zipCode\":\"0\", \"encryptCode\" : \"2\"}}}}";
// sizeof counts the terminating zero, hence the minus one here and in DecodeRunLogRequest.
static_assert(sizeof(kRunLogPrefix) - 1 == 88, "run-log prefix is 88 characters");
static_assert(sizeof(kRunLogSuffix) - 1 == 60, "run-log suffix is 60 characters");

// Requests carry no originalLength, so the inflated size is unknown: grow the announced length
// until zlib stops reporting a short output buffer.
constexpr int64_t kLargestInnerText = int64_t{2047} << 20;  // what the agent may send

// Checks length and alphabet only, not where '=' stands. The 39 characters are not one Base64
// text, whose padded length would be a multiple of 4; ContentKey cuts out the part that is
// decoded.
bool IsBase64KeyText(const std::string& text) {
  if (text.size() != 39) return false;
  for (unsigned char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

// Characters 5..36 of the key text, Base64-decoded; SM4 uses the first 16 bytes.
std::string ContentKey(const std::string& keyText) {
  // Offset 4 and length 32 need at least 36 characters; shorter text gives an empty key. Keys from
  // LoadCloudKeys have passed the length check, but keys set directly in CloudKeys have not.
  std::string key = keyText.size() >= 36 ? keyText.substr(4, 32) : std::string();
  Base64Decode(key, key.size());
  return key;
}

bool ParseJson(const std::string& text, Json::Value& value, std::string& error) {
  Json::CharReaderBuilder builder;
  // Text after the first value is an error, so {"a":1}{} is rejected instead of being read as its
  // first half. Repeated member names are rejected as well.
  builder["failIfExtra"] = true;
  builder["rejectDupKeys"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::String errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
    error = errors;
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return false;
  }
  return true;
}

bool Uncompress(const std::string& content, std::string& text, std::string& error) {
  // The first guess is four times the packed size but at least 4096: 1,000 bytes start at 4096,
  // 10,000 bytes at 40,000. Each short buffer multiplies the guess by four, so 4096 is followed by
  // 16,384 and 65,536.
  int64_t announced = std::max<int64_t>(4096, static_cast<int64_t>(content.size()) * 4);
  for (;;) {
    // Clamping makes the last try use exactly the limit, which the equality test below relies on
    // to end the loop. From 4096 the guesses reach 268,435,456, and the next, 1,073,741,824, is
    // cut to 536,870,912. It also keeps the cast to int in range.
    if (announced > kLargestInnerText) announced = kLargestInnerText;
    std::string zipError;
    if (ZipUncompress(content, static_cast<int>(announced), text, zipError)) return true;
    // -5 is zlib's Z_BUF_ERROR. The test depends on the number appearing in ZipUncompress's error
    // text, so a change of that wording would end the retries.
    bool shortBuffer = zipError.find("-5") != std::string::npos;
    if (!shortBuffer || announced == kLargestInnerText) {
      error = "content does not uncompress: " + zipError;
      return false;
    }
    announced *= 4;
  }
}

// Inner texts above this are not parsed whole (a tree of a gigabyte of JSON would need many):
// the outermost object's text members are kept, each other member as the size of its text
// ({"bytesNotParsed": N}).
constexpr size_t kLargestParsedInner = size_t{64} << 20;

bool ParseOutermostMembers(const std::string& text, Json::Value& inner) {
  inner = Json::Value(Json::objectValue);
  size_t i = text.find('{');
  if (i == std::string::npos) return false;
  // Ends a JSON string starting at `at` (its opening quote); the index after the closing quote.
  auto stringEnd = [&text](size_t at) {
    for (size_t j = at + 1; j < text.size(); ++j) {
      if (text[j] == '\\') {
        ++j;
      } else if (text[j] == '"') {
        return j + 1;
      }
    }
    return std::string::npos;
  };
  ++i;
  while (i < text.size() && text[i] != '}') {
    if (text[i] == ',') ++i;
    if (i >= text.size() || text[i] != '"') return false;
    const size_t nameEnd = stringEnd(i);
    if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != ':')
      return false;
    const std::string name = text.substr(i + 1, nameEnd - i - 2);
    size_t j = nameEnd + 1;
    const size_t valueStart = j;
    if (j < text.size() && text[j] == '"') {
      j = stringEnd(j);
      if (j == std::string::npos) return false;
      Json::Value value;
      std::string error;
      if (!ParseJson(text.substr(valueStart, j - valueStart), value, error)) return false;
      inner[name] = value;
    } else {
      int depth = 0;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (c == '"') {
          j = stringEnd(j);
          if (j == std::string::npos) return false;
          --j;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (depth == 0) break;
          --depth;
        } else if (c == ',' && depth == 0) {
          break;
        }
      }
      Json::Value skipped(Json::objectValue);
      skipped["bytesNotParsed"] = Json::UInt64(j - valueStart);
      inner[name] = skipped;
    }
    i = j;
  }
  return i < text.size();
}

// Decrypts (and uncompresses) `content` and parses the inner object into `decoded`.
void DecodeContent(const std::string& content, const std::string& keyText, bool compressed,
                   DecodedRequest& decoded) {
  decoded.contentChars = content.size();
  std::string text;
  std::string error;
  if (!Sm4DecryptBase64(content, ContentKey(keyText), text, error)) {
    decoded.error = "content does not decrypt: " + error;
    return;
  }
  if (compressed) {
    std::string plain;
    if (!Uncompress(text, plain, decoded.error)) return;
    text.swap(plain);
  }
  decoded.innerBytes = text.size();
  if (text.size() > kLargestParsedInner) {
    decoded.innerText = "(" + std::to_string(text.size()) + " bytes, not kept)";
    if (!ParseOutermostMembers(text, decoded.inner)) {
      decoded.error = "inner packet is not a JSON object";
      return;
    }
    decoded.ok = true;
    return;
  }
  decoded.innerText = text;
  if (!ParseJson(text, decoded.inner, error)) {
    decoded.error = "inner packet is not JSON (wrong key?): " + error;
    return;
  }
  if (!decoded.inner.isObject()) {
    decoded.error = "inner packet is not a JSON object";
    return;
  }
  decoded.ok = true;
}

}  // namespace

// The value is used as an index without a range check, so it must be one of the enumerators.
const char* InterfaceCode(CloudInterface which) {
  return kInterfaces[static_cast<int>(which)].code;
}

const char* InterfacePath(CloudInterface which) {
  return kInterfaces[static_cast<int>(which)].path;
}

// Leaves which untouched when the code is unknown.
bool InterfaceFromCode(const std::string& code, CloudInterface& which) {
  for (int i = 0; i < kCloudInterfaceCount; ++i) {
    if (code == kInterfaces[i].code) {
      which = static_cast<CloudInterface>(i);
      return true;
    }
  }
  return false;
}

// Lines without '=' and other names are skipped, so the agent's whole ini file can be given. If a
// name is repeated, the last line wins. The result is collected in found and copied out after both
// checks, so a failure leaves the caller's keys as they were.
bool LoadCloudKeys(const std::string& path, CloudKeys& keys, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read keys file " + path;
    return false;
  }
  CloudKeys found;
  std::string line;
  while (std::getline(file, line)) {
    // The file is opened in binary mode, so a CRLF ending leaves a carriage return that would
    // count as a 40th key character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Splits at the first '=' only, because the value may contain that character itself: NAME=ab==
    // gives ab==.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto trim = [](std::string s) {
      size_t b = s.find_first_not_of(" \t");
      size_t e = s.find_last_not_of(" \t");
      return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    std::string name = trim(line.substr(0, eq));
    if (name == "COLLECT_KEY") found.collectKey = trim(line.substr(eq + 1));
    if (name == "LOG_KEY") found.logKey = trim(line.substr(eq + 1));
  }
  if (!IsBase64KeyText(found.collectKey)) {
    error = "COLLECT_KEY in " + path + " is missing or not 39 Base64 characters";
    return false;
  }
  if (!IsBase64KeyText(found.logKey)) {
    error = "LOG_KEY in " + path + " is missing or not 39 Base64 characters";
    return false;
  }
  keys = found;
  return true;
}

DecodedRequest DecodeCollectRequest(const std::string& body, const std::string& collectKey) {
  DecodedRequest decoded;
  Json::Value outer;
  std::string error;
  if (!ParseJson(body, outer, error)) {
    decoded.error = "outer packet is not JSON: " + error;
    return decoded;
  }
  if (!outer.isObject()) {
    decoded.error = "outer packet is not a JSON object";
    return decoded;
  }
  for (const char* name : {"appid", "content", "encryptCode", "zipCode"}) {
    // isMember comes first because operator[] on a non-const value would insert the missing name
    // as null.
    if (!outer.isMember(name) || !outer[name].isString()) {
      decoded.error = std::string("outer member ") + name + " is missing or not a string";
      return decoded;
    }
  }
  // All four names are present by now, so any other count means extra members.
  if (outer.size() != 4) {
    decoded.error = "outer packet has members other than appid, content, encryptCode, zipCode";
    return decoded;
  }
  // Copied before they are checked, so a refused request still shows the codes it carried.
  decoded.appid = outer["appid"].asString();
  decoded.zipCode = outer["zipCode"].asString();
  decoded.encryptCode = outer["encryptCode"].asString();
  if (decoded.encryptCode != "4") {
    decoded.error = "encryptCode is \"" + decoded.encryptCode + "\", expected \"4\"";
    return decoded;
  }
  if (decoded.zipCode != "0" && decoded.zipCode != "1") {
    decoded.error = "zipCode is \"" + decoded.zipCode + "\", expected \"0\" or \"1\"";
    return decoded;
  }
  DecodeContent(outer["content"].asString(), collectKey, decoded.zipCode == "1", decoded);
  return decoded;
}

DecodedRequest DecodeRunLogRequest(const std::string& body, const std::string& logKey) {
  DecodedRequest decoded;
  const size_t prefix = sizeof(kRunLogPrefix) - 1;
  const size_t suffix = sizeof(kRunLogSuffix) - 1;
  // The length test comes first: with at least 88 + 60 = 148 characters the two parts cannot
  // overlap and the subtractions cannot wrap. A body of exactly 148 has empty content.
  if (body.size() < prefix + suffix || body.compare(0, prefix, kRunLogPrefix) != 0 ||
      body.compare(body.size() - suffix, suffix, kRunLogSuffix) != 0) {
    decoded.error = "run-log packet does not have the fixed prefix and suffix";
    return decoded;
  }
  // Not read from the body: the suffix just matched spells out these two values, which is also why
  // nothing is uncompressed below.
  decoded.zipCode = "0";
  decoded.encryptCode = "2";
  std::string content = body.substr(prefix, body.size() - prefix - suffix);
  // The content is cut out by position without JSON parsing, so a quote or an escape inside it
  // would mean the string does not end where the suffix begins.
  if (content.find('"') != std::string::npos || content.find('\\') != std::string::npos) {
    decoded.error = "run-log content is not a Base64 text";
    return decoded;
  }
  DecodeContent(content, logKey, false, decoded);
  return decoded;
}

// The kind set by each of these factories decides which other fields the encoders read; content
// matters only for a collection success.
CloudAnswer CloudAnswer::Success(Json::Value content) {
  CloudAnswer answer;
  answer.kind = Kind::kSuccess;
  answer.content = std::move(content);
  return answer;
}

CloudAnswer CloudAnswer::Refusal(std::string code, std::string message) {
  CloudAnswer answer;
  answer.kind = Kind::kRefusal;
  answer.code = std::move(code);
  answer.message = std::move(message);
  return answer;
}

CloudAnswer CloudAnswer::RawBody(std::string body) {
  CloudAnswer answer;
  answer.kind = Kind::kRawBody;
  answer.body = std::move(body);
  return answer;
}

CloudAnswer CloudAnswer::HttpStatus(int status, std::string body) {
  CloudAnswer answer;
  answer.kind = Kind::kHttpStatus;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// Keeps the given answer's kind and fields and adds only the fault. The encoders ignore it, so the
// body is built as usual and the fault is applied when it is sent.
CloudAnswer CloudAnswer::Broken(ConnectionFault fault, CloudAnswer clean) {
  clean.fault = fault;
  return clean;
}

CloudAnswer CloudAnswer::Broken(ConnectionFault fault) { return Broken(fault, CloudAnswer()); }

std::string WireJsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

// Assigns encoded only on success, so a failed compression or encryption leaves the caller's value
// alone.
bool EncodeCollectAnswer(const CloudAnswer& answer, const std::string& collectKey,
                         size_t compressFrom, EncodedAnswer& encoded, std::string& error) {
  EncodedAnswer out;
  switch (answer.kind) {
    case CloudAnswer::Kind::kRawBody:
    case CloudAnswer::Kind::kHttpStatus:
      // Raw bodies and bare statuses skip the envelope altogether, so a script can send malformed
      // JSON or an error page unchanged.
      out.status = answer.kind == CloudAnswer::Kind::kRawBody ? 200 : answer.status;
      out.body = answer.body;
      encoded = out;
      return true;
    case CloudAnswer::Kind::kRefusal: {
      Json::Value outer(Json::objectValue);
      outer["code"] = answer.code;
      outer["message"] = answer.message;
      out.body = WireJsonText(outer);
      encoded = out;
      return true;
    }
    case CloudAnswer::Kind::kSuccess:
      break;
  }
  Json::Value outer(Json::objectValue);
  outer["code"] = "0";
  outer["message"] = answer.message.empty() ? "成功" : answer.message;
  outer["encryptCode"] = "4";
  outer["zipCode"] = "0";
  std::string text;
  // Null means no inner packet, which differs from an empty array: the latter is serialized,
  // encrypted and sent as real content.
  if (!answer.content.isNull()) {
    text = WireJsonText(answer.content);
    out.innerBytes = text.size();
  }
  // The threshold is inclusive: with compressFrom 1000, a text of 999 bytes goes out plain and one
  // of 1000 packed.
  if (!text.empty() && text.size() >= compressFrom) {
    std::string packed;
    if (!ZipCompress(text, packed, error)) return false;
    outer["zipCode"] = "1";
    // Must be taken before the swap below, since it announces the size of the uncompressed text.
    outer["originalLength"] = std::to_string(text.size());
    out.compressed = true;
    text.swap(packed);
  }
  std::string content;
  // Encryption comes after compression, the reverse of the order in DecodeContent. Text is empty
  // only without an inner packet, and then content stays an empty string that is still sent as a
  // member.
  if (!text.empty() && !Sm4EncryptBase64(text, ContentKey(collectKey), content, error)) {
    return false;
  }
  // Without an inner packet the cloud declares plain, empty content.
  if (answer.content.isNull()) outer["encryptCode"] = "0";
  outer["content"] = content;
  out.body = WireJsonText(outer);
  encoded = out;
  return true;
}

// Needs no key and cannot fail, because the answer has no encrypted part; content given to a
// success is not sent. Success is "0000" here but "0" for the collection interfaces.
EncodedAnswer EncodeRunLogAnswer(const CloudAnswer& answer) {
  EncodedAnswer out;
  Json::Value outer(Json::objectValue);
  switch (answer.kind) {
    case CloudAnswer::Kind::kRawBody:
    case CloudAnswer::Kind::kHttpStatus:
      out.status = answer.kind == CloudAnswer::Kind::kRawBody ? 200 : answer.status;
      out.body = answer.body;
      return out;
    case CloudAnswer::Kind::kRefusal:
      outer["code"] = answer.code;
      outer["message"] = answer.message;
      break;
    case CloudAnswer::Kind::kSuccess:
      outer["code"] = "0000";
      outer["message"] = answer.message.empty() ? "成功" : answer.message;
      break;
  }
  out.body = WireJsonText(outer);
  return out;
}

}  // namespace sandbox
