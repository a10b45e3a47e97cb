#include "cloud/json_text_reader.h"

#include <json/reader.h>

#include <exception>

bool ReadJsonText(const std::string& text, Json::Value& value) {
  try {
    Json::Reader reader;
    return reader.parse(text, value, false);
  } catch (const std::exception&) {
    // The reader throws when nesting exceeds its depth limit; answers come from outside.
    return false;
  }
}
