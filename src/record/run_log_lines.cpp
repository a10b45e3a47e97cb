#include "record/run_log_lines.h"

#include "record/run_text.h"

std::string RunStartLine(const RunRecord& record) {
  return "run start, version " + record.version + ", pid " + std::to_string(record.pid);
}

std::string UploadLine(const std::string& ruleId, const std::string& taxNo, size_t bytes,
                       bool compressed, bool accepted) {
  return "upload of rule " + OneLine(ruleId) + " for " + OneLine(taxNo) + ": " +
         std::to_string(bytes) + " bytes, " + (compressed ? "compressed" : "not compressed") +
         ", " + (accepted ? "accepted" : "not accepted");
}

std::string TaxpayerEndLine(const TaxpayerRecord& taxpayer) {
  return "taxpayer " + TaxpayerText(taxpayer).English();
}

std::string RunLogLine(RunLogState state) {
  switch (state) {
    case RunLogState::kSent:
      return "run log sent to the log service";
    case RunLogState::kNotSent:
      return "run log not sent: the log service did not accept it";
    case RunLogState::kNotNeeded:
      return "run log not needed: nothing failed";
    case RunLogState::kPending:
      break;
  }
  return std::string();
}

std::string PauseOverLine(const std::string& process, int64_t seconds) {
  return "pause over: " + OneLine(process) + " no longer runs, the tasks go on after " +
         DurationText(seconds).English();
}

std::string RunEndLine(const RunRecord& record) {
  return "run end: " + RunVerdictText(record).English() +
         (HasRunDetails(record) ? "; " + RunDetailsText(record).English() : std::string());
}

std::string AnotherAgentLine(const std::string& other, uint32_t pid) {
  return "another agent is running (process " + other + "), this start (pid " +
         std::to_string(pid) + ") ends at once";
}
