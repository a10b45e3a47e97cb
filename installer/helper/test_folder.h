// A folder of its own for each test, below the temporary folder, removed with everything in it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/grown_text.h"
#include "platform/win32/wide_text.h"
#include "settings_check.h"
#include "setup_steps.h"

class TestFolder {
 public:
  TestFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    path_ = std::wstring(temp) + L"qm setup " + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TestFolder() { setup::RemoveFolderTree(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

  static bool Write(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
  }

  // The whole file, or "(missing)".
  static std::string Read(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
      bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
  }

  static bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  std::wstring path_;
};

// The step log as UTF-8 text.
inline std::string ReadStepLog(const TestFolder& folder) {
  return TestFolder::Read(folder / L"steps.log");
}

// qm-setup-probe.exe, built beside the tests: copied as Quillmark.exe, it stands in for the agent.
inline std::wstring ProbePath() {
  const std::wstring self = ModuleFilePathWide();
  return self.substr(0, self.find_last_of(L'\\') + 1) + L"qm-setup-probe.exe";
}

inline std::string Utf8(const std::wstring& text) { return WideToMultiByte(CP_UTF8, text); }

// A key of the form the settings take, and settings that pass the checks.
const std::wstring kTestKey = L"AAAAaaaa0000++++////BBBBbbbb1111CCCCccc";

inline setup::DeploySettings CompleteTestSettings() {
  setup::DeploySettings settings;
  settings.collectKey = kTestKey;
  settings.logKey = kTestKey;
  settings.infoQueryAppId = L"0123456789abcdef0123456789abcdef";
  settings.urlD = L"https://collect.example";
  settings.urlYkp = L"https://log.example";
  return settings;
}
