#include "record/run_record_json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>
#include <vector>

#include "lang/message_json.h"

namespace {

bool IsUtf8Message(const Message& message) {
  if (!message.fromCatalogue()) return IsUtf8(message.verbatim());
  for (const Message& value : message.values()) {
    if (!IsUtf8Message(value)) return false;
  }
  return true;
}

// Bumped when a member changes meaning or a name is added (format 2: the state "noTaxpayer", the
// members "executable", "recordFolder", "waiting" and "fileProblems"; format 3: "reasonMessage"
// and "fileProblemMessages"). A reader takes every format up to its own and names a later one as
// written by a newer version.
constexpr int kRecordFormat = 3;
constexpr int kOldestRecordFormat = 1;
// A record nests four levels deep; anything much deeper is not a record (and jsoncpp's reader
// throws beyond its own limit).
constexpr int kMaxNesting = 16;

Json::Value TaxpayerToJson(const TaxpayerRecord& t) {
  Json::Value value(Json::objectValue);
  value["taxNo"] = t.taxNo;
  value["machineNo"] = t.machineNo;
  value["outcome"] = TaxpayerOutcomeName(t.outcome);
  value["configReceived"] = t.configReceived;
  if (t.configReceived) {
    value["authorised"] = t.authorised;
    value["authData"] = t.authData;
  }
  value["fetchDecision"] = !t.fetchDecisionAsked     ? "notAsked"
                           : t.fetchDecisionReceived ? "received"
                                                     : "failed";
  value["tasksDone"] = static_cast<Json::Int64>(t.tasksDone);
  value["tasksFailed"] = static_cast<Json::Int64>(t.tasksFailed);
  value["uploadsRefused"] = static_cast<Json::Int64>(t.uploadsRefused);
  value["bytesUploaded"] = static_cast<Json::Int64>(t.bytesUploaded);
  value["uploadsCompressed"] = static_cast<Json::Int64>(t.uploadsCompressed);
  Json::Value& lines = value["summaryLines"] = Json::Value(Json::arrayValue);
  for (const std::string& line : t.summaryLines) lines.append(line);
  if (t.summaryLinesOmitted > 0) {
    value["summaryLinesOmitted"] = static_cast<Json::Int64>(t.summaryLinesOmitted);
  }
  return value;
}

// Readers of one member each: false, with `error` naming the member, when it has the wrong type.
class MemberReader {
 public:
  MemberReader(const Json::Value& object, std::string prefix, Message& error)
      : object_(object), prefix_(std::move(prefix)), error_(error) {}

  bool Text(const char* name, std::string& out, bool required = true) {
    const Json::Value& v = object_[name];
    if (v.isNull() && !required) return true;
    if (!v.isString()) return Wrong(name, TextId::kExpectText);
    if (!IsUtf8(v.asString())) return Wrong(name, TextId::kExpectUtf8);
    out = v.asString();
    return true;
  }
  // An array of UTF-8 texts.
  bool Texts(const char* name, std::vector<std::string>& out, bool required = true) {
    const Json::Value& list = object_[name];
    if (list.isNull() && !required) return true;
    if (!list.isArray()) return Wrong(name, TextId::kExpectArray);
    for (const Json::Value& item : list) {
      if (!item.isString()) return Wrong(name, TextId::kExpectTextArray);
      if (!IsUtf8(item.asString())) return Wrong(name, TextId::kExpectUtf8Array);
      out.push_back(item.asString());
    }
    return true;
  }
  bool Flag(const char* name, bool& out, bool required = true) {
    const Json::Value& v = object_[name];
    if (v.isNull() && !required) return true;
    if (!v.isBool()) return Wrong(name, TextId::kExpectFlag);
    out = v.asBool();
    return true;
  }
  template <class Integer>
  bool Number(const char* name, Integer& out, bool required = true) {
    const Json::Value& v = object_[name];
    if (v.isNull() && !required) return true;
    if (!v.isInt64()) return Wrong(name, TextId::kExpectWholeNumber);
    const Json::Int64 n = v.asInt64();
    if (static_cast<Json::Int64>(static_cast<Integer>(n)) != n) {
      error_ = Message(TextId::kRecordMemberOutOfRange, prefix_ + name);
      return false;
    }
    out = static_cast<Integer>(n);
    return true;
  }
  template <class Enum>
  bool Name(const char* name, Enum& out, bool (*fromName)(const std::string&, Enum&)) {
    std::string text;
    if (!Text(name, text)) return false;
    if (!fromName(text, out)) return Wrong(name, TextId::kExpectKnownName);
    return true;
  }
  bool Wrong(const char* name, TextId expected) {
    error_ = Message(TextId::kRecordMemberIsNot, prefix_ + name, Message(expected));
    return false;
  }
  // A message beside its text: kept only when it is one of this catalogue, in UTF-8; else the
  // text alone tells it.
  void OptionalMessage(const char* name, Message& out) {
    Message read;
    if (MessageFromJson(object_[name], read) && IsUtf8Message(read)) out = std::move(read);
  }

 private:
  const Json::Value& object_;
  std::string prefix_;
  Message& error_;
};

bool TaxpayerFromJson(const Json::Value& value, size_t index, TaxpayerRecord& t, Message& error) {
  const std::string prefix = "taxpayers[" + std::to_string(index) + "].";
  if (!value.isObject()) {
    error = Message(TextId::kRecordMemberIsNot, prefix.substr(0, prefix.size() - 1),
                    Message(TextId::kExpectObject));
    return false;
  }
  MemberReader r(value, prefix, error);
  std::string fetch;
  if (!r.Text("taxNo", t.taxNo) || !r.Number("machineNo", t.machineNo) ||
      !r.Name("outcome", t.outcome, TaxpayerOutcomeFromName) ||
      !r.Flag("configReceived", t.configReceived) || !r.Flag("authorised", t.authorised, false) ||
      !r.Text("authData", t.authData, false) || !r.Text("fetchDecision", fetch) ||
      !r.Number("tasksDone", t.tasksDone) || !r.Number("tasksFailed", t.tasksFailed) ||
      !r.Number("uploadsRefused", t.uploadsRefused) ||
      !r.Number("bytesUploaded", t.bytesUploaded) ||
      !r.Number("uploadsCompressed", t.uploadsCompressed) ||
      !r.Number("summaryLinesOmitted", t.summaryLinesOmitted, false)) {
    return false;
  }
  if (fetch == "notAsked") {
    t.fetchDecisionAsked = false;
  } else if (fetch == "received" || fetch == "failed") {
    t.fetchDecisionAsked = true;
    t.fetchDecisionReceived = fetch == "received";
  } else {
    return r.Wrong("fetchDecision", TextId::kExpectKnownName);
  }
  return r.Texts("summaryLines", t.summaryLines);
}

std::string WriteJson(const Json::Value& value, const char* indentation, bool asciiOnly = false) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = indentation;
  builder["emitUTF8"] = !asciiOnly;
  return Json::writeString(builder, value) + "\n";
}

}  // namespace

Json::Value RunRecordToJson(const RunRecord& record) {
  Json::Value value(Json::objectValue);
  value["format"] = kRecordFormat;
  value["version"] = record.version;
  value["pid"] = record.pid;
  if (!record.executable.empty()) value["executable"] = record.executable;
  if (!record.recordFolder.empty()) value["recordFolder"] = record.recordFolder;
  if (record.revision > 0) value["revision"] = static_cast<Json::Int64>(record.revision);
  value["started"] = record.started;
  value["ended"] = record.ended.empty() ? Json::Value() : Json::Value(record.ended);
  value["durationSeconds"] = static_cast<Json::Int64>(record.durationSeconds);
  value["state"] = RunStateName(record.state);
  if (!record.reason.empty()) value["reason"] = record.reason;
  if (!record.reason.empty() && !record.reasonMessage.empty()) {
    value["reasonMessage"] = MessageToJson(record.reasonMessage);
  }
  value["taxpayersFound"] = static_cast<Json::Int64>(record.taxpayersFound);
  Json::Value& list = value["taxpayers"] = Json::Value(Json::arrayValue);
  for (const TaxpayerRecord& t : record.taxpayers) list.append(TaxpayerToJson(t));
  value["failures"] = static_cast<Json::Int64>(record.failures);
  value["runLog"] = RunLogStateName(record.runLog);
  if (!record.waitingFor.empty()) {
    value["waiting"]["process"] = record.waitingFor;
    value["waiting"]["since"] = record.waitingSince;
  }
  if (!record.fileProblems.empty()) {
    Json::Value& problems = value["fileProblems"] = Json::Value(Json::arrayValue);
    for (const std::string& problem : record.fileProblems) problems.append(problem);
    if (record.fileProblemMessages.size() == record.fileProblems.size()) {
      Json::Value& messages = value["fileProblemMessages"] = Json::Value(Json::arrayValue);
      for (const Message& problem : record.fileProblemMessages) {
        messages.append(MessageToJson(problem));
      }
    }
  }
  return value;
}

bool RunRecordFromJson(const Json::Value& value, RunRecord& record, Message& error,
                       bool* newerFormat) {
  if (newerFormat != nullptr) *newerFormat = false;
  if (!value.isObject()) {
    error = Message(TextId::kRecordNotObject);
    return false;
  }
  MemberReader r(value, "", error);
  int format = 0;
  if (!r.Number("format", format)) return false;
  if (format > kRecordFormat) {
    if (newerFormat != nullptr) *newerFormat = true;
    error = Message(TextId::kRecordNewerFormat, format, kRecordFormat);
    return false;
  }
  if (format < kOldestRecordFormat) return r.Wrong("format", TextId::kExpectKnownFormat);
  RunRecord read;
  const Json::Value& waiting = value["waiting"];
  if (!waiting.isNull()) {
    if (!waiting.isObject()) return r.Wrong("waiting", TextId::kExpectObject);
    MemberReader w(waiting, "waiting.", error);
    if (!w.Text("process", read.waitingFor) || !w.Text("since", read.waitingSince)) return false;
    int64_t seconds = 0;
    if (!ParseUtcText(read.waitingSince, seconds)) return w.Wrong("since", TextId::kExpectUtcTime);
  }
  if (!r.Text("version", read.version) || !r.Number("pid", read.pid) ||
      !r.Text("executable", read.executable, false) ||
      !r.Text("recordFolder", read.recordFolder, false) ||
      !r.Number("revision", read.revision, false) ||
      !r.Texts("fileProblems", read.fileProblems, false) || !r.Text("started", read.started) ||
      !r.Text("ended", read.ended, false) || !r.Number("durationSeconds", read.durationSeconds) ||
      !r.Name("state", read.state, RunStateFromName) || !r.Text("reason", read.reason, false) ||
      !r.Number("taxpayersFound", read.taxpayersFound) || !r.Number("failures", read.failures) ||
      !r.Name("runLog", read.runLog, RunLogStateFromName)) {
    return false;
  }
  int64_t seconds = 0;
  if (!ParseUtcText(read.started, seconds)) return r.Wrong("started", TextId::kExpectUtcTime);
  if (!read.ended.empty() && !ParseUtcText(read.ended, seconds)) {
    return r.Wrong("ended", TextId::kExpectUtcTime);
  }
  r.OptionalMessage("reasonMessage", read.reasonMessage);
  const Json::Value& messages = value["fileProblemMessages"];
  if (messages.isArray() && messages.size() == read.fileProblems.size()) {
    for (const Json::Value& problem : messages) {
      Message message;
      if (!MessageFromJson(problem, message) || !IsUtf8Message(message)) {
        read.fileProblemMessages.clear();
        break;
      }
      read.fileProblemMessages.push_back(std::move(message));
    }
  }
  const Json::Value& list = value["taxpayers"];
  if (!list.isArray()) return r.Wrong("taxpayers", TextId::kExpectArray);
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    TaxpayerRecord t;
    if (!TaxpayerFromJson(list[i], i, t, error)) return false;
    read.taxpayers.push_back(std::move(t));
  }
  record = std::move(read);
  return true;
}

std::string RunRecordFileText(const RunRecord& record) {
  return IndentedJsonText(RunRecordToJson(record));
}

std::string IndentedJsonText(const Json::Value& value, bool asciiOnly) {
  return WriteJson(value, "  ", asciiOnly);
}

std::string RunRecordLine(const RunRecord& record) {
  return WriteJson(RunRecordToJson(record), "");
}

bool ParseRunRecord(const std::string& text, RunRecord& record, Message& error, bool* newerFormat) {
  if (newerFormat != nullptr) *newerFormat = false;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  builder["failIfExtra"] = true;
  builder["rejectDupKeys"] = true;
  builder["stackLimit"] = kMaxNesting;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string parseError;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &parseError)) {
      error = Message(TextId::kRecordNotJson);
      return false;
    }
  } catch (const std::exception&) {
    // The reader throws when the nesting goes beyond stackLimit.
    error = Message(TextId::kRecordNestedTooDeep, kMaxNesting);
    return false;
  }
  return RunRecordFromJson(value, record, error, newerFormat);
}
