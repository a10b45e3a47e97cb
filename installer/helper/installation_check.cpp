// The finish page's "check this installation": the installed agent's own --check, kept as a
// report a person can read. The agent is a GUI program, so its output is caught in a file.
#include "file_handles.h"
#include "security_descriptor.h"
#include "setup_steps.h"

#include "platform/win32/wide_text.h"

namespace setup {

namespace {

std::string ReadAll(HANDLE file) {
  std::string bytes;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  return bytes;
}

// Line breaks as CRLF, whatever the agent wrote (its runtime may or may not translate them).
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') continue;
    if (text[i] == L'\n') out += L'\r';
    out += text[i];
  }
  return out;
}

// Runs the agent with its output going to `captured`, then makes the report.
DWORD CaptureCheck(const std::wstring& folder, const std::wstring& captured,
                   const CheckHeadings& headings, DWORD timeoutMs, DWORD& agentStatus,
                   std::wstring& report) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  Handle output(CreateFileW(captured.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr));
  if (!output.valid()) return GetLastError();

  const std::wstring image = folder + L"\\Quillmark.exe";
  std::wstring commandLine = L"\"" + image + L"\" --check";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(image.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, folder.c_str(), &startup, &process)) {
    return GetLastError();
  }
  CloseHandle(process.hThread);
  Handle agent(process.hProcess);
  std::wstring heading;
  if (WaitForSingleObject(agent.get(), timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(agent.get(), ERROR_TIMEOUT);
    WaitForSingleObject(agent.get(), 5000);
    agentStatus = WAIT_TIMEOUT;
    heading = headings.timedOut;
  } else {
    GetExitCodeProcess(agent.get(), &agentStatus);
    if (agentStatus == 0) {
      heading = headings.ok;
    } else if (agentStatus == 1) {
      heading = headings.problems;
    } else {
      heading = headings.failed + L" " + std::to_wstring(agentStatus);
    }
  }
  report = WithCrLf(heading + L"\n\n" + AnsiToWide(ReadAll(output.get())));
  return ERROR_SUCCESS;
}

}  // namespace

DWORD WriteUtf16(const std::wstring& path, const std::wstring& text, const wchar_t* sddl) {
  SecurityDescriptor descriptor(sddl != nullptr ? sddl : L"");
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  if (sddl != nullptr && !descriptor.valid()) return GetLastError();
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, sddl != nullptr ? &attributes : nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return GetLastError();
  const std::wstring content = L"\xFEFF" + text;
  const DWORD size = static_cast<DWORD>(content.size() * sizeof(wchar_t));
  DWORD written = 0;
  if (!WriteFile(file.get(), content.data(), size, &written, nullptr)) return GetLastError();
  return written == size ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

DWORD RunInstallationCheck(const std::wstring& folder, const std::wstring& reportFile,
                           const CheckHeadings& headings, DWORD timeoutMs, DWORD& agentStatus,
                           std::wstring& report) {
  agentStatus = 0;
  report.clear();
  const std::wstring captured = reportFile + L".out";
  DeleteFileW(captured.c_str());
  DWORD result = CaptureCheck(folder, captured, headings, timeoutMs, agentStatus, report);
  // Deleted when closed, and once more for systems that keep it: only the report stays.
  DeleteFileW(captured.c_str());
  if (result != ERROR_SUCCESS) return result;
  // A new file each time, for administrators only: it names the taxpayers.
  DeleteFileW(reportFile.c_str());
  return WriteUtf16(reportFile, report, kLogFileSddl);
}

}  // namespace setup
