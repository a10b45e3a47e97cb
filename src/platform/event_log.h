// Reports for the system's event log: the Windows Event Log, source "Quillmark". On Linux the
// systemd unit reports the run to the journal instead, so these do nothing there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Message ids of the executable's message table (src/platform/win32/resources/events.mc), in
// English and Simplified Chinese: the Event Viewer shows the id as the event id and the message
// in its own language. Insertion strings fill %1, %2, ... in order.
inline constexpr uint32_t kEventRunCompleted = 1000;     // %1 details
inline constexpr uint32_t kEventRunWithFailures = 1001;  // %1 failures, %2 details, %3 summary
inline constexpr uint32_t kEventStartFailed = 1002;      // %1 reason
inline constexpr uint32_t kEventRunStopped = 1003;       // %1 signal or command, %2 details
inline constexpr uint32_t kEventAnotherAgent = 1004;     // %1 process id of the running agent
inline constexpr uint32_t kEventNoTaxpayer = 1005;       // %1 why, %2 details
inline constexpr uint32_t kEventOwnFileProblem = 1006;   // %1 what went wrong with which file

enum class EventType { kInformation, kWarning, kError };

// ReportEvent refuses an insertion string of more than 31,839 characters, and the event with it:
// each string is cut to this many UTF-16 characters (at a character boundary, with a note of what
// was cut) before it is reported.
inline constexpr size_t kMaxEventInsertionChars = 30000;

// Reports one event with insertion strings in UTF-8. False with the system's reason in `error`
// (when given, ANSI code page) when the event could not be reported (e.g. the source cannot be
// opened); Linux: nothing is done and the result is true.
bool ReportToEventLog(uint32_t messageId, EventType type,
                      const std::vector<std::string>& insertions, std::string* error = nullptr);
