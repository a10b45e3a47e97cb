#include "collect/fetch_task.h"

#include "cloud/compact_json.h"
#include "net/url.h"

namespace {

bool IsReadableAsText(const Json::Value& member) { return !member.isArray() && !member.isObject(); }

}  // namespace

std::string TaskMemberText(const Json::Value& task, const char* name) {
  if (!task.isObject()) return std::string();
  const Json::Value& member = task[name];
  if (!IsReadableAsText(member)) return std::string();
  return member.asString();
}

bool PrepareLocalRequest(const Json::Value& task, const std::string& baseUrl, std::string& url,
                         std::string& requestText, std::string& errorText) {
  if (!task.isObject()) {
    errorText = "取数任务不是Json对象";
    return false;
  }
  for (const char* name : {"url", "ruleId", "attach"}) {
    if (!IsReadableAsText(task[name])) {
      errorText = std::string("取数任务的") + name + "不是文本";
      return false;
    }
  }
  const std::string path = TaskMemberText(task, "url");
  if (!path.empty() && path[0] != '/') {
    errorText = "取数任务的url必须为空或以/开头";
    return false;
  }
  url = JoinBaseAndPath(baseUrl, path);
  requestText = CompactJsonText(task["request"]);
  return true;
}
