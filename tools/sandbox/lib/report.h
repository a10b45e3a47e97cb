// The demo's account of one run, made from the simulators' JSON-lines records.
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

namespace sandbox {

// Sections: taxpayers the agent queried, configuration per taxpayer, fetch decisions, tasks
// executed (uploads with sizes and compression), bytes uploaded, local-client requests, requests
// that did not decode, and the run summary as the log service received it.
std::string RenderRunReport(const std::vector<Json::Value>& cloudRecords,
                            const std::vector<Json::Value>& localRecords);

// 1234567 -> "1,234,567".
std::string GroupedNumber(unsigned long long n);

}  // namespace sandbox
