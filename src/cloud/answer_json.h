// The local client's answer as the upload carries it, read once without building a JSON tree.
#pragma once

#include <json/value.h>

#include <string>

// The answer as the JSON value that is uploaded: the answer read by jsoncpp's Reader (comments
// allowed, text after the root value ignored), or, when it is not valid JSON (nesting beyond the
// reader's depth limit included), the answer text itself as a JSON string so that nothing is lost.
Json::Value AnswerToJson(const std::string& answer);

// Appends the compact JSON text of AnswerToJson(answer) to `out`, without the final line feed.
// The bytes are the same; common answers are read in one pass without a tree, the rest through
// AnswerToJson.
void AppendAnswerJson(const std::string& answer, std::string& out);

// The one-pass reader alone: false, with `out` as it was, for an answer it leaves to the tree
// (comments, numbers out of the double range, lone surrogates, deep nesting, anything invalid).
bool AppendAnswerJsonDirect(const std::string& answer, std::string& out);
