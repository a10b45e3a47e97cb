#include "testsupport/deploy_settings_fixture.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

std::string RandomText(std::mt19937_64& random, const std::string& alphabet, size_t length) {
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
  return text;
}

}  // namespace

TestDeploySettings::TestDeploySettings() {
  std::random_device seed;
  std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed());
  const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  values_ = {
      {"COLLECT_KEY", RandomText(random, base64, 39)},
      {"LOG_KEY", RandomText(random, base64, 39)},
      {"INFOQRY_APPID", RandomText(random, "0123456789abcdef", 32)},
      {"URL_D", "https://collect.invalid"},
      {"URL_YKP", "https://log.invalid"},
  };
  Write();
  SetModuleDirectoryForTesting(folder_.path());
}

TestDeploySettings::~TestDeploySettings() { SetModuleDirectoryForTesting(""); }

void TestDeploySettings::Write(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> values = values_;
  for (const auto& [key, value] : overrides) values[key] = value;
  const std::string file = path();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "; test deployment settings\n[DEPLOY]\n";
    for (const auto& [key, value] : values) {
      if (value != kAbsentSetting) out << key << "=" << value << "\n";
    }
  }
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}
