// Reports for the system's event log: the Windows Event Log, source "Quillmark". On Linux the
// systemd unit reports the run to the journal instead, so these do nothing there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Message ids of the executable's message table (src/platform/win32/resources/events.mc); the
// Event Viewer shows them as the event id. Insertion strings fill %1, %2, ... in order.
inline constexpr uint32_t kEventRunCompleted = 1000;     // %1 details
inline constexpr uint32_t kEventRunWithFailures = 1001;  // %1 failures, %2 details, %3 summary
inline constexpr uint32_t kEventStartFailed = 1002;      // %1 reason
inline constexpr uint32_t kEventRunStopped = 1003;       // %1 signal or command, %2 details
inline constexpr uint32_t kEventAnotherAgent = 1004;     // %1 process id of the running agent

enum class EventType { kInformation, kWarning, kError };

// Reports one event with insertion strings in the ANSI code page. False when the event could not
// be reported (e.g. the source cannot be opened); Linux: nothing is done and the result is true.
bool ReportToEventLog(uint32_t messageId, EventType type,
                      const std::vector<std::string>& insertions);
