#include "cloud/outer_answer.h"

#include "cloud/json_text_reader.h"
#include "cloud/read_rules.h"
#include "diag/aprintf.h"

bool ReadOuterAnswer(const std::string& text, const char* logPrefix, OuterAnswer& answer,
                     std::string& errorText) {
  if (!ReadJsonText(text, answer.root)) return false;
  if (!answer.root.isObject() && !answer.root.isArray() && !answer.root.isNull()) {
    errorText = "不是正确的Json对象或数组";
    aprintf1("%s%s", logPrefix, errorText.c_str());
    aprintf1("\n");
    return false;
  }
  return ReadMemberText(answer.root, "code", answer.code, errorText) &&
         ReadMemberText(answer.root, "message", answer.message, errorText);
}
