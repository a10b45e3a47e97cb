#include "sandbox/lib/report.h"

#include <map>
#include <sstream>

#include "sandbox/lib/cloud_wire.h"
#include "sandbox/lib/records.h"

namespace sandbox {
namespace {

const std::string kInfo = InterfaceCode(CloudInterface::kInfoQuery);
const std::string kFetch = InterfaceCode(CloudInterface::kFetchDecision);
const std::string kUpload = InterfaceCode(CloudInterface::kResultUpload);
const std::string kRunLog = InterfaceCode(CloudInterface::kRunLog);

std::string Text(const Json::Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNull()) return "";
  std::string text = WireJsonText(v);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// "1 task", "2 tasks".
std::string Count(unsigned long long n, const std::string& noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// How an answer went, in a few words.
std::string Outcome(const Json::Value& answer) {
  std::string kind = answer["kind"].asString();
  if (kind == "success") return "accepted";
  if (kind == "refusal") {
    return "refused: code " + Text(answer["code"]) + " " + Text(answer["message"]);
  }
  if (kind == "httpStatus") return "HTTP " + Text(answer["status"]);
  return "raw body";
}

}  // namespace

std::string GroupedNumber(unsigned long long n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string RenderRunReport(const std::vector<Json::Value>& cloud,
                            const std::vector<Json::Value>& local) {
  std::ostringstream out;

  // Taxpayers, in the order the agent first asked for their configuration.
  std::vector<std::string> order;
  std::map<std::string, Json::Value> lastConfig;  // taxNo -> answer
  std::map<std::string, Json::Value> firstQuery;  // taxNo -> inner
  std::map<std::string, int> queries;
  std::map<std::string, std::string> taskUrls;  // taxNo + "\n" + ruleId -> url
  for (const Json::Value& r : cloud) {
    std::string taxNo = r["taxNo"].asString();
    if (r["interface"].asString() == kInfo && r["decoded"].asBool()) {
      if (!firstQuery.count(taxNo)) {
        order.push_back(taxNo);
        firstQuery[taxNo] = r["inner"];
      }
      lastConfig[taxNo] = r["answer"];
      ++queries[taxNo];
    }
    const Json::Value& content = r["answer"]["content"];
    if ((r["interface"].asString() == kFetch || r["interface"].asString() == kUpload) &&
        content.isArray()) {
      for (const Json::Value& task : content) {
        if (task.isObject() && task["ruleId"].isString()) {
          taskUrls[taxNo + "\n" + task["ruleId"].asString()] = Text(task["url"]);
        }
      }
    }
  }

  out << "What crossed the wire, in order:\n";
  for (const Json::Value& r : cloud) {
    std::string interfaceCode = r["interface"].asString();
    const Json::Value& answer = r["answer"];
    const Json::Value& content = answer["content"];
    out << "  " << Padded("[" + std::to_string(r["seq"].asInt()) + "]", 5) << " "
        << Padded(interfaceCode.empty() ? r["path"].asString() : interfaceCode, 18) << " "
        << Padded(r["taxNo"].asString(), 20) << " -> ";
    if (!r["decoded"].asBool()) {
      out << "not decoded, " << Outcome(answer);
    } else if (answer["kind"].asString() != "success") {
      out << Outcome(answer);
    } else if (interfaceCode == kRunLog) {
      out << "code 0000";
    } else if (interfaceCode == kInfo) {
      out << "code 0, configuration";
    } else if (interfaceCode == kFetch) {
      out << "code 0, " << Count(content.isArray() ? content.size() : 0, "task");
    } else if (content.isArray() && content.size() > 0) {
      out << "code 0, chains " << Count(content.size(), "task");
    } else {
      out << "code 0";
    }
    out << "\n";
  }

  out << "\nTaxpayers the agent found and queried: " << order.size() << "\n";
  for (const std::string& taxNo : order) {
    const Json::Value& q = firstQuery[taxNo];
    out << "  " << Padded(taxNo, 20) << " machine " << Padded(Text(q["machineNo"]), 3)
        << " areaCode " << Padded(Text(q["areaCode"]), 18) << " agreed items " << Text(q["kpAuth"])
        << "\n";
  }

  out << "\nConfiguration per taxpayer (CLD_INFOQRY answer):\n";
  for (const std::string& taxNo : order) {
    const Json::Value& a = lastConfig[taxNo];
    out << "  " << Padded(taxNo, 20) << " ";
    if (a["kind"].asString() == "success") {
      const Json::Value& c = a["content"];
      std::string processes = Text(c["processList"]);
      out << "timeInterval " << Text(c["timeInterval"]) << "  taxCount " << Text(c["taxCount"])
          << "  memory " << Text(c["memory"]) << "  authData " << Text(c["authData"])
          << "  processList " << (processes.empty() ? "-" : processes);
    } else {
      out << Outcome(a);
    }
    if (queries[taxNo] > 1) out << "  (" << queries[taxNo] << " queries)";
    out << "\n";
  }

  int decisions = 0;
  int tasksHandedOut = 0;
  for (const Json::Value& r : cloud) {
    if (r["interface"].asString() != kFetch) continue;
    ++decisions;
    if (r["answer"]["content"].isArray()) tasksHandedOut += r["answer"]["content"].size();
  }
  out << "\nFetch decisions (CLD_QSPD): " << Count(decisions, "request") << ", "
      << Count(tasksHandedOut, "task") << " handed out\n";

  int uploads = 0;
  int compressedUploads = 0;
  unsigned long long jsonBytes = 0;
  unsigned long long wireBytes = 0;
  std::ostringstream rows;
  for (const Json::Value& r : cloud) {
    if (r["interface"].asString() != kUpload || !r["decoded"].asBool()) continue;
    ++uploads;
    const Json::Value& inner = r["inner"];
    std::string taxNo = r["taxNo"].asString();
    std::string ruleId = Text(inner["ruleId"]);
    bool compressed = r["zipCode"].asString() == "1";
    compressedUploads += compressed ? 1 : 0;
    jsonBytes += r["innerBytes"].asUInt64();
    wireBytes += r["bodyBytes"].asUInt64();
    const Json::Value& invoices = inner["response"]["data"]["invoices"];
    auto url = taskUrls.find(taxNo + "\n" + ruleId);
    rows << "  " << Padded(taxNo, 20) << " " << Padded(ruleId, 18) << " "
         << Padded(url == taskUrls.end() ? "?" : url->second, 26) << " "
         << Padded(invoices.isArray() ? Count(invoices.size(), "invoice") : "-", 13) << " "
         << GroupedNumber(r["innerBytes"].asUInt64()) << " B JSON -> "
         << GroupedNumber(r["bodyBytes"].asUInt64()) << " B packet "
         << (compressed ? "(compressed)" : "(plain)") << "  " << Outcome(r["answer"]);
    const Json::Value& chained = r["answer"]["content"];
    if (r["answer"]["kind"].asString() == "success" && chained.isArray() && chained.size() > 0) {
      rows << ", chained " << Count(chained.size(), "task");
    }
    rows << "\n";
  }
  out << "\nTasks executed (results uploaded with CLD_QSSC): " << uploads << "\n" << rows.str();
  out << "\nBytes uploaded: " << GroupedNumber(jsonBytes) << " B of task results as JSON, "
      << GroupedNumber(wireBytes) << " B of packets on the wire; " << compressedUploads << " of "
      << uploads << " uploads compressed (zipCode 1)\n";

  if (!local.empty()) {
    int answered = 0;
    int invoiceCount = 0;
    std::ostringstream failures;
    for (const Json::Value& r : local) {
      if (r["status"].asInt() == 200) {
        ++answered;
        invoiceCount += r["invoices"].asInt();
      } else {
        failures << "  " << r["path"].asString() << " answered HTTP " << r["status"].asInt()
                 << "\n";
      }
    }
    out << "\nLocal client requests: " << local.size() << ", " << answered << " answered with "
        << Count(invoiceCount, "invoice") << ", " << local.size() - answered << " failed\n"
        << failures.str();
  }

  std::ostringstream broken;
  for (const Json::Value& r : cloud) {
    if (r["decoded"].asBool()) continue;
    broken << "  [" << r["seq"].asInt() << "] " << r["path"].asString() << ": "
           << r["error"].asString() << "\n";
  }
  if (!broken.str().empty()) out << "\nRequests that did not decode:\n" << broken.str();

  out << "\nRun summary as the log service received it (ECXML_ELK_LOG_INV):\n";
  bool any = false;
  for (const Json::Value& r : cloud) {
    if (r["interface"].asString() != kRunLog || !r["decoded"].asBool()) continue;
    any = true;
    out << "  topic " << Text(r["inner"]["topic"]) << ", answered "
        << (r["answer"]["kind"].asString() == "success" ? "0000" : Outcome(r["answer"])) << ":\n";
    for (const std::string& line : SummaryLines(Text(r["inner"]["errMsg"]))) {
      out << "    " << line << "\n";
    }
  }
  if (!any) out << "  (none: the run recorded no failure)\n";
  return out.str();
}

}  // namespace sandbox
