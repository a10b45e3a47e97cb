// Points the registry layer at a `.reg` file the test wrote (the Linux stand-in for
// HKEY_LOCAL_MACHINE) for the life of the object, then restores the previous setting.
#pragma once

#include <memory>
#include <string>

class ScopedEnvironmentVariable;

class ScopedRegistryFile {
 public:
  explicit ScopedRegistryFile(const std::string& path);
  ~ScopedRegistryFile();
  ScopedRegistryFile(const ScopedRegistryFile&) = delete;
  ScopedRegistryFile& operator=(const ScopedRegistryFile&) = delete;

  // False where the registry is the real one (Windows); tests that need a fixture skip there.
  static bool Supported();

 private:
  std::unique_ptr<ScopedEnvironmentVariable> variable_;  // none on Windows
};

// `text` as a quoted string value of a `.reg` file (backslashes and quotes escaped).
std::string RegString(const std::string& text);
