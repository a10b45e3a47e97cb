// Reading JSON texts the way the cloud protocol does: jsoncpp's Reader in its default mode.
#pragma once

#include <json/value.h>

#include <string>

// Comments are allowed and text after the root value is ignored. False when the text is not JSON
// (nesting beyond the reader's depth limit included); `value` is then unspecified.
bool ReadJsonText(const std::string& text, Json::Value& value);
