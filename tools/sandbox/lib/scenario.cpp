#include "sandbox/lib/scenario.h"

#include <json/reader.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace sandbox {
namespace {

bool IsAnswerObject(const Json::Value& v) {
  if (!v.isObject() || v.size() == 0) return false;
  for (const char* key : {"content", "refuse", "httpStatus", "rawBody", "fault"}) {
    if (v.isMember(key)) return true;
  }
  return false;
}

bool ReadAnswer(const Json::Value& v, const std::string& where, CloudAnswer& answer,
                std::string& error) {
  if (!IsAnswerObject(v)) {
    answer = CloudAnswer::Success(v);
    return true;
  }
  if (v.isMember("fault")) {
    ConnectionFault fault = ConnectionFault::kNone;
    if (!v["fault"].isString() || !ConnectionFaultFromName(v["fault"].asString(), fault)) {
      error = where + ": \"fault\" must name a connection fault (connection_fault.h)";
      return false;
    }
    // The rest of the object, if any, is the clean answer the fault cuts short.
    Json::Value clean = v;
    clean.removeMember("fault");
    CloudAnswer cleanAnswer;
    if (clean.size() != 0 && !ReadAnswer(clean, where, cleanAnswer, error)) return false;
    answer = CloudAnswer::Broken(fault, cleanAnswer);
    return true;
  }
  if (v.isMember("content")) {
    answer = CloudAnswer::Success(v["content"]);
    if (v["message"].isString()) answer.message = v["message"].asString();
    return true;
  }
  if (v.isMember("refuse")) {
    const Json::Value& r = v["refuse"];
    if (!r.isObject() || !r["code"].isString() ||
        !(r["message"].isString() || r["message"].isNull())) {
      error = where + ": \"refuse\" needs {\"code\": text, \"message\": text}";
      return false;
    }
    answer = CloudAnswer::Refusal(r["code"].asString(), r["message"].asString());
    return true;
  }
  if (v.isMember("httpStatus")) {
    if (!v["httpStatus"].isInt() || v["httpStatus"].asInt() < 100 ||
        v["httpStatus"].asInt() > 599 || !(v["body"].isString() || v["body"].isNull())) {
      error = where + ": \"httpStatus\" needs a status 100..599 and an optional text \"body\"";
      return false;
    }
    answer = CloudAnswer::HttpStatus(v["httpStatus"].asInt(), v["body"].asString());
    return true;
  }
  if (!v["rawBody"].isString()) {
    error = where + ": \"rawBody\" needs a text";
    return false;
  }
  answer = CloudAnswer::RawBody(v["rawBody"].asString());
  return true;
}

// "config"-style member: one answer for every call, or an array of answers one per call.
bool ApplySticky(const Json::Value& v, const std::string& where, CloudInterface which,
                 const std::string& taxNo, CloudSimulator& cloud, std::string& error) {
  if (v.isNull()) return true;
  if (!v.isArray()) {
    CloudAnswer answer;
    if (!ReadAnswer(v, where, answer, error)) return false;
    cloud.SetDefault(which, taxNo, answer);
    return true;
  }
  for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
    CloudAnswer answer;
    if (!ReadAnswer(v[i], where + "[" + std::to_string(i) + "]", answer, error)) return false;
    cloud.Enqueue(which, taxNo, answer);
  }
  return true;
}

// "fetch"/"uploads": an array whose elements are the answers of successive calls.
bool ApplySequence(const Json::Value& v, const std::string& where, CloudInterface which,
                   const std::string& taxNo, CloudSimulator& cloud, std::string& error) {
  if (v.isNull()) return true;
  if (!v.isArray()) {
    error = where + " must be an array with one element per call";
    return false;
  }
  for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
    CloudAnswer answer;
    if (!ReadAnswer(v[i], where + "[" + std::to_string(i) + "]", answer, error)) return false;
    cloud.Enqueue(which, taxNo, answer);
  }
  return true;
}

bool ApplyTaxpayer(const Json::Value& t, const std::string& where, const std::string& taxNo,
                   CloudSimulator& cloud, std::string& error) {
  for (const std::string& name : t.getMemberNames()) {
    if (name != "taxNo" && name != "config" && name != "fetch" && name != "uploads" &&
        name != "note") {
      error = where + ": unknown member \"" + name + "\"";
      return false;
    }
  }
  return ApplySticky(t["config"], where + ".config", CloudInterface::kInfoQuery, taxNo, cloud,
                     error) &&
         ApplySequence(t["fetch"], where + ".fetch", CloudInterface::kFetchDecision, taxNo, cloud,
                       error) &&
         ApplySequence(t["uploads"], where + ".uploads", CloudInterface::kResultUpload, taxNo,
                       cloud, error);
}

}  // namespace

bool ReadJsonFile(const std::string& path, Json::Value& value, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  Json::String errors;
  if (!Json::parseFromStream(builder, file, &value, &errors)) {
    error = path + " is not valid JSON: " + errors;
    return false;
  }
  return true;
}

bool ApplyCloudScenario(const Json::Value& scenario, CloudSimulator& cloud, std::string& error) {
  if (!scenario.isObject()) {
    error = "a scenario is a JSON object";
    return false;
  }
  const Json::Value& defaults = scenario["defaults"];
  if (!defaults.isNull()) {
    if (!defaults.isObject() || !ApplyTaxpayer(defaults, "defaults", "", cloud, error)) {
      if (error.empty()) error = "\"defaults\" must be an object";
      return false;
    }
  }
  const Json::Value& taxpayers = scenario["taxpayers"];
  if (!taxpayers.isNull() && !taxpayers.isArray()) {
    error = "\"taxpayers\" must be an array";
    return false;
  }
  for (Json::ArrayIndex i = 0; i < taxpayers.size(); ++i) {
    const Json::Value& t = taxpayers[i];
    std::string where = "taxpayers[" + std::to_string(i) + "]";
    if (!t.isObject() || !t["taxNo"].isString() || t["taxNo"].asString().empty()) {
      error = where + " needs a text \"taxNo\"";
      return false;
    }
    if (!ApplyTaxpayer(t, where, t["taxNo"].asString(), cloud, error)) return false;
  }
  return ApplySticky(scenario["runLog"], "runLog", CloudInterface::kRunLog, "", cloud, error);
}

bool ReadLocalClientOptions(const Json::Value& scenario, LocalClientOptions& options,
                            std::string& error) {
  const Json::Value& local = scenario["localClient"];
  if (local.isNull()) return true;
  if (!local.isObject()) {
    error = "\"localClient\" must be an object";
    return false;
  }
  LocalClientOptions out = options;
  if (local.isMember("seed")) {
    if (!local["seed"].isUInt()) {
      error = "localClient.seed must be a whole number";
      return false;
    }
    out.seed = local["seed"].asUInt();
  }
  if (local.isMember("invoicesPerAnswer")) {
    if (!local["invoicesPerAnswer"].isInt() || local["invoicesPerAnswer"].asInt() < 0) {
      error = "localClient.invoicesPerAnswer must be a whole number";
      return false;
    }
    out.shape.invoiceCount = local["invoicesPerAnswer"].asInt();
  }
  if (local.isMember("answerBytes")) {
    if (!local["answerBytes"].isUInt64()) {
      error = "localClient.answerBytes must be a whole number";
      return false;
    }
    out.answerBytes = local["answerBytes"].asUInt64();
  }
  if (local.isMember("minBytes")) {
    if (!local["minBytes"].isUInt()) {
      error = "localClient.minBytes must be a whole number";
      return false;
    }
    out.shape.minBytes = local["minBytes"].asUInt();
  }
  options = out;
  return true;
}

bool ApplyLocalClientScenario(const Json::Value& scenario, LocalClientSimulator& client,
                              std::string& error) {
  const Json::Value& local = scenario["localClient"];
  if (local.isNull()) return true;
  const Json::Value& failures = local["failures"];
  if (!failures.isNull() && !failures.isObject()) {
    error = "localClient.failures must map paths to HTTP statuses";
    return false;
  }
  for (const std::string& path : failures.getMemberNames()) {
    const Json::Value& status = failures[path];
    if (!status.isInt() || status.asInt() < 100 || status.asInt() > 599) {
      error = "localClient.failures[\"" + path + "\"] must be an HTTP status";
      return false;
    }
    client.FailPath(path, status.asInt());
  }
  const Json::Value& answers = local["answers"];
  if (!answers.isNull() && !answers.isObject()) {
    error = "localClient.answers must map paths to texts";
    return false;
  }
  for (const std::string& path : answers.getMemberNames()) {
    if (!answers[path].isString()) {
      error = "localClient.answers[\"" + path + "\"] must be a text";
      return false;
    }
    client.SetAnswer(path, 200, answers[path].asString());
  }
  const Json::Value& faults = local["faults"];
  if (!faults.isNull() && !faults.isObject()) {
    error = "localClient.faults must map paths to connection faults";
    return false;
  }
  const Json::Value& hugeBytes = local["hugeBytes"];
  if (!hugeBytes.isNull() && !hugeBytes.isUInt64()) {
    error = "localClient.hugeBytes must be a whole number";
    return false;
  }
  for (const std::string& path : faults.getMemberNames()) {
    ConnectionFault fault = ConnectionFault::kNone;
    if (!faults[path].isString() || !ConnectionFaultFromName(faults[path].asString(), fault)) {
      error = "localClient.faults[\"" + path + "\"] must name a connection fault";
      return false;
    }
    client.SetFault(
        path, fault,
        hugeBytes.isNull() ? kDefaultHugeBodyBytes : static_cast<size_t>(hugeBytes.asUInt64()));
  }
  return true;
}

}  // namespace sandbox
