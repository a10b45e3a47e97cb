// uninstall.exe: the command of the Apps entry. Runs the uninstaller proper (uninstall.dat beside
// it, made by NSIS) from a copy in a protected temporary folder, waits for it and ends with its
// exit status: the command returns when the uninstall is done. NSIS's own uninstaller cannot do
// this: it copies itself away and returns at once, and one started in place keeps its file open,
// so that its folder cannot be removed. The copy's %TEMP% is that folder too, where it unpacks its
// plug-ins. This program's file can be moved away while it runs; the
// uninstaller moves it into the temporary folder, which Windows deletes at the next restart.
#include <cstdio>

#include "platform/win32/companion.h"
#include "platform/win32/grown_text.h"
#include "platform/win32/wide_text.h"
#include "security_descriptor.h"
#include "setup_steps.h"

namespace {

constexpr int kExitFailed = 2;

std::wstring ModuleFolder() {
  const std::wstring path = ModuleFilePathWide();
  return path.substr(0, path.find_last_of(L'\\'));
}

// The parameters after the program's own name, as given.
std::wstring Parameters() {
  std::wstring parameters = ArgumentsAfterProgramName(GetCommandLineW());
  parameters.erase(0, parameters.find_first_not_of(L" \t"));
  return parameters;
}

// As setup reports: on standard error and in %TEMP%\quillmark-setup.log when silent, in a message
// box otherwise.
int Fail(const std::wstring& what, DWORD error) {
  const std::wstring message =
      L"Quillmark uninstall: " + what + L" (error " + std::to_wstring(error) + L").";
  if (!setup::CommandLineHasArgument(L"/S")) {
    MessageBoxW(nullptr, message.c_str(), L"Quillmark", MB_OK | MB_ICONSTOP);
    return kExitFailed;
  }
  const std::string bytes = WideToAnsi(message + L"\r\n");
  DWORD written = 0;
  HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
  if (error_output != nullptr && error_output != INVALID_HANDLE_VALUE) {
    WriteFile(error_output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  wchar_t temp[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, temp) != 0) {
    HANDLE log =
        CreateFileW((std::wstring(temp) + L"quillmark-setup.log").c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
      WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(log);
    }
  }
  return kExitFailed;
}

// A new folder below %TEMP% that only Administrators and SYSTEM can open: what runs from it runs
// elevated, so no one else may put a file there first.
bool CreatePrivateFolder(std::wstring& folder) {
  wchar_t temp[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, temp) == 0) return false;
  setup::SecurityDescriptor descriptor(setup::kLogFolderSddl);
  if (!descriptor.valid()) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  for (int attempt = 0; attempt < 100; ++attempt) {
    folder = std::wstring(temp) + L"quillmark-uninstall-" + std::to_wstring(GetCurrentProcessId()) +
             L"-" + std::to_wstring(GetTickCount() + attempt);
    if (CreateDirectoryW(folder.c_str(), &attributes)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// What is left in the temporary folder (the copy, this program's moved file) goes now or at the
// next restart.
void RemoveWhenPossible(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (!DeleteFileW(path.c_str())) {
        MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  if (!RemoveDirectoryW(folder.c_str())) {
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring installFolder = ModuleFolder();
  const std::wstring uninstaller = installFolder + L"\\uninstall.dat";
  if (GetFileAttributesW(uninstaller.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Fail(L"there is no uninstaller " + uninstaller, GetLastError());
  }
  std::wstring folder;
  if (!CreatePrivateFolder(folder)) {
    return Fail(L"cannot create a temporary folder for the uninstaller", GetLastError());
  }
  const std::wstring copy = folder + L"\\uninstall.exe";
  if (!CopyFileW(uninstaller.c_str(), copy.c_str(), TRUE)) {
    DWORD error = GetLastError();
    RemoveWhenPossible(folder);
    return Fail(L"cannot copy " + uninstaller + L" to " + folder, error);
  }
  // The uninstaller unpacks its plug-ins (QuillmarkSetup.dll among them) into a folder below its
  // %TEMP%: this one, which no one but Administrators and SYSTEM can open. As SYSTEM, %TEMP% would
  // otherwise be C:\Windows\Temp, where every user may create files.
  SetEnvironmentVariableW(L"TEMP", folder.c_str());
  SetEnvironmentVariableW(L"TMP", folder.c_str());
  // _?= names the installation and keeps NSIS from making a copy of its own; it comes last.
  std::wstring commandLine = L"\"" + copy + L"\" " + Parameters() + L" _?=" + installFolder;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    DWORD error = GetLastError();
    RemoveWhenPossible(folder);
    return Fail(L"cannot start " + copy, error);
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = kExitFailed;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  RemoveWhenPossible(folder);
  return static_cast<int>(status);
}
