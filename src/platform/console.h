// Messages for the person who started the agent, beside the diagnostic log.
#pragma once

#include <string>

// One line saying why the run could not start: on standard error on Linux; nothing on Windows,
// where the agent has no console and the log holds the reason.
void ReportStartFailure(const std::string& reason);

// One line about a problem of the run that the log may not hold (the log or the run record cannot
// be written): "quillmark: <text>" on standard error on Linux, which the journal keeps; nothing on
// Windows, where the Event Log gets it.
void ReportRunProblem(const std::string& text);
