// `quillmark --check`: gathers the items and renders them.
#include "app/check.h"

#include <json/value.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "app/check_items.h"
#include "app/entry.h"
#include "net/curl_model.h"
#include "platform/console.h"
#include "record/run_record_json.h"

namespace {

struct GroupTitle {
  const char* group;
  TextId title;
};

constexpr GroupTitle kGroupTitles[] = {
    {"settings", TextId::kGroupSettings}, {"services", TextId::kGroupServices},
    {"client", TextId::kGroupClient},     {"taxpayers", TextId::kGroupTaxpayers},
    {"machine", TextId::kGroupMachine},   {"reachability", TextId::kGroupReachability},
};

std::string TitleOf(const std::string& group, Language language) {
  for (const GroupTitle& entry : kGroupTitles) {
    if (group == entry.group) return Message(entry.title).ForPeople(language);
  }
  return group;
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

std::string CheckReportText(const CheckList& items, Language language) {
  // Columns as a terminal shows them: a Chinese character takes two.
  std::vector<std::string> names;
  size_t nameWidth = 0;
  for (const CheckItem& item : items) {
    names.push_back(item.name.ForPeople(language));
    nameWidth = std::max(nameWidth, DisplayWidth(names.back()));
  }
  const std::string ok = Message(TextId::kCheckOk).ForPeople(language);
  const std::string problem = Message(TextId::kCheckProblem).ForPeople(language);
  const size_t statusWidth = std::max(DisplayWidth(ok), DisplayWidth(problem)) + 2;
  std::string text = Message(TextId::kCheckHeading, kAgentVersion).ForPeople(language) + "\n";
  std::string group;
  for (size_t i = 0; i < items.size(); ++i) {
    const CheckItem& item = items[i];
    if (item.group != group) {
      group = item.group;
      text += "\n" + TitleOf(group, language) + "\n";
    }
    text += "  " + PadToColumns(item.status == CheckStatus::kOk ? ok : problem, statusWidth);
    text += PadToColumns(names[i], nameWidth + 2) + item.reason.ForPeople(language) + "\n";
  }
  const size_t problems = ProblemCount(items);
  const Message verdict = problems == 0   ? Message(TextId::kCheckAllInOrder)
                          : problems == 1 ? Message(TextId::kCheckOneProblem, problems)
                                          : Message(TextId::kCheckProblems, problems);
  return text + "\n" + verdict.ForPeople(language) + "\n";
}

std::string CheckReportJson(const CheckList& items) {
  Json::Value report(Json::objectValue);
  report["version"] = kAgentVersion;
  report["ok"] = AllChecksOk(items);
  report["problems"] = static_cast<Json::UInt64>(ProblemCount(items));
  Json::Value& list = report["items"] = Json::Value(Json::arrayValue);
  for (const CheckItem& item : items) {
    Json::Value entry(Json::objectValue);
    // For programs: English, in UTF-8 everywhere.
    entry["group"] = item.group;
    entry["name"] = item.name.English();
    entry["status"] = item.status == CheckStatus::kOk ? "ok" : "problem";
    entry["reason"] = item.reason.English();
    list.append(entry);
  }
  return IndentedJsonText(report, ConsoleJsonIsAscii());
}

int RunCheckCommand(bool json, Language language, std::string& output) {
  const CheckList items = RunChecks();
  output = json ? CheckReportJson(items) : ConsoleText(CheckReportText(items, language));
  return AllChecksOk(items) ? 0 : 1;
}
