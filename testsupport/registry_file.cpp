#include "testsupport/registry_file.h"

#include <cstdlib>

namespace {
constexpr const char kVariable[] = "QUILLMARK_REGISTRY";
}

#ifndef _WIN32

bool ScopedRegistryFile::Supported() { return true; }

ScopedRegistryFile::ScopedRegistryFile(const std::string& path) {
  if (const char* previous = std::getenv(kVariable)) {
    hadPrevious_ = true;
    previous_ = previous;
  }
  setenv(kVariable, path.c_str(), 1);
}

ScopedRegistryFile::~ScopedRegistryFile() {
  if (hadPrevious_) {
    setenv(kVariable, previous_.c_str(), 1);
  } else {
    unsetenv(kVariable);
  }
}

#else

bool ScopedRegistryFile::Supported() { return false; }
ScopedRegistryFile::ScopedRegistryFile(const std::string&) {}
ScopedRegistryFile::~ScopedRegistryFile() = default;

#endif

std::string RegString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}
