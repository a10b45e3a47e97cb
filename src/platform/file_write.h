// Writing the agent's own files (the run record, its history).
#pragma once

#include <string>

// Replaces the file `path` with `contents` in one step: a new file beside it is written, flushed
// to the disk and renamed over the old one, so a reader (or a crash) sees either the old file or
// the new one, never a part. False with `error` set when it failed; the old file is then intact.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& error);

// Appends `text` to the file `path` (created when missing) with one write, flushed to the disk.
// False with `error` set when it failed.
bool AppendToFile(const std::string& path, const std::string& text, std::string& error);
