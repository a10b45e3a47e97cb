// The compact JSON text of every packet and of every request to the local client.
#pragma once

#include <json/value.h>

#include <string>

// No white space, object members in ascending unsigned-byte order of their names, bytes of 128
// and above copied unchanged, control bytes escaped, numbers as jsoncpp's compact writer writes
// them, and one line feed after the top-level value.
std::string CompactJsonText(const Json::Value& value);
