// The first steps every binding takes with an answer: parse it, check its shape, read the result.
#pragma once

#include <json/value.h>

#include <string>

struct OuterAnswer {
  Json::Value root;
  std::string code;
  std::string message;
};

// Parses `text` (non-strict reader) and reads "code" and "message" with the text-read rule.
// False when the text is not JSON (errorText unchanged), when its top level is a string, number or
// boolean (errorText "不是正确的Json对象或数组", logged as `logPrefix` followed by the error text),
// or when "code" or "message" has a type that cannot be read as text.
bool ReadOuterAnswer(const std::string& text, const char* logPrefix, OuterAnswer& answer,
                     std::string& errorText);
