// Keeps the record of the running collection: filled by the run through the hooks below, written
// to log/last-run.json at every milestone (so a record exists even after a hard kill) and, when
// the run ends, added to the history log/runs.jsonl. The hooks also write the log lines that tell
// the run (start, each taxpayer, each upload, the run log, the end).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "record/run_record.h"

// File names in the log folder.
inline constexpr char kLastRunFileName[] = "last-run.json";
inline constexpr char kHistoryFileName[] = "runs.jsonl";

// The folder of the record files: "log" beside the executable, with the path separator.
std::string RunRecordDirectory();

// True when `pid` is a running process of the agent's executable.
bool IsAgentProcessRunning(uint32_t pid);

class RunRecorder {
 public:
  // The recorder of the agent's run. It stays inactive (every hook does nothing) until Begin.
  static RunRecorder& Instance();
  RunRecorder() = default;

  // Starts the record of this run in `logDirectory` (ending with the path separator; empty keeps
  // it in memory only). A record left "running" by a process that is gone goes to the history as
  // unfinished first. Logs the run start.
  void Begin(const std::string& logDirectory, const std::string& version, uint32_t pid);

  void TaxpayersFound(int64_t count);
  void TaxpayerStarted(const std::string& taxNo, int32_t machineNo);
  void ConfigReceived(const std::string& authData);
  void FetchDecision(bool received);
  // One upload of a task's answer: the packet's bytes and whether it was compressed.
  void Upload(const std::string& ruleId, size_t bytes, bool compressed, bool accepted);
  void LocalRequestFailed();
  // A line of the run summary (ANSI code page), for the current taxpayer.
  void SummaryLine(const std::string& line);
  // The current taxpayer is done. kCollected becomes kTasksFailed when a task failed or an upload
  // was refused.
  void TaxpayerEnded(TaxpayerOutcome outcome);
  void RunLog(RunLogState state);
  // Ends the record, once: written, added to the history (trimmed), logged and reported to the
  // event log. Later hooks and calls change nothing. Safe from any thread.
  void Finish(RunState state, const std::string& reason = std::string());

  RunRecord Snapshot() const;

 private:
  TaxpayerRecord* Current();
  // Writes last-run.json; between milestones at most once a second.
  void Write(bool milestone);
  void Log(const std::string& utf8Line);

  // The worker thread fills the record while the shell's thread may finish it on an exit signal;
  // this is the one lock of the agent (the worker itself keeps none, see CollectWorker).
  mutable std::mutex mutex_;
  bool active_ = false;
  bool finished_ = false;
  std::string directory_;
  RunRecord record_;
  std::chrono::steady_clock::time_point startedAt_;
  std::chrono::steady_clock::time_point lastWrite_;
  bool writeFailureLogged_ = false;
};

// A start that found another agent running: one line in the log, one entry in the history (not
// last-run.json, which belongs to the running agent) and an event. `logDirectory` as for Begin.
void RecordAnotherAgentRunning(const std::string& logDirectory, const std::string& version,
                               uint32_t pid);
