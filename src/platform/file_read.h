// Reading the outside files the agent relies on: whole, bounded, judged on the opened file, and
// read through the handle that was judged, so that a link or file swapped meanwhile changes
// nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "lang/message.h"
#include "platform/file_trust.h"

// Whether `reason` is the one given for a file that does not exist ("missing").
bool IsMissingFileReason(const Message& reason);

// "file not read, <reason>: <path>" in the diagnostic log (the reason in English).
void LogUnreadFile(const std::string& path, const Message& reason);

// Bounds of the outside files the agent reads whole: far above any real file, low enough that a
// huge file cannot exhaust the agent's memory.
inline constexpr size_t kIniFileLimit = size_t{1} << 20;  // agree.ini, netcfg.ini, quillmark.ini
inline constexpr size_t kRegistryFileLimit = size_t{16} << 20;  // the .reg stand-in (Linux)
inline constexpr size_t kRegistryValueLimit = size_t{1} << 20;  // one registry value's data
inline constexpr size_t kCaBundleLimit = size_t{16} << 20;      // CA_BUNDLE

// Replaces `contents` with the whole file `path`. False, with `contents` unspecified, when the
// file cannot be opened, is not a regular file, holds more than `limit` bytes, fails `trust` or
// cannot be read. The reason ("missing", "not a regular file", "larger than N bytes", the
// system's, or why the file fails `trust`) goes to `reason` when given; otherwise every reason but
// "missing" is logged with LogUnreadFile (a missing file is often expected).
bool ReadBoundedFile(const std::string& path, size_t limit, std::string& contents,
                     FileTrust trust = FileTrust::kAny, Message* reason = nullptr);

// Reads the file as ReadBoundedFile with FileTrust::kAny does, and judges the same opened file by
// `trust`: `trustProblem` receives why it fails, or is cleared when it passes. For reports that
// name both (`--check`).
bool ReadBoundedFileJudging(const std::string& path, size_t limit, FileTrust trust,
                            std::string& contents, Message& trustProblem, Message* reason);

// Opens and judges the file as ReadBoundedFile does without reading it: true when it is a regular
// file of at most `limit` bytes that passes `trust`; otherwise false with the reason as there.
bool ExamineFile(const std::string& path, size_t limit, FileTrust trust, Message* reason);

// Test seam: `hook` is called with the path each time a file has been opened, before it is judged
// by `trust` and read (a test swaps the file there). An empty function removes it.
void SetFileOpenedHookForTesting(std::function<void(const std::string& path)> hook);
