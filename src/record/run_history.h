// The bounded history of runs, log/runs.jsonl: one run record per line, oldest first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "record/run_record.h"

// The history keeps the newest runs within both bounds.
inline constexpr size_t kHistoryRuns = 100;
inline constexpr size_t kHistoryBytes = size_t{8} << 20;
// Files the readers accept: far above what the writers leave.
inline constexpr size_t kLastRunFileLimit = size_t{4} << 20;
inline constexpr size_t kHistoryFileLimit = size_t{16} << 20;

enum class RunRecordFileState { kRead, kMissing, kUnreadable, kDamaged };

// Reads and parses the run record file `path` (last-run.json) into `record`. A file that exists
// but cannot be read is logged ("file not read, ..."); a damaged one has the parser's `error`.
RunRecordFileState ReadRunRecordFile(const std::string& path, RunRecord& record,
                                     std::string& error);

// Appends the run as one line; false with `error` when it could not be written.
bool AppendRunToHistory(const std::string& path, const RunRecord& record, std::string& error);

// Cuts the history to the newest `maxRuns` runs within `maxBytes`. The shortened history is
// written beside it and renamed over it, so a crash leaves the old file or the new one, never
// none. True when nothing had to be done or the cut worked.
bool TrimRunHistory(const std::string& path, size_t maxRuns, size_t maxBytes, std::string& error);

struct RunHistory {
  std::vector<RunRecord> runs;  // oldest first
  size_t damagedLines = 0;      // lines that are not run records (skipped)
};

// False with `error` when the file exists but cannot be read; a missing file is an empty
// history.
bool ReadRunHistory(const std::string& path, RunHistory& history, std::string& error);
