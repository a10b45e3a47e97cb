#include "testsupport/file_owner.h"

#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
constexpr const char* kNoProxyVariables[] = {"no_proxy", "NO_PROXY"};

}  // namespace

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

namespace file_owner {

bool Supported() { return true; }
bool RunningAsRoot() { return geteuid() == 0; }
bool GiveToAnotherAccount(const std::string& path) {
  return chown(path.c_str(), 65534, static_cast<gid_t>(-1)) == 0;
}
bool ReplaceWithPipe(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  return mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace file_owner

namespace {

void Set(const std::string& name, const std::string* value) {
  if (value == nullptr) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value->c_str(), 1);
  }
}

}  // namespace

#else

namespace file_owner {

bool Supported() { return false; }
bool RunningAsRoot() { return false; }
bool GiveToAnotherAccount(const std::string&) { return false; }
bool ReplaceWithPipe(const std::string&) { return false; }

}  // namespace file_owner

namespace {
void Set(const std::string&, const std::string*) {}
}  // namespace

#endif

ScopedProxyEnvironment::ScopedProxyEnvironment(const std::string& proxy) {
  auto save = [this](const char* name) {
    const char* value = std::getenv(name);
    saved_.push_back({name, {value != nullptr, value != nullptr ? value : ""}});
  };
  for (const char* name : kProxyVariables) {
    save(name);
    Set(name, &proxy);
  }
  for (const char* name : kNoProxyVariables) {
    save(name);
    Set(name, nullptr);
  }
}

ScopedProxyEnvironment::~ScopedProxyEnvironment() {
  for (const auto& [name, value] : saved_) Set(name, value.first ? &value.second : nullptr);
}

std::vector<std::string> ScopedProxyEnvironment::Entries(const std::string& proxy) {
  std::vector<std::string> entries;
  for (const char* name : kProxyVariables) entries.push_back(std::string(name) + "=" + proxy);
  return entries;
}
