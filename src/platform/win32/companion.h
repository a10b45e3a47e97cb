// The pieces of Quillmark.com, the console companion of Quillmark.exe (companion/main.cpp).
#pragma once

#include <windows.h>

#include <string>

// ERROR_ELEVATION_REQUIRED, which not every SDK's headers name.
inline constexpr DWORD kErrorElevationRequired = 740;

// Exit statuses of Quillmark.com when it cannot start Quillmark.exe.
inline constexpr DWORD kElevationRequiredStatus = kErrorElevationRequired;
inline constexpr DWORD kCannotStartStatus = 255;

// What follows the program's own name in a command line, as the system splits it off (a quoted
// name ends at the next quote, another at the first blank): the arguments, untouched.
std::wstring ArgumentsAfterProgramName(const std::wstring& commandLine);

// The line written when `program` cannot be started with the system's `error`.
using StartFailureTextFunction = std::wstring (*)(const std::wstring& program, DWORD error);

// Starts `program` with `arguments` (after its quoted name), its standard output and error passed
// on to ours through pipes, which a GUI program can always write to, and waits for it. What it
// writes is UTF-8: shown on a console as it is (WriteConsoleW), written to a file or pipe in the
// console's output code page (chcp), or the ANSI code page without a console. Its exit status,
// or, when it could not start, kElevationRequiredStatus or kCannotStartStatus with `failureText`
// on standard error.
DWORD RunRelayed(const std::wstring& program, const std::wstring& arguments,
                 StartFailureTextFunction failureText);

// The UTF-16 text of the complete UTF-8 characters at the start of `bytes`; `bytes` keeps what is
// left, the beginning of a character that the next read completes (at most three bytes).
std::wstring TakeCompleteUtf8(std::string& bytes);
