// Owners and kinds of files, and proxy variables, for tests of what the agent trusts. Linux only:
// elsewhere Supported() is false and the rest does nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace file_owner {

bool Supported();
// True when the test runs as root, which alone can give a file away.
bool RunningAsRoot();
// Gives `path` to another account (uid 65534, "nobody"), keeping its group.
bool GiveToAnotherAccount(const std::string& path);
// Replaces `path` with a FIFO nobody writes to: a blocking open of it would never return.
bool ReplaceWithPipe(const std::string& path);

}  // namespace file_owner

// Points the proxy variables of the environment (http_proxy, HTTPS_PROXY, ALL_PROXY, ... in both
// cases) at `proxy` and clears no_proxy for the life of the object, then restores them.
class ScopedProxyEnvironment {
 public:
  explicit ScopedProxyEnvironment(const std::string& proxy);
  ~ScopedProxyEnvironment();
  ScopedProxyEnvironment(const ScopedProxyEnvironment&) = delete;
  ScopedProxyEnvironment& operator=(const ScopedProxyEnvironment&) = delete;

  // The same variables as "NAME=value" entries, for a child's environment.
  static std::vector<std::string> Entries(const std::string& proxy);

 private:
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};
