#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cloud/content_key.h"
#include "diag/aprintf.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// 39 Base64-alphabet characters each; positions 5 to 36 carry the key.
constexpr char kFuzzCollectKeyText[] = "fuzzAAECAwQFBgcICQoLDA0ODxAREhMUFRYXfuz";
constexpr char kFuzzLogKeyText[] = "fuzzGBkaGxwdHh8gISIjJCUmJygpKissLS4vfuz";

std::string Prepare() {
  static TempDir folder;
  const std::string settings = folder.File("quillmark.ini");
  {
    std::ofstream out(settings, std::ios::binary | std::ios::trunc);
    out << "[DEPLOY]\n"
        << "COLLECT_KEY=" << kFuzzCollectKeyText << "\n"
        << "LOG_KEY=" << kFuzzLogKeyText << "\n"
        << "INFOQRY_APPID=0123456789abcdef0123456789abcdef\n"
        << "URL_D=https://collect.invalid\n"
        << "URL_YKP=https://log.invalid\n";
  }
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  std::ofstream(folder.File(kAgentExecutableName), std::ios::binary) << "fuzz agent stand-in";
  SetModuleDirectoryForTesting(folder.path());
  OpenDiagnosticLog(folder.path());
  return folder.path();
}

}  // namespace

const std::string& FuzzFolder() {
  static const std::string path = Prepare();
  return path;
}

const std::string& FuzzCollectKey() {
  static const std::string key = [] {
    FuzzFolder();
    std::string key;
    std::string error;
    if (!CollectContentKey(key, error)) {
      std::fprintf(stderr, "fuzz settings refused: %s\n", error.c_str());
      std::abort();
    }
    return key;
  }();
  return key;
}

void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}
