// The compact JSON text of every packet and of every request to the local client.
#pragma once

#include <json/value.h>

#include <string>

// No white space, object members in ascending unsigned-byte order of their names, bytes of 128
// and above copied unchanged, control bytes escaped, numbers as jsoncpp's compact writer writes
// them, and one line feed after the top-level value.
std::string CompactJsonText(const Json::Value& value);

// The pieces of CompactJsonText, appended to `out`: a whole value without the final line feed,
// a string between quotes with its escapes (or the escaped bytes alone), a double in jsoncpp's
// form.
void AppendCompactJson(std::string& out, const Json::Value& value);
void AppendCompactJsonString(std::string& out, const char* begin, const char* end);
void AppendCompactJsonEscaped(std::string& out, const char* begin, const char* end);
void AppendCompactJsonDouble(std::string& out, double value);
