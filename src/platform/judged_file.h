// What each system provides for the shared file reading of platform/file_read.cpp
// (posix/file_read.cpp, win32/file_read.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "lang/message.h"
#include "platform/file_trust.h"

// A file opened for reading; each system defines what it holds.
struct JudgedFile;

// Opens `path` for reading without acting on what it names, and judges what was opened: a regular
// file no larger than `limit`. Only such a file is opened for its data, so no terminal becomes the
// agent's controlling terminal and no device or pipe blocks the agent or acts on being opened.
// nullptr, with `reason` set, when it is not a file to read.
JudgedFile* OpenJudgedFile(const std::string& path, size_t limit, Message& reason);

// Why the opened file fails `trust`, or empty when it passes.
Message JudgedFileTrustProblem(JudgedFile* file, FileTrust trust);

// Reads up to `size` bytes into `buffer`: the number read, 0 at the end, -1 on a failure.
long long ReadJudgedFile(JudgedFile* file, char* buffer, size_t size);

void CloseJudgedFile(JudgedFile* file);

// "larger than N bytes"
Message TooLargeReason(size_t limit);
