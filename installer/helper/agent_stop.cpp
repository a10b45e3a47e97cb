#include <windows.h>
// needs the declarations of windows.h first
#include <tlhelp32.h>

#include "setup_steps.h"

namespace setup {

namespace {

const wchar_t* const kAgentImageNames[] = {L"Quillmark.exe", L"Quillmark.com"};
constexpr DWORD kCloseWaitMs = 5000;
constexpr DWORD kTerminateWaitMs = 30000;

bool IsAgentImageName(const wchar_t* name) {
  for (const wchar_t* agent : kAgentImageNames) {
    if (CompareStringOrdinal(name, -1, agent, -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

// The long form of a path that exists ("C:\PROGRA~1" names the same folder as "C:\Program Files").
std::wstring LongPath(const std::wstring& path) {
  std::wstring result(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetLongPathNameW(path.c_str(), &result[0], static_cast<DWORD>(result.size()));
    if (length == 0) return path;
    if (length < result.size()) {
      result.resize(length);
      return result;
    }
    result.resize(length);
  }
}

std::wstring ImageFolder(HANDLE process) {
  std::wstring image(32768, L'\0');
  DWORD length = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process, 0, &image[0], &length)) return std::wstring();
  image.resize(length);
  size_t separator = image.find_last_of(L'\\');
  if (separator == std::wstring::npos) return std::wstring();
  return LongPath(image.substr(0, separator));
}

// An agent running as SYSTEM can be ended by an administrator only with this privilege.
void EnableDebugPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}

struct Agent {
  DWORD pid = 0;
  HANDLE process = nullptr;
};

BOOL CALLBACK CloseWindowOfAgent(HWND window, LPARAM parameter) {
  auto* agent = reinterpret_cast<std::pair<DWORD, bool>*>(parameter);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == agent->first && PostMessageW(window, WM_CLOSE, 0, 0)) agent->second = true;
  return TRUE;
}

}  // namespace

DWORD StopAgents(const std::wstring& folder, const StepLog& log) {
  const std::wstring target = LongPath(FullPath(folder));
  EnableDebugPrivilege();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return GetLastError();
  std::vector<Agent> agents;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId() || !IsAgentImageName(entry.szExeFile)) {
      continue;
    }
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                    entry.th32ProcessID);
    if (process == nullptr) {
      log.Append(L"agent not examined (error " + std::to_wstring(GetLastError()) + L"): pid " +
                 std::to_wstring(entry.th32ProcessID));
      continue;
    }
    if (SamePath(ImageFolder(process), target)) {
      agents.push_back({entry.th32ProcessID, process});
    } else {
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  if (agents.empty()) {
    log.Append(L"no agent running from " + target);
    return ERROR_SUCCESS;
  }

  // First as the tray's Exit does, so the agent ends its run as it would by hand.
  bool anyClosed = false;
  for (const Agent& agent : agents) {
    std::pair<DWORD, bool> closing(agent.pid, false);
    EnumWindows(CloseWindowOfAgent, reinterpret_cast<LPARAM>(&closing));
    anyClosed = anyClosed || closing.second;
  }
  DWORD result = ERROR_SUCCESS;
  for (const Agent& agent : agents) {
    const std::wstring pid = std::to_wstring(agent.pid);
    if (anyClosed && WaitForSingleObject(agent.process, kCloseWaitMs) == WAIT_OBJECT_0) {
      log.Append(L"agent closed: pid " + pid + L" in " + target);
    } else {
      TerminateProcess(agent.process, 1);
      if (WaitForSingleObject(agent.process, kTerminateWaitMs) == WAIT_OBJECT_0) {
        log.Append(L"agent ended: pid " + pid + L" in " + target);
      } else {
        log.Append(L"agent still running: pid " + pid + L" in " + target);
        result = ERROR_TIMEOUT;
      }
    }
    CloseHandle(agent.process);
  }
  return result;
}

}  // namespace setup
