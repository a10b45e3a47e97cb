// The files of the run record: log/last-run.json, and its copy in the agent's state folder
// (platform/instance.h), which outlives a log folder that is full or read-only. The newest of the
// two tells the last run.
#pragma once

#include <cstddef>
#include <string>

#include "record/run_record.h"

// File names in the log folder (and, for the record, in the agent's state folder).
inline constexpr char kLastRunFileName[] = "last-run.json";
inline constexpr char kHistoryFileName[] = "runs.jsonl";
// A record file the readers accept: far above what the writers leave (see the caps of
// run_record.h).
inline constexpr size_t kLastRunFileLimit = size_t{4} << 20;

enum class RecordFileState {
  kMissing,
  kRead,
  kUnreadable,   // the system refused to read it (no access, I/O error)
  kDamaged,      // not a record: not JSON, not UTF-8, too large, a link or no regular file
  kNewerFormat,  // a record this version cannot read, written by a newer one
};

struct RecordFile {
  RecordFileState state = RecordFileState::kMissing;
  std::string path;  // ANSI code page, as the agent names it
  Message problem;   // what is wrong with it, unless kRead or kMissing
  RunRecord record;  // kRead
};

// Reads the record file `path`, never through a link.
RecordFile ReadRecordFile(const std::string& path);

// The record folder's name in a record ("recordFolder"): its real path in UTF-8.
std::string RecordFolderName(const std::string& recordDirectory);

// What the record files say of the last run of the record folder `recordDirectory`. The copy in
// `stateDirectory` (empty: none) counts only when it is of that record folder and newer than the
// main record, or the main record cannot be read.
struct LatestRecord {
  RecordFile main;
  RecordFile copy;
  bool fromCopy = false;  // `record` is the copy's
  bool known = false;     // `record` holds a record
  RunRecord record;
};
LatestRecord ReadLatestRecord(const std::string& recordDirectory,
                              const std::string& stateDirectory);

// Moves a damaged own file aside ("<path>.damaged-<UTC stamp>", the newest kept); false with
// `error` when that failed.
bool SetDamagedFileAside(const std::string& path, std::string& movedTo, Message& error);
