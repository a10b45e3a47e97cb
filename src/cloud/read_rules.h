// How the bindings read members of a cloud answer. Every access is guarded: an answer of an
// unexpected shape gives an error text, never an exception.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Text-read rule: an absent member or null gives "", a string its text, a boolean "true" or
// "false". When `container` is not an object every member counts as absent. A number, array or
// object gives false with `error` naming the member.
bool ReadMemberText(const Json::Value& container, const char* name, std::string& text,
                    std::string& error);

// Integer-read rule: an absent member or null gives 0, an integer within the signed 32-bit range
// its value, a floating-point number whose truncation towards zero lies in that range the
// truncated value, a boolean 0 or 1. Anything else gives false with `error` naming the member.
bool ReadMemberInt32(const Json::Value& container, const char* name, int32_t& number,
                     std::string& error);

// C atof semantics with "." as the decimal point whatever the locale: leading white space, an
// optional sign, the longest number that follows (decimal, hexadecimal, inf, nan), 0 without one.
double TextToDouble(const std::string& text);
