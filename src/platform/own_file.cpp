#include "platform/own_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/text.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace {

constexpr char kSetAsideMark[] = ".damaged-";
constexpr int kMaxCopiesOfOneStamp = 99;

struct Split {
  std::string folder;  // with its separator, or empty
  std::string name;
};

Split SplitPath(const std::string& path) {
  const size_t cut = path.find_last_of(kPathSeparator);
  if (cut == std::string::npos) return {std::string(), path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// The names in `folder` that begin with `prefix`, sorted.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> names;
  if (!ListDirectory(folder.empty() ? std::string(".") : folder, entries)) return names;
  for (const DirectoryEntry& entry : entries) {
    if (entry.name.compare(0, prefix.size(), prefix) == 0) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "<stamp>", then "<stamp>-02" ... "<stamp>-99": names that sort as they were made, and never
// one that was taken before in that second (a pruned name is not used again).
std::string NextCopyName(const Split& file, const std::string& utcStamp) {
  const std::string base = file.name + kSetAsideMark + utcStamp;
  const std::vector<std::string> taken = NamesStartingWith(file.folder, base);
  if (taken.empty()) return base;
  int next = 2;
  for (const std::string& name : taken) {
    if (name.size() == base.size() + 3 && name[base.size()] == '-') {
      next = std::max(next, std::atoi(name.c_str() + base.size() + 1) + 1);
    }
  }
  if (next > kMaxCopiesOfOneStamp) return std::string();
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "-%02d", next);
  return base + suffix;
}

}  // namespace

std::string OwnFileShownPath(const std::string& path) {
  const Split file = SplitPath(path);
  if (file.folder.empty()) return AnsiToUtf8(path);
  std::string folder = RealFilePath(file.folder);
  if (folder.empty() || folder.back() != kPathSeparator) folder += kPathSeparator;
  return AnsiToUtf8(folder + file.name);
}

bool SetOwnFileAside(const std::string& path, const std::string& utcStamp, std::string& movedTo,
                     Message& error) {
  const Split file = SplitPath(path);
  const std::string name = NextCopyName(file, utcStamp);
  if (name.empty()) {
    error = Message(TextId::kOwnFileTooManyCopies, utcStamp);
    return false;
  }
  if (!MoveOwnFile(path, file.folder + name, error)) return false;
  movedTo = file.folder + name;
  // The names sort as their stamps do: the oldest copies beyond kKeptSetAsideCopies go.
  const std::vector<std::string> copies = NamesStartingWith(file.folder, file.name + kSetAsideMark);
  for (size_t i = 0; i + kKeptSetAsideCopies < copies.size(); ++i) {
    RemoveOwnFile(file.folder + copies[i]);
  }
  return true;
}
