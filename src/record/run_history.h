// The bounded history of runs, log/runs.jsonl: one run record per line, oldest first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "record/run_record.h"

// The history keeps the newest runs within both bounds.
inline constexpr size_t kHistoryRuns = 100;
inline constexpr size_t kHistoryBytes = size_t{8} << 20;
// A history file the readers accept: far above what the writers leave.
inline constexpr size_t kHistoryFileLimit = size_t{16} << 20;

// Adds the run as one line to the history `path` and cuts the history to the newest `maxRuns`
// runs within `maxBytes`. Every writer of the history does so holding the lock file
// "<path>.lock", so no line another process adds meanwhile is lost to a cut. A history that cannot
// be used as it stands (a link or no regular file at its name, over kHistoryFileLimit, or with
// lines that are no record) is set aside, kept, and a new one is written with its good lines and
// this run: the run is in the history whatever the old file was. `setAside` tells where an old
// history went (empty when none was set aside). False with `error` when the run could not be
// written.
bool AddRunToHistory(const std::string& path, const RunRecord& record, Message& error,
                     std::string& setAside, size_t maxRuns = kHistoryRuns,
                     size_t maxBytes = kHistoryBytes);

struct RunHistory {
  std::vector<RunRecord> runs;  // oldest first
  size_t damagedLines = 0;      // lines that are not run records (skipped)
};

// Reads the history (never through a link). A missing file is an empty history; false with
// `error` when it exists but cannot be read or is not a history file.
bool ReadRunHistory(const std::string& path, RunHistory& history, Message& error);
