#include "record/run_events.h"

#include <vector>

#include "codec/text.h"
#include "diag/aprintf.h"
#include "platform/event_log.h"
#include "record/run_text.h"

namespace {

// Texts are UTF-8 here and in the ANSI code page for the Event Log; the platform cuts each
// insertion string to kMaxEventInsertionChars.
void Report(uint32_t id, EventType type, const std::vector<std::string>& utf8Insertions) {
  std::vector<std::string> insertions;
  for (const std::string& text : utf8Insertions) insertions.push_back(Utf8ToAnsi(text));
  std::string error;
  if (!ReportToEventLog(id, type, insertions, &error)) {
    aprintf1("event %u not reported to the event log: %s", static_cast<unsigned>(id),
             error.c_str());
    aprintf1("\n");
  }
}

// The summary lines of the run, one per line as the Event Viewer shows them.
std::string SummaryText(const RunRecord& record) {
  std::string summary;
  int64_t omitted = 0;
  for (const TaxpayerRecord& t : record.taxpayers) {
    for (const std::string& line : t.summaryLines) summary += line + "\r\n";
    omitted += t.summaryLinesOmitted;
  }
  if (omitted > 0) summary += "(" + std::to_string(omitted) + " more lines)\r\n";
  return summary;
}

}  // namespace

void ReportRunEvent(const RunRecord& record) {
  const std::string details = RunDetailsText(record);
  switch (record.state) {
    case RunState::kCompleted:
      if (record.failures == 0) {
        Report(kEventRunCompleted, EventType::kInformation, {details});
      } else {
        Report(kEventRunWithFailures, EventType::kWarning,
               {std::to_string(record.failures), details, SummaryText(record)});
      }
      break;
    case RunState::kNoTaxpayer:
      Report(kEventNoTaxpayer, EventType::kWarning, {record.reason, details});
      break;
    case RunState::kCouldNotStart:
      Report(kEventStartFailed, EventType::kError, {record.reason});
      break;
    case RunState::kStopped:
      Report(kEventRunStopped, EventType::kWarning, {record.reason, details});
      break;
    case RunState::kRunning:
    case RunState::kAnotherAgentRunning:
    case RunState::kUnfinished:
      break;
  }
}

void ReportAnotherAgentEvent(const std::string& other) {
  Report(kEventAnotherAgent, EventType::kInformation, {other});
}

void ReportOwnFileProblemEvent(const std::string& problem) {
  Report(kEventOwnFileProblem, EventType::kWarning, {problem});
}
