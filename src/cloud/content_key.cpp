#include "cloud/content_key.h"

#include <utility>

#include "codec/base64.h"
#include "codec/messages.h"
#include "local/deploy_settings.h"

namespace {

constexpr size_t kKeyOffset = 4;
constexpr size_t kKeyCharacters = 32;
constexpr size_t kSm4KeyBytes = 16;

using KeyTextField = std::string DeploySettings::*;

bool ContentKeyFromSettings(KeyTextField field, std::string& key, std::string& error) {
  DeploySettings settings;
  if (!LoadDeploySettings(settings, error)) return false;
  return DeriveContentKey(settings.*field, key, error);
}

}  // namespace

bool DeriveContentKey(const std::string& keyText, std::string& key, std::string& error) {
  if (keyText.size() < kKeyOffset + kKeyCharacters) {
    error = "内容密钥文本长度不正确";
    return false;
  }
  std::string bytes = keyText.substr(kKeyOffset, kKeyCharacters);
  if (!Base64Decode(bytes, bytes.size())) {
    error = kOutOfMemoryText;
    return false;
  }
  if (bytes.size() < kSm4KeyBytes) {
    error = "内容密钥文本不是有效的Base64文本";
    return false;
  }
  key = std::move(bytes);
  return true;
}

bool CollectContentKey(std::string& key, std::string& error) {
  return ContentKeyFromSettings(&DeploySettings::collectKey, key, error);
}

bool RunLogContentKey(std::string& key, std::string& error) {
  return ContentKeyFromSettings(&DeploySettings::logKey, key, error);
}
