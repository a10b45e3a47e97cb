#include "platform/event_log.h"

// The unit's ExecStopPost step (`quillmark --status`) puts the run into the journal.
bool ReportToEventLog(uint32_t, EventType, const std::vector<std::string>&, std::string*) {
  return true;
}
