// The run as the Windows Event Log shows it (platform/event_log.h; nothing on Linux, where the
// unit reports to the journal). An event that cannot be reported is logged with the reason.
#pragma once

#include <string>

#include "record/run_record.h"

// The event of a finished run (completed, with failures, no taxpayer, could not start, stopped).
void ReportRunEvent(const RunRecord& record);
// A start that found another agent running (`other`: that agent's process id).
void ReportAnotherAgentEvent(const std::string& other);
// A problem with the agent's own files (UTF-8).
void ReportOwnFileProblemEvent(const std::string& problem);
