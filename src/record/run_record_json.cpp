#include "record/run_record_json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace {

// Bumped when a member changes meaning; a reader refuses a record of another format.
constexpr int kRecordFormat = 1;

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
  MemberReader(const Json::Value& object, std::string prefix, std::string& error)
      : object_(object), prefix_(std::move(prefix)), error_(error) {}

  bool Text(const char* name, std::string& out, bool required = true) {
    const Json::Value& v = object_[name];
    if (v.isNull() && !required) return true;
    if (!v.isString()) return Wrong(name, "a text");
    out = v.asString();
    return true;
  }
  bool Flag(const char* name, bool& out, bool required = true) {
    const Json::Value& v = object_[name];
    if (v.isNull() && !required) return true;
    if (!v.isBool()) return Wrong(name, "true or false");
    out = v.asBool();
    return true;
  }
  template <class Integer>
  bool Number(const char* name, Integer& out, bool required = true) {
    const Json::Value& v = object_[name];
    if (v.isNull() && !required) return true;
    if (!v.isInt64()) return Wrong(name, "a whole number");
    const Json::Int64 n = v.asInt64();
    if (static_cast<Json::Int64>(static_cast<Integer>(n)) != n) return Wrong(name, "in range");
    out = static_cast<Integer>(n);
    return true;
  }
  template <class Enum>
  bool Name(const char* name, Enum& out, bool (*fromName)(const std::string&, Enum&)) {
    std::string text;
    if (!Text(name, text)) return false;
    if (!fromName(text, out)) return Wrong(name, "a known name");
    return true;
  }
  bool Wrong(const char* name, const char* expected) {
    error_ = "member \"" + prefix_ + name + "\" is not " + expected;
    return false;
  }

 private:
  const Json::Value& object_;
  std::string prefix_;
  std::string& error_;
};

bool TaxpayerFromJson(const Json::Value& value, size_t index, TaxpayerRecord& t,
                      std::string& error) {
  const std::string prefix = "taxpayers[" + std::to_string(index) + "].";
  if (!value.isObject()) {
    error = "member \"" + prefix.substr(0, prefix.size() - 1) + "\" is not an object";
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
    return r.Wrong("fetchDecision", "a known name");
  }
  const Json::Value& lines = value["summaryLines"];
  if (!lines.isArray()) return r.Wrong("summaryLines", "an array");
  for (const Json::Value& line : lines) {
    if (!line.isString()) return r.Wrong("summaryLines", "an array of texts");
    t.summaryLines.push_back(line.asString());
  }
  return true;
}

std::string WriteJson(const Json::Value& value, const char* indentation) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = indentation;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

}  // namespace

Json::Value RunRecordToJson(const RunRecord& record) {
  Json::Value value(Json::objectValue);
  value["format"] = kRecordFormat;
  value["version"] = record.version;
  value["pid"] = record.pid;
  value["started"] = record.started;
  value["ended"] = record.ended.empty() ? Json::Value() : Json::Value(record.ended);
  value["durationSeconds"] = static_cast<Json::Int64>(record.durationSeconds);
  value["state"] = RunStateName(record.state);
  if (!record.reason.empty()) value["reason"] = record.reason;
  value["taxpayersFound"] = static_cast<Json::Int64>(record.taxpayersFound);
  Json::Value& list = value["taxpayers"] = Json::Value(Json::arrayValue);
  for (const TaxpayerRecord& t : record.taxpayers) list.append(TaxpayerToJson(t));
  value["failures"] = static_cast<Json::Int64>(record.failures);
  value["runLog"] = RunLogStateName(record.runLog);
  return value;
}

bool RunRecordFromJson(const Json::Value& value, RunRecord& record, std::string& error) {
  if (!value.isObject()) {
    error = "not a JSON object";
    return false;
  }
  MemberReader r(value, "", error);
  int format = 0;
  if (!r.Number("format", format)) return false;
  if (format != kRecordFormat) {
    error = "format " + std::to_string(format) + " is not " + std::to_string(kRecordFormat);
    return false;
  }
  RunRecord read;
  if (!r.Text("version", read.version) || !r.Number("pid", read.pid) ||
      !r.Text("started", read.started) || !r.Text("ended", read.ended, false) ||
      !r.Number("durationSeconds", read.durationSeconds) ||
      !r.Name("state", read.state, RunStateFromName) || !r.Text("reason", read.reason, false) ||
      !r.Number("taxpayersFound", read.taxpayersFound) || !r.Number("failures", read.failures) ||
      !r.Name("runLog", read.runLog, RunLogStateFromName)) {
    return false;
  }
  int64_t seconds = 0;
  if (!ParseUtcText(read.started, seconds)) return r.Wrong("started", "a UTC time");
  if (!read.ended.empty() && !ParseUtcText(read.ended, seconds)) {
    return r.Wrong("ended", "a UTC time");
  }
  const Json::Value& list = value["taxpayers"];
  if (!list.isArray()) return r.Wrong("taxpayers", "an array");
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

std::string IndentedJsonText(const Json::Value& value) { return WriteJson(value, "  "); }

std::string RunRecordLine(const RunRecord& record) {
  return WriteJson(RunRecordToJson(record), "");
}

bool ParseRunRecord(const std::string& text, RunRecord& record, std::string& error) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["failIfExtra"] = true;
  builder["rejectDupKeys"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string parseError;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &parseError)) {
    error = "not JSON";
    return false;
  }
  return RunRecordFromJson(value, record, error);
}
