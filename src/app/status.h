// `quillmark --status`: what the last run did, read from its record (log/last-run.json) and the
// history (log/runs.jsonl). Read-only: it writes nothing and does not take the single-instance
// guard, so it works while an agent runs.
#pragma once

#include <string>
#include <vector>

// Exit statuses of --status.
inline constexpr int kStatusCompleted = 0;  // the last run completed without a failure
inline constexpr int kStatusFailed = 1;     // it failed, could not start, was stopped or killed,
                                            // or its record is damaged or unreadable
inline constexpr int kStatusNoRun = 3;      // no run is recorded

struct StatusOptions {
  bool json = false;
  bool brief = false;  // the verdict line only, with the run's counts (one journal line a run)
  size_t history = 0;  // how many of the latest runs of the history to show
};

// "--status [--json | --brief] [--history N]" in any order after "--status". False when `arguments`
// is no status command; true with `error` set when it is one with bad options.
bool ParseStatusCommand(const std::vector<std::string>& arguments, StatusOptions& options,
                        std::string& error);

// The report in `output` and the exit status, from the record files in `recordDirectory`
// (ending with the path separator).
int RunStatusCommand(const StatusOptions& options, const std::string& recordDirectory,
                     std::string& output);
