#include "record/run_events.h"

#include <vector>

#include "diag/aprintf.h"
#include "lang/language.h"
#include "platform/event_log.h"
#include "record/run_text.h"

namespace {

// Texts are UTF-8; the platform cuts each insertion string to kMaxEventInsertionChars.
void Report(uint32_t id, EventType type, const std::vector<std::string>& insertions) {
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
  if (omitted > 0) {
    summary += Message(TextId::kMoreLines, omitted).In(PeoplesLanguage()) + "\r\n";
  }
  return summary;
}

}  // namespace

// The Event Viewer shows the message in its own language; the values inside it are in the
// agent's, as everything else it says to people.
void ReportRunEvent(const RunRecord& record) {
  const Language language = PeoplesLanguage();
  const std::string details = RunDetailsText(record).In(language);
  const std::string reason = ReasonOf(record).In(language);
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
      Report(kEventNoTaxpayer, EventType::kWarning, {reason, details});
      break;
    case RunState::kCouldNotStart:
      Report(kEventStartFailed, EventType::kError, {reason});
      break;
    case RunState::kStopped:
      Report(kEventRunStopped, EventType::kWarning, {reason, details});
      break;
    case RunState::kRunning:
    case RunState::kAnotherAgentRunning:
    case RunState::kUnfinished:
      break;
  }
}

void ReportAnotherAgentEvent(const std::string& other) {
  Report(kEventAnotherAgent, EventType::kInformation,
         {other == "unknown" ? Message(TextId::kUnknownProcess).In(PeoplesLanguage()) : other});
}

void ReportOwnFileProblemEvent(const std::string& problem) {
  Report(kEventOwnFileProblem, EventType::kWarning, {problem});
}
