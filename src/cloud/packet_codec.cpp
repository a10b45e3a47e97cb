#include "cloud/packet_codec.h"

#include <limits>
#include <mutex>

#include "cloud/compact_json.h"
#include "cloud/read_rules.h"
#include "codec/md5.h"
#include "diag/aprintf.h"
#include "platform/file_version.h"
#include "platform/paths.h"

CJsonBase::CJsonBase() : moduleDir(ModuleDirectory()) {}

CJsonBase::~CJsonBase() = default;

namespace {

// The digest of the file last hashed, kept while the file stays as it was: the agent's own
// executable is hashed for every CLD_QSPD and CLD_QSSC packet built and parsed.
struct CachedDigest {
  std::string path;
  FileVersion version;
  std::string digest;
};

std::mutex& DigestMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

CachedDigest& LastDigest() {
  static auto* digest = new CachedDigest();
  return *digest;
}

std::string FileMd5HexCached(const std::string& path, std::string& error) {
  FileVersion before;
  const bool examined = ReadFileVersion(path, before);
  {
    std::lock_guard<std::mutex> lock(DigestMutex());
    const CachedDigest& last = LastDigest();
    if (examined && last.path == path && last.version == before) return last.digest;
  }
  std::string digest = FileMd5Hex(path, error);
  FileVersion after;
  // Kept only when the file did not change while it was read.
  if (!digest.empty() && examined && ReadFileVersion(path, after) && after == before) {
    std::lock_guard<std::mutex> lock(DigestMutex());
    LastDigest() = CachedDigest{path, after, digest};
  }
  return digest;
}

}  // namespace

std::string CJsonBase::ModuleFileMd5(const std::string& name) const {
  std::string error;
  std::string digest = FileMd5HexCached(moduleDir + name, error);
  if (digest.empty()) {
    aprintf1("%s", error.c_str());
    aprintf1("\n");
  }
  return digest;
}

bool IsAllDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

namespace {

constexpr char kOriginalLength[] = "originalLength";

// Decimal value of an all-digits text; false when it does not fit a signed 32-bit integer.
bool DigitsToInt32(const std::string& digits, int32_t& value) {
  int64_t result = 0;
  for (char c : digits) {
    result = result * 10 + (c - '0');
    if (result > std::numeric_limits<int32_t>::max()) return false;
  }
  value = static_cast<int32_t>(result);
  return true;
}

}  // namespace

int CJsonBase::CheckCloudZipFields(const Json::Value& outer, std::string& error) {
  rspHasOriginalLength = false;
  rspZipCode = -1;
  rspOriginalLength = 0;

  if (CompactJsonText(outer).find(kOriginalLength) == std::string::npos) return 0;
  rspHasOriginalLength = true;

  std::string zipCode;
  std::string ignored;
  if (!ReadMemberText(outer, "zipCode", zipCode, ignored) || (zipCode != "0" && zipCode != "1")) {
    error = "zipCode的值不正确，只能为0或1";
    return -1;
  }
  rspZipCode = zipCode == "1" ? 1 : 0;
  if (rspZipCode == 0) return 0;

  const Json::Value* length =
      outer.isObject() ? outer.find(kOriginalLength, kOriginalLength + sizeof kOriginalLength - 1)
                       : nullptr;
  if (length == nullptr || !length->isString()) {
    error = "originalLength节点类型错误";
    return -1;
  }
  const std::string text = length->asString();
  if (text.empty()) {
    error = "originalLength节点不能为空";
    return -1;
  }
  int32_t value = 0;
  // A value beyond the 32-bit range is as malformed as a sign or a blank.
  if (!IsAllDigits(text) || !DigitsToInt32(text, value)) {
    error = "originalLength的值不正确，只能为>0的整数";
    return -1;
  }
  rspOriginalLength = value;
  if (value == 0) {
    error = "zipCode和originalLength的值不匹配，请检查";
    return -1;
  }
  return 0;
}
