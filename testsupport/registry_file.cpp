#include "testsupport/registry_file.h"

#include "testsupport/scoped_env.h"

#ifndef _WIN32

namespace {
constexpr const char kVariable[] = "QUILLMARK_REGISTRY";
}

bool ScopedRegistryFile::Supported() { return true; }

ScopedRegistryFile::ScopedRegistryFile(const std::string& path)
    : variable_(std::make_unique<ScopedEnvironmentVariable>(kVariable, &path)) {}

ScopedRegistryFile::~ScopedRegistryFile() = default;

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
