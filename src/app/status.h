// `quillmark --status`: what the last run did and when, read from its record (log/last-run.json,
// or its copy in the agent's state folder when that is newer) and the history
// (log/runs.jsonl). Read-only: it writes nothing and does not take the single-instance guard, so
// it works while an agent runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lang/message.h"

// Exit statuses of --status.
inline constexpr int kStatusCompleted = 0;  // the last run completed without a failure
inline constexpr int kStatusFailed = 1;     // it failed, found no taxpayer, could not start, was
                                            // stopped or killed, its record is damaged,
                                            // unreadable or could not be written, or (--max-age)
                                            // no run completed within the age given
inline constexpr int kStatusNoRun = 3;      // no run is recorded

struct StatusOptions {
  bool json = false;
  bool brief = false;         // the verdict line only, with the run's counts (one journal line)
  size_t history = 0;         // how many of the latest runs of the history to show
  int64_t maxAgeSeconds = 0;  // --max-age: a run must have completed within this time (0: any)
};

// "--status [--json | --brief] [--history N] [--max-age AGE]" in any order after "--status". False
// when `arguments` is no status command; true with `error` set when it is one with bad options.
bool ParseStatusCommand(const std::vector<std::string>& arguments, StatusOptions& options,
                        Message& error);

// "90", "90s", "45m", "45min", "2h", "1d": seconds, from 1 s to 400 days; false otherwise.
bool ParseAge(const std::string& text, int64_t& seconds);

// Where --status reads: the record folder and the agent's state folder (empty: no copy), each
// ending with the path separator.
struct StatusFiles {
  std::string recordDirectory;
  std::string stateDirectory;
};

// The report in `output` and the exit status, at `now` (seconds since 1970, UTC): for people in
// `language` as the console takes it, or JSON (UTF-8, in English).
int RunStatusCommand(const StatusOptions& options, const StatusFiles& files, int64_t now,
                     Language language, std::string& output);
