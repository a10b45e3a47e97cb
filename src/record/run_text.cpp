#include "record/run_text.h"

namespace {

std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "4 tasks done, 1 failed, 2 uploads refused, 1234 bytes uploaded (1 compressed)" of a taxpayer
// (TaxpayerRecord) or a whole run (RunTotals), which name their counts alike.
template <typename Counts>
std::string TaskCounts(const Counts& t) {
  std::string text = Count(t.tasksDone, "task done", "tasks done") + ", " +
                     std::to_string(t.tasksFailed) + " failed";
  if (t.uploadsRefused > 0)
    text += ", " + Count(t.uploadsRefused, "upload refused", "uploads refused");
  text += ", " + std::to_string(t.bytesUploaded) + " bytes uploaded";
  if (t.uploadsCompressed > 0) text += " (" + std::to_string(t.uploadsCompressed) + " compressed)";
  return text;
}

std::string OutcomeText(const TaxpayerRecord& t) {
  switch (t.outcome) {
    case TaxpayerOutcome::kCollected:
      return "collected, " + TaskCounts(t);
    case TaxpayerOutcome::kTasksFailed:
      return "tasks failed, " + TaskCounts(t);
    case TaxpayerOutcome::kConfigFailed:
      return "configuration query failed";
    case TaxpayerOutcome::kNotAuthorised:
      return "not authorised (authData \"" + OneLine(t.authData) + "\")";
    case TaxpayerOutcome::kFetchFailed:
      return "fetch decision failed";
    case TaxpayerOutcome::kTaxpayerLimit:
      return "over the configured number of taxpayers, the run ended here";
    case TaxpayerOutcome::kMemoryInsufficient:
      return "the machine has less memory than configured, the run ended here";
    case TaxpayerOutcome::kInProgress:
      break;
  }
  return "not finished, " + TaskCounts(t);
}

const char* RunLogText(RunLogState state) {
  switch (state) {
    case RunLogState::kNotNeeded:
      return "no run log needed";
    case RunLogState::kSent:
      return "run log sent";
    case RunLogState::kNotSent:
      return "run log NOT sent";
    case RunLogState::kPending:
      break;
  }
  return "run log not sent yet";
}

}  // namespace

std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return line;
}

std::string RunVerdictText(const RunRecord& record) {
  switch (record.state) {
    case RunState::kRunning:
      return "running";
    case RunState::kCompleted:
      return record.failures == 0
                 ? "completed without a failure"
                 : "completed with " + Count(record.failures, "failure", "failures");
    case RunState::kNoTaxpayer:
      return "found no taxpayer, nothing was collected: " + OneLine(record.reason);
    case RunState::kCouldNotStart:
      return "could not start: " + OneLine(record.reason);
    case RunState::kStopped:
      return "stopped by " + OneLine(record.reason) + " before it completed";
    case RunState::kAnotherAgentRunning:
      return "did not run: another agent was running (process " + OneLine(record.reason) + ")";
    case RunState::kUnfinished:
      break;
  }
  return "ended without finishing (process " + std::to_string(record.pid) +
         " is gone: killed, or the machine went down)";
}

std::string DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return std::to_string(seconds) + " s";
  const int64_t minutes = seconds / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  const int64_t hours = minutes / 60;
  if (hours < 48) {
    return std::to_string(hours) + " h" +
           (minutes % 60 == 0 ? std::string() : " " + std::to_string(minutes % 60) + " min");
  }
  return std::to_string(hours / 24) + " d" +
         (hours % 24 == 0 ? std::string() : " " + std::to_string(hours % 24) + " h");
}

std::string WhenText(const RunRecord& record, int64_t now) {
  const bool ended = !record.ended.empty();
  const std::string& time = ended ? record.ended : record.started;
  std::string text = (ended ? "ended " : "started ") + time;
  int64_t at = 0;
  if (!ParseUtcText(time, at)) return text;
  if (at > now + 60) return text + ", in the future (this machine's clock was set back)";
  return text + ", " + DurationText(now - at) + " ago";
}

std::string RunDetailsText(const RunRecord& record) {
  std::string text = Count(static_cast<int64_t>(record.taxpayers.size()), "taxpayer", "taxpayers");
  if (record.taxpayersFound > static_cast<int64_t>(record.taxpayers.size())) {
    text += " of " + std::to_string(record.taxpayersFound) + " found";
  }
  text += ", " + TaskCounts(TotalsOf(record));
  text += std::string(", ") + RunLogText(record.runLog);
  text += ", " + std::to_string(record.durationSeconds) + " s";
  return text;
}

bool HasRunDetails(const RunRecord& record) {
  return record.state != RunState::kCouldNotStart && record.state != RunState::kAnotherAgentRunning;
}

std::string TaxpayerText(const TaxpayerRecord& taxpayer) {
  return OneLine(taxpayer.taxNo) + " machine " + std::to_string(taxpayer.machineNo) + ": " +
         OutcomeText(taxpayer);
}
