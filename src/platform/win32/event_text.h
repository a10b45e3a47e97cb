// The insertion strings of an event as ReportEventW takes them (event_log.cpp).
#pragma once

#include <string>

// `text` when it has at most kMaxEventInsertionChars UTF-16 characters; else its beginning, cut
// at a character boundary (never inside a surrogate pair), followed by a note of how many
// characters were left out, all within kMaxEventInsertionChars.
std::wstring CapEventInsertion(const std::wstring& text);
