// Messages for the person who started the agent, beside the diagnostic log.
#pragma once

#include <string>

// One line saying why the run could not start: on standard error on Linux; nothing on Windows,
// where the agent has no console and the log holds the reason.
void ReportStartFailure(const std::string& reason);
