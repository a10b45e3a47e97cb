// What one run of the agent did, as support needs it: how it ended and, per taxpayer, what the
// cloud decided, what was uploaded and which failures were reported. Never a key and never invoice
// content: task requests and answers are not part of it, only their counts and sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lang/message.h"

// How a run ended, as written in the record ("state").
enum class RunState {
  kRunning,              // written at the start and at milestones; still so after a hard kill
  kCompleted,            // the run went through its taxpayers (failures may have been reported)
  kNoTaxpayer,           // the run found no taxpayer to collect; `reason` says why
  kCouldNotStart,        // e.g. settings missing or malformed; `reason` says why
  kStopped,              // SIGINT/SIGTERM or the tray's Exit before the run completed
  kAnotherAgentRunning,  // this start found another agent and ended at once (history only)
  kUnfinished,           // recorded as running, but its process is gone (killed, power loss)
};

enum class TaxpayerOutcome {
  kInProgress,
  kCollected,           // every task handed out was uploaded
  kTasksFailed,         // some tasks failed at the local client or were refused by the cloud
  kConfigFailed,        // the configuration query failed twice
  kNotAuthorised,       // authData was not "1"
  kFetchFailed,         // the fetch decision failed twice
  kTaxpayerLimit,       // taxCount reached: the run ended here
  kMemoryInsufficient,  // the machine has less memory than configured: the run ended here
};

enum class RunLogState {
  kPending,    // the run has not come that far
  kNotNeeded,  // nothing failed, so nothing is sent
  kSent,       // the log service accepted the run summary
  kNotSent,    // both attempts failed: the summary did not reach the cloud
};

struct TaxpayerRecord {
  std::string taxNo;
  int32_t machineNo = 0;
  TaxpayerOutcome outcome = TaxpayerOutcome::kInProgress;
  bool configReceived = false;
  bool authorised = false;  // meaningful once configReceived
  std::string authData;     // as the cloud sent it, when configReceived
  bool fetchDecisionAsked = false;
  bool fetchDecisionReceived = false;
  int64_t tasksDone = 0;       // answers uploaded and accepted
  int64_t tasksFailed = 0;     // local-client requests that failed
  int64_t uploadsRefused = 0;  // upload attempts the cloud refused or that failed (retried)
  int64_t bytesUploaded = 0;   // packet bytes of the accepted uploads
  int64_t uploadsCompressed = 0;
  // The run summary lines of this taxpayer (UTF-8, each cut to kMaxRecordTextBytes), the first
  // kMaxSummaryLines of them and no more than kMaxRunSummaryLines in the whole run; the rest are
  // only counted.
  std::vector<std::string> summaryLines;
  int64_t summaryLinesOmitted = 0;
};

// Bounds of what the record keeps, so that a run with many long failure texts still gives a small
// record every reader takes.
inline constexpr size_t kMaxSummaryLines = 20;       // per taxpayer
inline constexpr size_t kMaxRunSummaryLines = 100;   // per run
inline constexpr size_t kMaxRecordTextBytes = 1024;  // a summary line, a reason, a cloud text
inline constexpr size_t kMaxFileProblems = 10;

// `utf8` when it has at most kMaxRecordTextBytes bytes; else its beginning up to a character
// boundary, followed by "…", within that bound.
std::string CapRecordText(const std::string& utf8);
// True when `text` is well-formed UTF-8 (what every text of a record must be).
bool IsUtf8(const std::string& text);

struct RunRecord {
  std::string version;
  uint32_t pid = 0;
  std::string executable;    // the agent's file name: tells its process from another of that id
  std::string recordFolder;  // where the record's main copy is (real path, UTF-8): a copy kept in
                             // the agent's state folder (platform/instance.h) says whose it is
  int64_t revision = 0;      // counts the writes of the record: the later of two copies of a run
  std::string started;       // UTC, ISO 8601 ("2026-12-16T09:30:00Z")
  std::string ended;         // empty while running
  int64_t durationSeconds = 0;
  RunState state = RunState::kRunning;
  std::string reason;     // could not start: why; stopped: the signal or command; another agent:
                          // that agent's process id (English, UTF-8)
  Message reasonMessage;  // the same reason for people in any language; empty when the reason is
                          // a value alone, or the record is of a version before messages
  int64_t taxpayersFound = -1;  // -1 until the taxpayer list was read
  std::vector<TaxpayerRecord> taxpayers;
  int64_t failures = 0;  // run summary lines, i.e. what the run log reports
  RunLogState runLog = RunLogState::kPending;
  // While the tasks pause for a process the cloud named: its name and since when (UTC).
  std::string waitingFor;
  std::string waitingSince;
  // What went wrong with the agent's own files during the run (the log could not be opened, the
  // record not written, a damaged file set aside), the first kMaxFileProblems.
  std::vector<std::string> fileProblems;
  // The same problems for people in any language, one for each of fileProblems; empty in the
  // record of a version before messages.
  std::vector<Message> fileProblemMessages;
};

// Totals over the taxpayers.
struct RunTotals {
  int64_t tasksDone = 0;
  int64_t tasksFailed = 0;
  int64_t uploadsRefused = 0;
  int64_t bytesUploaded = 0;
  int64_t uploadsCompressed = 0;
};
RunTotals TotalsOf(const RunRecord& record);

// True for a run that completed and reported no failure.
bool CompletedWithoutFailure(const RunRecord& record);
// True for a record of a run that has ended, however (not running, not "another agent").
bool IsEndedRun(const RunRecord& record);

// The names written to the record and shown by --status.
const char* RunStateName(RunState state);
const char* TaxpayerOutcomeName(TaxpayerOutcome outcome);
const char* RunLogStateName(RunLogState state);
bool RunStateFromName(const std::string& name, RunState& state);
bool TaxpayerOutcomeFromName(const std::string& name, TaxpayerOutcome& outcome);
bool RunLogStateFromName(const std::string& name, RunLogState& state);

// Current UTC time as ISO 8601 with seconds, and seconds since 1970 of such a text (false when
// the text is not of that form).
std::string UtcNowText();
int64_t UtcNowSeconds();
std::string UtcText(int64_t secondsSinceEpoch);
bool ParseUtcText(const std::string& text, int64_t& secondsSinceEpoch);
