// `quillmark --check`: a read-only diagnosis of what a run would find. It sends nothing to the
// cloud, calls none of the local client's data paths (it only asks "OPTIONS *"), ends no process,
// writes no file and does not take the single-instance guard, so it works beside a running agent.
#pragma once

#include <string>
#include <vector>

enum class CheckStatus { kOk, kProblem };

struct CheckItem {
  std::string group;  // "settings", "services", "client", "taxpayers", "machine", "reachability"
  std::string name;
  CheckStatus status = CheckStatus::kOk;
  std::string reason;  // one line; never a key's value. Texts are in the ANSI code page.
};

using CheckList = std::vector<CheckItem>;

// Every item, in report order.
CheckList RunChecks();

bool AllChecksOk(const CheckList& items);

// The aligned report for people, and the same items as one JSON object for machines.
std::string CheckReportText(const CheckList& items);
std::string CheckReportJson(const CheckList& items);

// Runs the checks: the report in `output`, the exit status (0 when every item is ok, else 1).
int RunCheckCommand(bool json, std::string& output);
