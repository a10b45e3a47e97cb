// What the simulators print and record: a readable account of each exchange, and one JSON object
// per exchange for files of JSON lines (the demo's report is made from those).
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sandbox/lib/cloud_simulator.h"
#include "sandbox/lib/local_client_simulator.h"

namespace sandbox {

Json::Value CloudExchangeRecord(const CloudExchange& exchange);
Json::Value LocalRequestRecord(const LocalRequest& request);

// Several indented lines, ending with a line feed. Long JSON is cut at `limit` bytes.
std::string DescribeCloudExchange(const CloudExchange& exchange, size_t limit = 600);
std::string DescribeLocalRequest(const LocalRequest& request, size_t limit = 300);

// `text` cut at `limit` bytes on a UTF-8 character boundary, with a note of the full length.
std::string Excerpt(const std::string& text, size_t limit);

// One compact JSON line (no line feed at its end).
std::string JsonLine(const Json::Value& value);

// A run summary cut after each full-width "；" (and the blank that may follow it).
std::vector<std::string> SummaryLines(const std::string& summary);

// Reads a file of JSON lines; blank lines are skipped.
bool ReadJsonLines(const std::string& path, std::vector<Json::Value>& values, std::string& error);

}  // namespace sandbox
