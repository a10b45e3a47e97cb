// What the two implementations of platform/files.h share (posix/files.cpp, win32/files.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Fills `contents` with what `readChunk` gives (bytes read into the buffer, 0 at the end, -1 on a
// failure), reading one byte past `limit` rather than trusting the size, which may grow meanwhile.
// Empty when the whole file was read, else the reason it was not.
std::string ReadUpToLimit(const std::function<long long(char*, size_t)>& readChunk, size_t limit,
                          std::string& contents);

// Ends a refused read or examination: `why` goes to `reason` when given, else to the log unless
// the file is missing. Always false.
bool RefuseFile(const std::string& path, const std::string& why, std::string* reason);
