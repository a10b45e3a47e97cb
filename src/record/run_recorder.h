// Keeps the record of the running collection: filled by the run through the hooks below, written
// to log/last-run.json (and its copy in the agent's state folder) at every milestone, so a
// record exists even after a hard kill, and, when the run ends, added to the history
// log/runs.jsonl. The hooks also write the log lines that tell the run (run_log_lines.h) and, at
// the end, the Event Log's report (run_events.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "record/record_files.h"
#include "record/run_record.h"

// The folder of the record files: "log" beside the executable, with the path separator.
std::string RunRecordDirectory();

// True when `pid` is a running process of the agent other than the caller's own: named
// `executable` (as the record has it), or, for a record without that name, the shipped name.
bool IsAgentProcessRunning(uint32_t pid, const std::string& executable);

class RunRecorder {
 public:
  // The recorder of the agent's run. It stays inactive (every hook does nothing) until Begin.
  static RunRecorder& Instance();
  RunRecorder() = default;

  // Starts the record of this run in `logDirectory` (ending with the path separator; empty keeps
  // it in memory only), with a copy in `stateDirectory` (empty: none). `executable` is this
  // process's name in the process list. The latest record before this one goes to the history as
  // unfinished when its run never ended (killed, power loss), whatever the process id now; a
  // damaged one is set aside. Logs the run start.
  void Begin(const std::string& logDirectory, const std::string& stateDirectory,
             const std::string& version, uint32_t pid, const std::string& executable);

  // A problem with the agent's own files (values in UTF-8): kept in the record, logged (in
  // English), reported on standard error (unless `onStandardError` says it is there already) and
  // to the Event Log, both in the language for people.
  void FileProblem(const Message& problem, bool onStandardError = false);

  void TaxpayersFound(int64_t count);
  // The run found no taxpayer to collect, for `reason` (values in UTF-8): the run that completes
  // is recorded as kNoTaxpayer.
  void NoTaxpayerFound(const Message& reason);
  // Texts of the run are in the ANSI code page; the record keeps them in UTF-8.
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
  // The tasks pause while `process` (ANSI code page) runs; every later look at it calls
  // StillPaused, which keeps the record's duration going; PauseEnded logs how long it lasted.
  void PauseBegan(const std::string& process);
  void StillPaused();
  void PauseEnded();
  void RunLog(RunLogState state);
  // Ends the record, once: written, added to the history (trimmed), logged and reported to the
  // event log. Later hooks and calls change nothing. Safe from any thread. `reason`'s values are
  // UTF-8.
  void Finish(RunState state, const Message& reason = Message());

  RunRecord Snapshot() const;

 private:
  TaxpayerRecord* Current();
  // Moves the record left by the run before this one into the history when that run never
  // ended, and sets damaged record files aside.
  void CarryOverPreviousRecord();
  // Writes the record's files; between milestones at most once a second.
  void Write(bool milestone);
  void WriteFiles();
  // Adds `record` to the history, noting what went wrong.
  void AddToHistoryFile(const RunRecord& record);
  void NoteFileProblem(const Message& problem, bool onStandardError);

  // The worker thread fills the record while the shell's thread may finish it on an exit signal;
  // this is the one lock of the agent (the worker itself keeps none, see CollectWorker).
  mutable std::mutex mutex_;
  bool active_ = false;
  bool finished_ = false;
  std::string directory_;
  std::string stateDirectory_;
  RunRecord record_;
  std::chrono::steady_clock::time_point startedAt_;
  std::chrono::steady_clock::time_point lastWrite_;
  std::chrono::steady_clock::time_point pausedAt_;
  bool recordFailureNoted_ = false;
  bool copyFailureLogged_ = false;
  bool logProblemNoted_ = false;
  Message noTaxpayerReason_;
};

// A start that found another agent running: one line in the log, one entry in the history (not
// last-run.json, which belongs to the running agent) and an event. `logDirectory` and
// `stateDirectory` as for Begin.
void RecordAnotherAgentRunning(const std::string& logDirectory, const std::string& stateDirectory,
                               const std::string& version, uint32_t pid);
