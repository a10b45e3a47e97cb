#include "platform/console.h"

// A GUI-subsystem program has no console to write to; the diagnostic log has the reason.
void ReportStartFailure(const std::string& /*reason*/) {}

void ReportRunProblem(const std::string& /*text*/) {}
