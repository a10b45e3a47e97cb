// Writing the agent's own files (the run record, its history, the diagnostic log). A name is never
// followed as a link: new files are created exclusively, and an existing name that is not a
// regular file is refused (kNotAFile) for the caller to set aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/own_file.h"

// Replaces the file `path` with `contents` in one step: a new file beside it (created exclusively,
// so nothing planted at its name is written through) is written, flushed to the disk and renamed
// over `path`, so a reader (or a crash) sees either the old file or the new one, never a part.
// Whatever stood at `path` is replaced, a link itself included. False with `error` set when it
// failed; the old file is then intact.
bool ReplaceFileContents(const std::string& path, const std::string& contents, Message& error);

// An own file opened for appending: created when missing (mode 0640 on Linux), never through a
// link, and only when it is a regular file. Every write lands at the end, also beside another
// writer.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  OwnFileStatus Open(const std::string& path, Message& error);
  bool IsOpen() const { return handle_ != -1; }
  // Writes all of `size` bytes; false with `error` when the system refused some.
  bool Write(const char* data, size_t size, Message& error);
  // Flushes what was written to the disk.
  bool Flush(Message& error);
  // The file's size now, or 0 when it cannot be told.
  uint64_t Size() const;
  // False when the file is not empty and its last byte is not a line feed.
  bool EndsWithLineFeed() const;
  void Close();

 private:
  intptr_t handle_ = -1;
};

// Appends `line` (which ends with a line feed) to the own file `path`, created when missing, with
// one write flushed to the disk. A file whose last line was cut short (no line feed at its end)
// first gets a line feed, so the cut line stays apart and `line` is whole.
OwnFileStatus AppendLineToFile(const std::string& path, const std::string& line, Message& error);
