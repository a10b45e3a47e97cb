// Helpers of the Win32 layer's tests: temporary folders, child processes of the test program
// itself, message pumping and registry fixtures.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A new empty folder below the temporary folder, removed with its contents at destruction.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();
  // Ends with a backslash.
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

void WriteFileBytes(const std::wstring& path, const std::string& bytes);

// A running child process; ended (if still running) at destruction.
class ChildProcess {
 public:
  // Runs `executable` (the test program itself when empty) with "--child" and `arguments`, on
  // `desktop` ("station\desktop") when given.
  ChildProcess(const std::vector<std::wstring>& arguments, const std::wstring& executable = L"",
               const std::wstring& desktop = L"");
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();
  bool started() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  HANDLE handle() const { return process_; }
  // The exit code, or STILL_ACTIVE when it did not end within `milliseconds`.
  DWORD Wait(DWORD milliseconds = 30000);

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

std::wstring TestProgramPath();

// Dispatches the thread's pending messages. False when WM_QUIT came, which is consumed.
bool PumpPendingMessages();

// False on 32-bit Windows, whose registry has one view: a 32-bit test program outside WoW64.
bool HasTwoRegistryViews();

// A key without subkeys below HKEY_LOCAL_MACHINE (in the 32-bit view unless told), created anew by
// the fixture and deleted at destruction.
class RegistryFixtureKey {
 public:
  explicit RegistryFixtureKey(const std::wstring& path, REGSAM view = KEY_WOW64_32KEY);
  RegistryFixtureKey(const RegistryFixtureKey&) = delete;
  RegistryFixtureKey& operator=(const RegistryFixtureKey&) = delete;
  ~RegistryFixtureKey();
  HKEY key() const { return key_; }
  void SetText(const std::wstring& name, const std::wstring& text);
  void SetRaw(const std::wstring& name, DWORD type, const std::string& bytes);

 private:
  std::wstring path_;
  REGSAM view_;
  HKEY key_ = nullptr;
};

// The narrow text of `wide` in the ANSI code page of the process.
std::string Ansi(const std::wstring& wide);
