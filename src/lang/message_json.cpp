#include "lang/message_json.h"

namespace {

constexpr int kMaxMessageDepth = 8;

bool FromJson(const Json::Value& value, int depth, Message& message) {
  if (value.isString()) {
    message = Message::Verbatim(value.asString());
    return true;
  }
  if (!value.isObject() || depth >= kMaxMessageDepth) return false;
  const Json::Value& name = value["text"];
  const Json::Value& values = value["values"];
  TextId id;
  if (!name.isString() || !TextIdOfName(name.asString(), id)) return false;
  if (!values.isNull() && !values.isArray()) return false;
  if (values.size() != ValueCount(id) || value.size() != (values.isNull() ? 1u : 2u)) {
    return false;
  }
  std::vector<Message> parts;
  for (const Json::Value& part : values) {
    Message inner;
    if (!FromJson(part, depth + 1, inner)) return false;
    parts.push_back(std::move(inner));
  }
  message = Message::WithValues(id, std::move(parts));
  return true;
}

}  // namespace

Json::Value MessageToJson(const Message& message) {
  if (!message.fromCatalogue()) return Json::Value(message.verbatim());
  Json::Value value(Json::objectValue);
  value["text"] = TextName(message.id());
  if (!message.values().empty()) {
    Json::Value& values = value["values"] = Json::Value(Json::arrayValue);
    for (const Message& part : message.values()) values.append(MessageToJson(part));
  }
  return value;
}

bool MessageFromJson(const Json::Value& value, Message& message) {
  return FromJson(value, 0, message);
}
