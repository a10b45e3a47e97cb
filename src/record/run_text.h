// The run record in words, shared by the log (in English), `--status` and the Event Log.
#pragma once

#include <string>
#include <vector>

#include "lang/message.h"
#include "record/run_record.h"

// "completed with 2 failures", "could not start: <reason>", ...
Message RunVerdictText(const RunRecord& record);
// "12 s", "5 min", "2 h 5 min", "3 d 4 h" of a duration in seconds (0 for a negative one).
Message DurationText(int64_t seconds);
// "ended 2026-12-16T12:38:11Z, 5 min ago" for a record with an end time at `now` (seconds since
// 1970), "started ..., 5 min ago" for one without; "in the future" when the clock was set back.
Message WhenText(const RunRecord& record, int64_t now);
// "3 taxpayers, 4 tasks done, 1 failed, 2 uploads refused, 1234 bytes uploaded (1 compressed),
// run log sent, 12 s"
Message RunDetailsText(const RunRecord& record);
// False for a record of no run (it could not start, or another agent was running): it has no
// details to show.
bool HasRunDetails(const RunRecord& record);
// "<taxNo> machine <n>: <outcome and counts>"
Message TaxpayerText(const TaxpayerRecord& taxpayer);
// The text of a value that came from outside (the cloud), safe on one line: control characters
// become '?'.
std::string OneLine(const std::string& text);
// The reason of the record for people: its message, else its text as a value.
Message ReasonOf(const RunRecord& record);
// The record's problems with the agent's own files for people, likewise.
std::vector<Message> FileProblemsOf(const RunRecord& record);
