// The run record as JSON: last-run.json (indented) and one line of runs.jsonl per run.
#pragma once

#include <json/value.h>

#include <string>

#include "record/run_record.h"

Json::Value RunRecordToJson(const RunRecord& record);
// False with `error` saying what is wrong when `value` is not a run record of this form; a record
// of a later format than this version knows sets `newerFormat` (when given) instead of being
// called damaged.
bool RunRecordFromJson(const Json::Value& value, RunRecord& record, Message& error,
                       bool* newerFormat = nullptr);

// Indented text with a final line feed (last-run.json), and one line with its line feed (the
// history). Both are UTF-8 with the characters unescaped.
std::string RunRecordFileText(const RunRecord& record);
std::string RunRecordLine(const RunRecord& record);

// `value` indented by two spaces, UTF-8 with the characters unescaped, with a final line feed:
// last-run.json and the JSON reports of `--status` and `--check`. With `asciiOnly` every other
// character is written as a \u escape, which every console code page carries.
std::string IndentedJsonText(const Json::Value& value, bool asciiOnly = false);

// Parses one record from text; false with `error` when it is not JSON (nesting too deep included)
// or not a run record, or with `newerFormat` set as for RunRecordFromJson.
bool ParseRunRecord(const std::string& text, RunRecord& record, Message& error,
                    bool* newerFormat = nullptr);
