// Listing a folder.
#pragma once

#include <string>
#include <vector>

struct DirectoryEntry {
  std::string name;  // plain name, ANSI code page; "." and ".." included as the system lists them
  bool isDirectory = false;
};

// Replaces `entries` with the entries of `directory` in listing order. False, with `entries`
// unchanged, when it cannot be listed.
bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries);
