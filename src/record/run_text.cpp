#include "record/run_text.h"

namespace {

Message Count(int64_t n, TextId one, TextId many) { return Message(n == 1 ? one : many, n); }

// "4 tasks done, 1 failed, 2 uploads refused, 1234 bytes uploaded (1 compressed)" of a taxpayer
// (TaxpayerRecord) or a whole run (RunTotals), which name their counts alike.
template <typename Counts>
Message TaskCounts(const Counts& t) {
  Message text(t.tasksDone == 1 ? TextId::kTasksDoneOne : TextId::kTasksDoneMany, t.tasksDone,
               t.tasksFailed);
  if (t.uploadsRefused > 0) {
    text = Message(t.uploadsRefused == 1 ? TextId::kUploadsRefusedOne : TextId::kUploadsRefusedMany,
                   text, t.uploadsRefused);
  }
  text = Message(TextId::kBytesUploaded, text, t.bytesUploaded);
  if (t.uploadsCompressed > 0) {
    text = Message(TextId::kUploadsCompressed, text, t.uploadsCompressed);
  }
  return text;
}

Message OutcomeText(const TaxpayerRecord& t) {
  switch (t.outcome) {
    case TaxpayerOutcome::kCollected:
      return Message(TextId::kOutcomeCollected, TaskCounts(t));
    case TaxpayerOutcome::kTasksFailed:
      return Message(TextId::kOutcomeTasksFailed, TaskCounts(t));
    case TaxpayerOutcome::kConfigFailed:
      return Message(TextId::kOutcomeConfigFailed);
    case TaxpayerOutcome::kNotAuthorised:
      return Message(TextId::kOutcomeNotAuthorised, OneLine(t.authData));
    case TaxpayerOutcome::kFetchFailed:
      return Message(TextId::kOutcomeFetchFailed);
    case TaxpayerOutcome::kTaxpayerLimit:
      return Message(TextId::kOutcomeTaxpayerLimit);
    case TaxpayerOutcome::kMemoryInsufficient:
      return Message(TextId::kOutcomeMemoryInsufficient);
    case TaxpayerOutcome::kInProgress:
      break;
  }
  return Message(TextId::kOutcomeNotFinished, TaskCounts(t));
}

TextId RunLogText(RunLogState state) {
  switch (state) {
    case RunLogState::kNotNeeded:
      return TextId::kRunLogNotNeeded;
    case RunLogState::kSent:
      return TextId::kRunLogSent;
    case RunLogState::kNotSent:
      return TextId::kRunLogNotSent;
    case RunLogState::kPending:
      break;
  }
  return TextId::kRunLogPending;
}

}  // namespace

std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return line;
}

Message ReasonOf(const RunRecord& record) {
  return record.reasonMessage.empty() ? Message::Verbatim(OneLine(record.reason))
                                      : record.reasonMessage;
}

std::vector<Message> FileProblemsOf(const RunRecord& record) {
  if (record.fileProblemMessages.size() == record.fileProblems.size()) {
    return record.fileProblemMessages;
  }
  std::vector<Message> problems;
  for (const std::string& problem : record.fileProblems) {
    problems.push_back(Message::Verbatim(OneLine(problem)));
  }
  return problems;
}

Message RunVerdictText(const RunRecord& record) {
  switch (record.state) {
    case RunState::kRunning:
      return Message(TextId::kVerdictRunning);
    case RunState::kCompleted:
      return record.failures == 0 ? Message(TextId::kVerdictCompleted)
                                  : Count(record.failures, TextId::kVerdictCompletedWithFailure,
                                          TextId::kVerdictCompletedWithFailures);
    case RunState::kNoTaxpayer:
      return Message(TextId::kVerdictNoTaxpayer, ReasonOf(record));
    case RunState::kCouldNotStart:
      return Message(TextId::kVerdictCouldNotStart, ReasonOf(record));
    case RunState::kStopped:
      return Message(TextId::kVerdictStopped, ReasonOf(record));
    case RunState::kAnotherAgentRunning:
      return record.reason == "unknown"
                 ? Message(TextId::kVerdictAnotherAgentUnknown)
                 : Message(TextId::kVerdictAnotherAgent, OneLine(record.reason));
    case RunState::kUnfinished:
      break;
  }
  return Message(TextId::kVerdictUnfinished, record.pid);
}

Message DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return Message(TextId::kSeconds, seconds);
  const int64_t minutes = seconds / 60;
  if (minutes < 60) return Message(TextId::kMinutes, minutes);
  const int64_t hours = minutes / 60;
  if (hours < 48) {
    return minutes % 60 == 0 ? Message(TextId::kHours, hours)
                             : Message(TextId::kHoursMinutes, hours, minutes % 60);
  }
  return hours % 24 == 0 ? Message(TextId::kDays, hours / 24)
                         : Message(TextId::kDaysHours, hours / 24, hours % 24);
}

Message WhenText(const RunRecord& record, int64_t now) {
  const bool ended = !record.ended.empty();
  const std::string& time = ended ? record.ended : record.started;
  const Message text(ended ? TextId::kEndedAt : TextId::kStartedAt, time);
  int64_t at = 0;
  if (!ParseUtcText(time, at)) return text;
  if (at > now + 60) return Message(TextId::kWhenInTheFuture, text);
  return Message(TextId::kWhenAgo, text, DurationText(now - at));
}

Message RunDetailsText(const RunRecord& record) {
  const int64_t taxpayers = static_cast<int64_t>(record.taxpayers.size());
  const Message counted =
      record.taxpayersFound > taxpayers
          ? Message(taxpayers == 1 ? TextId::kTaxpayersOfFoundOne : TextId::kTaxpayersOfFoundMany,
                    taxpayers, record.taxpayersFound)
          : Count(taxpayers, TextId::kTaxpayersOne, TextId::kTaxpayersMany);
  return Message(TextId::kRunDetails, counted, TaskCounts(TotalsOf(record)),
                 Message(RunLogText(record.runLog)), record.durationSeconds);
}

bool HasRunDetails(const RunRecord& record) {
  return record.state != RunState::kCouldNotStart && record.state != RunState::kAnotherAgentRunning;
}

Message TaxpayerText(const TaxpayerRecord& taxpayer) {
  return Message(TextId::kTaxpayerLine, OneLine(taxpayer.taxNo), taxpayer.machineNo,
                 OutcomeText(taxpayer));
}
