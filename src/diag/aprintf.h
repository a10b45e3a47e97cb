// Diagnostic log lines. Every line is written as aprintf1(format, ...) calls followed by a call
// with the bare text "\n"; the text of the calls up to that one forms one line of the log.
#pragma once

#include <functional>
#include <string>

#include "lang/message.h"

#if defined(__GNUC__)
#define QM_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QM_PRINTF_FORMAT(fmt, args)
#endif

void aprintf1(const char* format, ...) QM_PRINTF_FORMAT(1, 2);

// Opens log/quillmark.log below `directory` (size-rotated; see diag/log_file.h). Lines written
// before this call, or when the file cannot be opened, go to standard error. False when it cannot
// be opened; DiagnosticLogProblem() then says why (also on standard error). `setAside`, when
// given, names where a file that stood in the log's way (a link, a folder) was moved.
bool OpenDiagnosticLog(const std::string& directory, std::string* setAside = nullptr);

// What kept the log's lines from the log file: it could not be opened, or a write or a rotation
// failed later (the lines then go to standard error). Empty while the log file takes them.
Message DiagnosticLogProblem();

// Lines from now on go nowhere (the observer below still sees them): for `--check`, whose report
// gives every reason itself and which writes no file.
void DiscardDiagnosticLines();

// Test seam: receives every completed line (the text after the stamp) in addition to the sink.
// Pass an empty function to remove it.
void SetDiagnosticLineObserver(std::function<void(const std::string&)> observer);
