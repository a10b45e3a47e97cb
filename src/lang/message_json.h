// Messages kept in JSON (the run record): a text of the catalogue as {"text": name, "values":
// [...]}, each value a JSON text or such an object in turn; a value alone as a JSON text.
#pragma once

#include <json/value.h>

#include "lang/message.h"

Json::Value MessageToJson(const Message& message);

// False when `value` is no message of this catalogue: an unknown name (a newer version's text),
// values that do not fit it, or nesting deeper than any message goes.
bool MessageFromJson(const Json::Value& value, Message& message);
