// `quillmark --check`: gathers the items and renders them.
#include "app/check.h"

#include <json/value.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "app/check_items.h"
#include "app/entry.h"
#include "codec/text.h"
#include "net/curl_model.h"
#include "record/run_record_json.h"

namespace {

struct GroupTitle {
  const char* group;
  const char* title;
};

constexpr GroupTitle kGroupTitles[] = {
    {"settings", "Deployment settings"},
    {"services", "Service addresses"},
    {"client", "Invoicing client"},
    {"taxpayers", "Taxpayers"},
    {"machine", "Machine"},
    {"reachability", "Reachability"},
};

const char* TitleOf(const std::string& group) {
  for (const GroupTitle& entry : kGroupTitles) {
    if (group == entry.group) return entry.title;
  }
  return group.c_str();
}

size_t ProblemCount(const CheckList& items) {
  return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const CheckItem& item) {
    return item.status == CheckStatus::kProblem;
  }));
}

}  // namespace

CheckList RunChecks() {
  CheckList items;
  DeploySettings settings;
  CheckSettings(items, settings);
  std::string collectUrl, logUrl;
  CheckServiceAddresses(items, settings, collectUrl, logUrl);
  CheckInvoicingClient(items);
  CheckMachine(items);
  GlobalTransportInit();
  CheckReachability(items, settings, collectUrl, logUrl);
  return items;
}

bool AllChecksOk(const CheckList& items) { return ProblemCount(items) == 0; }

std::string CheckReportText(const CheckList& items) {
  size_t nameWidth = 0;
  for (const CheckItem& item : items) nameWidth = std::max(nameWidth, item.name.size());
  std::string text = std::string("Quillmark ") + kAgentVersion + " check\n";
  std::string group;
  for (const CheckItem& item : items) {
    if (item.group != group) {
      group = item.group;
      text += std::string("\n") + TitleOf(group) + "\n";
    }
    text += item.status == CheckStatus::kOk ? "  ok       " : "  PROBLEM  ";
    text += item.name + std::string(nameWidth - item.name.size() + 2, ' ') + item.reason + "\n";
  }
  const size_t problems = ProblemCount(items);
  if (problems == 0) {
    text += "\nEverything the run needs is in order.\n";
  } else {
    text += "\n" + std::to_string(problems) + (problems == 1 ? " problem" : " problems") +
            ": the run would not work as it should.\n";
  }
  return text;
}

std::string CheckReportJson(const CheckList& items) {
  Json::Value report(Json::objectValue);
  report["version"] = kAgentVersion;
  report["ok"] = AllChecksOk(items);
  report["problems"] = static_cast<Json::UInt64>(ProblemCount(items));
  Json::Value& list = report["items"] = Json::Value(Json::arrayValue);
  for (const CheckItem& item : items) {
    Json::Value entry(Json::objectValue);
    // Items are ANSI text (GBK on Chinese Windows); JSON is UTF-8 everywhere.
    entry["group"] = item.group;
    entry["name"] = AnsiToUtf8(item.name);
    entry["status"] = item.status == CheckStatus::kOk ? "ok" : "problem";
    entry["reason"] = AnsiToUtf8(item.reason);
    list.append(entry);
  }
  return IndentedJsonText(report);
}

int RunCheckCommand(bool json, std::string& output) {
  const CheckList items = RunChecks();
  output = json ? CheckReportJson(items) : CheckReportText(items);
  return AllChecksOk(items) ? 0 : 1;
}
