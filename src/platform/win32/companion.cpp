#include "platform/win32/companion.h"

#include <thread>

#include "platform/win32/system_message.h"

namespace {

// Copies `from` to `to` until `from` ends; a failed write drops the rest but keeps reading, so
// the program never blocks on a full pipe.
void Pump(HANDLE from, HANDLE to) {
  char buffer[4096];
  DWORD got = 0;
  bool writable = to != nullptr && to != INVALID_HANDLE_VALUE;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD offset = 0;
    while (writable && offset < got) {
      DWORD written = 0;
      if (!WriteFile(to, buffer + offset, got - offset, &written, nullptr) || written == 0) {
        writable = false;
      }
      offset += written;
    }
  }
}

void WriteLine(HANDLE to, const std::wstring& text) {
  const std::wstring line = text + L"\r\n";
  DWORD written = 0;
  if (GetFileType(to) == FILE_TYPE_CHAR &&
      WriteConsoleW(to, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    return;
  }
  const int size = WideCharToMultiByte(CP_ACP, 0, line.data(), static_cast<int>(line.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, line.data(), static_cast<int>(line.size()), &bytes[0], size,
                        nullptr, nullptr);
  }
  WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

std::wstring ArgumentsAfterProgramName(const std::wstring& commandLine) {
  size_t end = 0;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    end = commandLine.find(L'"', 1);
    end = end == std::wstring::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(L" \t");
    if (end == std::wstring::npos) end = commandLine.size();
  }
  return commandLine.substr(end);
}

std::wstring StartFailureText(const std::wstring& program, DWORD error) {
  if (error == kErrorElevationRequired) {
    return L"Quillmark needs administrator rights: run it from a Command Prompt or PowerShell "
           L"opened with \"Run as administrator\".";
  }
  return L"Quillmark: cannot start " + program + L": " + SystemMessage(error);
}

DWORD RunRelayed(const std::wstring& program, const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  HANDLE ownOut = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE ownErr = GetStdHandle(STD_ERROR_HANDLE);
  if (!CreatePipe(&outRead, &outWrite, &inheritable, 0) ||
      !CreatePipe(&errRead, &errWrite, &inheritable, 0)) {
    WriteLine(ownErr, StartFailureText(program, GetLastError()));
    return kCannotStartStatus;
  }
  // Only the child's ends are inherited.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const bool separated = arguments.empty() || arguments[0] == L' ' || arguments[0] == L'\t';
  std::wstring commandLine = L"\"" + program + L"\"" + (separated ? L"" : L" ") + arguments;
  const BOOL started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  DWORD status = kCannotStartStatus;
  if (!started) {
    WriteLine(ownErr, StartFailureText(program, startError));
    if (startError == kErrorElevationRequired) status = kElevationRequiredStatus;
  } else {
    std::thread errors(Pump, errRead, ownErr);
    Pump(outRead, ownOut);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return status;
}
