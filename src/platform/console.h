// What the agent writes for the person who started it, beside the diagnostic log.
#pragma once

#include <string>

// Set by Quillmark.com for the Quillmark.exe it starts: write every text in UTF-8, which it
// passes on in the console's code page. Ignored on Linux, where the texts are UTF-8 anyway.
inline constexpr char kConsoleUtf8Variable[] = "QUILLMARK_CONSOLE_UTF8";

// Whether the texts of commands are written in UTF-8: on Linux always; on Windows when
// QUILLMARK_CONSOLE_UTF8 is 1, else they are in the ANSI code page.
bool ConsoleTextIsUtf8();

// The bytes to write of a text report `utf8` (not JSON, which is UTF-8 everywhere): UTF-8 on
// Linux and for Quillmark.com, the ANSI code page otherwise.
std::string ConsoleText(const std::string& utf8);

// Whether JSON reports are written in ASCII alone (\u escapes): for Quillmark.com, which writes
// them in the console's code page, so that no character is lost to one that lacks it.
bool ConsoleJsonIsAscii();

// One line about the run that the log may not hold (it could not start, the log or the run record
// cannot be written), UTF-8 and without its line feed ("quillmark: ..."): on standard error on
// Linux, which the journal keeps; nothing on Windows, where the agent has no console and the
// Event Log gets it.
void ReportRunProblem(const std::string& utf8Line);
