// The diagnostic log lines that tell the run, beside the lines the run always wrote (UTF-8; the
// recorder writes them in the ANSI code page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "record/run_record.h"

// "run start, version 5.0.0.5, pid 4242"
std::string RunStartLine(const RunRecord& record);
// "upload of rule R for T: N bytes, compressed, accepted"
std::string UploadLine(const std::string& ruleId, const std::string& taxNo, size_t bytes,
                       bool compressed, bool accepted);
// "taxpayer T machine M: <outcome and counts>"
std::string TaxpayerEndLine(const TaxpayerRecord& taxpayer);
// "run log sent to the log service", ...; empty for kPending
std::string RunLogLine(RunLogState state);
// "pause over: P no longer runs, the tasks go on after 12 s"
std::string PauseOverLine(const std::string& process, int64_t seconds);
// "run end: <verdict>; <totals>"
std::string RunEndLine(const RunRecord& record);
// "another agent is running (process P), this start (pid Q) ends at once"
std::string AnotherAgentLine(const std::string& other, uint32_t pid);
