#include "platform/win32/companion.h"

#include <thread>

#include "platform/win32/wide_text.h"

namespace {

// Where the output is no console: the console's output code page, or the ANSI code page when
// there is no console.
UINT RedirectedOutputCodePage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetACP();
}

bool WriteBytes(HANDLE to, const char* data, DWORD size) {
  DWORD offset = 0;
  while (offset < size) {
    DWORD written = 0;
    if (!WriteFile(to, data + offset, size - offset, &written, nullptr) || written == 0) {
      return false;
    }
    offset += written;
  }
  return true;
}

// Writes UTF-16 text: as it is to a console, else in RedirectedOutputCodePage().
bool WriteText(HANDLE to, const std::wstring& text) {
  if (text.empty()) return true;
  DWORD written = 0;
  if (GetFileType(to) == FILE_TYPE_CHAR &&
      WriteConsoleW(to, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return true;
  }
  const std::string bytes = WideToMultiByte(RedirectedOutputCodePage(), text);
  if (bytes.empty()) return false;
  return WriteBytes(to, bytes.data(), static_cast<DWORD>(bytes.size()));
}

struct PumpJob {
  HANDLE from;
  HANDLE to;
};

// Copies `from` to `to` until `from` ends; a failed write drops the rest but keeps reading, so
// the program never blocks on a full pipe.
void Pump(PumpJob job) {
  char buffer[4096];
  DWORD got = 0;
  bool writable = job.to != nullptr && job.to != INVALID_HANDLE_VALUE;
  std::string pending;
  while (ReadFile(job.from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    if (!writable) continue;
    pending.append(buffer, got);
    writable = WriteText(job.to, TakeCompleteUtf8(pending));
  }
  // A character cut off at the end is written as what the conversion makes of it.
  if (writable && !pending.empty()) WriteText(job.to, MultiByteToWide(CP_UTF8, pending));
}

void WriteLine(HANDLE to, const std::wstring& text) { WriteText(to, text + L"\r\n"); }

}  // namespace

std::wstring TakeCompleteUtf8(std::string& bytes) {
  // Back from the end to the last lead byte: keep it and what follows when it is incomplete.
  size_t keep = 0;
  for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length > back) keep = back;
    break;
  }
  const size_t complete = bytes.size() - keep;
  const std::wstring text = MultiByteToWide(CP_UTF8, bytes.substr(0, complete));
  bytes.erase(0, complete);
  return text;
}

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

DWORD RunRelayed(const std::wstring& program, const std::wstring& arguments,
                 StartFailureTextFunction failureText) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  HANDLE ownOut = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE ownErr = GetStdHandle(STD_ERROR_HANDLE);
  if (!CreatePipe(&outRead, &outWrite, &inheritable, 0) ||
      !CreatePipe(&errRead, &errWrite, &inheritable, 0)) {
    WriteLine(ownErr, failureText(program, GetLastError()));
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
    WriteLine(ownErr, failureText(program, startError));
    if (startError == kErrorElevationRequired) status = kElevationRequiredStatus;
  } else {
    std::thread errors(Pump, PumpJob{errRead, ownErr});
    Pump(PumpJob{outRead, ownOut});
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
