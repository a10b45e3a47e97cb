#include "file_handles.h"
#include "setup_steps.h"

namespace setup {

const wchar_t kTaskName[] = L"Quillmark";

namespace {

// schtasks returns within seconds; a hung one must not hold the installation forever.
constexpr DWORD kTaskSchedulerWaitMs = 120000;

std::wstring XmlText(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    switch (c) {
      case L'&':
        escaped += L"&amp;";
        break;
      case L'<':
        escaped += L"&lt;";
        break;
      case L'>':
        escaped += L"&gt;";
        break;
      case L'"':
        escaped += L"&quot;";
        break;
      case L'\'':
        escaped += L"&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Triggers, principal and settings of each kind; the order of elements is the schema's.
const wchar_t kSystemTask[] =
    L"  <RegistrationInfo><Description>Quillmark invoice collection: a run at each logon and every "
    L"hour, as SYSTEM.</Description></RegistrationInfo>\r\n"
    L"  <Triggers>\r\n"
    L"    <LogonTrigger><Enabled>true</Enabled><Delay>PT2M</Delay></LogonTrigger>\r\n"
    L"    <CalendarTrigger>\r\n"
    L"      <Repetition><Interval>PT1H</Interval><Duration>P1D</Duration>"
    L"<StopAtDurationEnd>false</StopAtDurationEnd></Repetition>\r\n"
    L"      <StartBoundary>2024-01-01T00:00:00</StartBoundary>\r\n"
    L"      <Enabled>true</Enabled>\r\n"
    L"      <RandomDelay>PT30M</RandomDelay>\r\n"
    L"      <ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>\r\n"
    L"    </CalendarTrigger>\r\n"
    L"  </Triggers>\r\n"
    L"  <Principals><Principal id=\"Author\"><UserId>S-1-5-18</UserId>"
    L"<RunLevel>HighestAvailable</RunLevel></Principal></Principals>\r\n"
    L"  <Settings>\r\n"
    L"    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\r\n"
    L"    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\r\n"
    L"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\r\n"
    L"    <RunOnlyIfNetworkAvailable>true</RunOnlyIfNetworkAvailable>\r\n"
    L"    <Enabled>true</Enabled>\r\n"
    L"    <ExecutionTimeLimit>PT4H</ExecutionTimeLimit>\r\n"
    L"  </Settings>\r\n";

// The group Users (S-1-5-32-545): runs in the session of whoever logs on, elevated for
// administrators, with no prompt; the agent shows its tray icon there.
const wchar_t kLogonTask[] =
    L"  <RegistrationInfo><Description>Quillmark invoice collection: one run at each "
    L"logon.</Description></RegistrationInfo>\r\n"
    L"  <Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>\r\n"
    L"  <Principals><Principal id=\"Author\"><GroupId>S-1-5-32-545</GroupId>"
    L"<RunLevel>HighestAvailable</RunLevel></Principal></Principals>\r\n"
    L"  <Settings>\r\n"
    L"    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\r\n"
    L"    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\r\n"
    L"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\r\n"
    L"    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\r\n"
    L"    <Enabled>true</Enabled>\r\n"
    L"  </Settings>\r\n";

}  // namespace

std::wstring TaskDefinitionXml(TaskKind kind, const std::wstring& folder) {
  const std::wstring escapedFolder = XmlText(FullPath(folder));
  std::wstring xml =
      L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
      L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n";
  xml += kind == TaskKind::kSystem ? kSystemTask : kLogonTask;
  xml += L"  <Actions Context=\"Author\"><Exec>\r\n";
  xml += L"    <Command>" + escapedFolder + L"\\Quillmark.exe</Command>\r\n";
  xml += L"    <WorkingDirectory>" + escapedFolder + L"</WorkingDirectory>\r\n";
  xml += L"  </Exec></Actions>\r\n";
  xml += L"</Task>\r\n";
  return xml;
}

DWORD RunTaskScheduler(const std::wstring& arguments, const StepLog& log) {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return GetLastError();
  const std::wstring program = std::wstring(system) + L"\\schtasks.exe";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    return GetLastError();
  }
  CloseHandle(process.hThread);
  DWORD status = ERROR_TIMEOUT;
  if (WaitForSingleObject(process.hProcess, kTaskSchedulerWaitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  } else {
    TerminateProcess(process.hProcess, ERROR_TIMEOUT);
  }
  CloseHandle(process.hProcess);
  log.Append(L"schtasks " + arguments + L": exit status " + std::to_wstring(status));
  return status == 0 ? ERROR_SUCCESS : ERROR_FUNCTION_FAILED;
}

DWORD RegisterTask(const std::wstring& folder, TaskKind kind, const StepLog& log) {
  const std::wstring definition = FullPath(folder) + L"\\" + kLogFolderName + L"\\task.xml";
  const std::wstring fresh = definition + L".new";
  // A new file that only Administrators and SYSTEM can open, open for reading only, and for no
  // one else's writing, while schtasks reads it: what it reads is what was written.
  DeleteFileW(fresh.c_str());
  DWORD error = WriteUtf16(fresh, TaskDefinitionXml(kind, folder), kSettingsFileSddl);
  if (error != ERROR_SUCCESS) return error;
  Handle held(CreateFileW(fresh.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  ObjectFacts facts;
  if (!held.valid() || !ReadFacts(held.get(), facts) || facts.link || facts.names != 1) {
    error = held.valid() ? ERROR_BAD_FILE_TYPE : GetLastError();
    held.reset();
    DeleteFileW(fresh.c_str());
    return error;
  }
  log.Append(
      L"task definition written to a new file for Administrators and SYSTEM only, held "
      L"while schtasks reads it: " +
      fresh);
  error = RunTaskScheduler(
      L"/Create /TN " + std::wstring(kTaskName) + L" /XML \"" + fresh + L"\" /F", log);
  held.reset();
  // Kept as a record of what schtasks was given; nothing reads it again.
  if (!MoveFileExW(fresh.c_str(), definition.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(fresh.c_str());
  }
  if (error == ERROR_SUCCESS) {
    log.Append(std::wstring(L"task registered: ") + kTaskName +
               (kind == TaskKind::kSystem ? L" (system), " : L" (logon), ") + definition);
  }
  return error;
}

DWORD DeleteTask(const StepLog& log) {
  return RunTaskScheduler(L"/Delete /TN " + std::wstring(kTaskName) + L" /F", log);
}

}  // namespace setup
