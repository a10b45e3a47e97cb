// Owners and kinds of files for tests of what the agent trusts. Linux only: elsewhere Supported()
// is false and the rest does nothing.
#pragma once

#include <string>

namespace file_owner {

bool Supported();
// True when the test runs as root, which alone can give a file away.
bool RunningAsRoot();
// Gives `path` to another account (uid 65534, "nobody"), keeping its group.
bool GiveToAnotherAccount(const std::string& path);
// Replaces `path` with a FIFO nobody writes to: a blocking open of it would never return.
bool ReplaceWithPipe(const std::string& path);

}  // namespace file_owner
