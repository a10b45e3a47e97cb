// `quillmark --check`: a read-only diagnosis of what a run would find. It sends nothing to the
// cloud, calls none of the local client's data paths (it only asks "OPTIONS *"), ends no process,
// writes no file and does not take the single-instance guard, so it works beside a running agent.
#pragma once

#include <string>
#include <vector>

#include "lang/message.h"

enum class CheckStatus { kOk, kProblem };

struct CheckItem {
  std::string group;  // "settings", "services", "client", "taxpayers", "machine", "reachability"
  Message name;       // a word of the catalogue, or a name (key, file, tax number) as a value
  CheckStatus status = CheckStatus::kOk;
  Message reason;  // one line; never a key's value. Values are UTF-8.
};

using CheckList = std::vector<CheckItem>;

// Every item, in report order.
CheckList RunChecks();

bool AllChecksOk(const CheckList& items);

// The aligned report for people in `language` (UTF-8), and the same items as one JSON object for
// machines (English names and reasons).
std::string CheckReportText(const CheckList& items, Language language);
std::string CheckReportJson(const CheckList& items);

// Runs the checks: the report in `output` (the text as the console takes it), the exit status (0
// when every item is ok, else 1).
int RunCheckCommand(bool json, Language language, std::string& output);
