// The security-sensitive steps of installing Quillmark, shared by the setup program (through the
// exports of QuillmarkSetup.dll) and its tests. Each returns a Win32 error code, 0 on success, and
// writes what it did to a step log (see StepLog).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace setup {

// Owner Administrators; Administrators and SYSTEM full control, Users read and execute, nothing
// inherited from above.
extern const wchar_t kInstallFolderSddl[];
// Owner Administrators; Administrators and SYSTEM only (the log may hold decrypted texts).
extern const wchar_t kLogFolderSddl[];
// Owner Administrators; Administrators and SYSTEM only (the keys).
extern const wchar_t kSettingsFileSddl[];

extern const wchar_t kSettingsFileName[];  // quillmark.ini
extern const wchar_t kCaBundleFileName[];  // ca-bundle.pem, named relative to the program's folder
extern const wchar_t kLogFolderName[];     // log

// Appends one UTF-8 line per step to a text file (none with an empty path) and hands it to `echo`
// when given (the MSI package's log). The log tells the order of the steps and the descriptors
// given to the system, never a setting's value.
class StepLog {
 public:
  using Echo = std::function<void(const std::wstring&)>;
  explicit StepLog(std::wstring path, Echo echo = nullptr)
      : path_(std::move(path)), echo_(std::move(echo)) {}
  void Append(const std::wstring& line) const;

 private:
  std::wstring path_;
  Echo echo_;
};

// Full path with backslashes and without a trailing one (a drive root keeps "C:").
std::wstring FullPath(const std::wstring& path);

// A folder setup may take for its own: new, empty, or holding only what a Quillmark installation
// holds. Refused: a drive root, a link (reparse point), a file, a folder with other entries
// (protecting it would change the rights of whatever else is there).
DWORD CheckInstallFolder(const std::wstring& folder);

// Creates the install folder (and missing parents) with kInstallFolderSddl, or applies it to the
// existing folder; files kept from an earlier installation get Administrators as owner and only
// the folder's entries, quillmark.ini its own protected list.
DWORD ProtectInstallFolder(const std::wstring& folder, const StepLog& log);

// Removes `folder` with everything in it (links inside are removed, never followed).
void RemoveFolderTree(const std::wstring& folder);

// Creates folder\log with kLogFolderSddl, or applies it to the existing one (its files inherit).
DWORD ProtectLogFolder(const std::wstring& folder, const StepLog& log);

// Writes quillmark.ini ([DEPLOY], one NAME=value line per pair with a value, CRLF, ANSI code
// page) to a new file created with kSettingsFileSddl, then moves it over the old one in one step:
// a failure leaves the previous settings as they were. ERROR_NO_UNICODE_TRANSLATION when a value
// cannot be written in the ANSI code page.
DWORD WriteSettingsFile(const std::wstring& folder,
                        const std::vector<std::pair<std::wstring, std::wstring>>& settings,
                        const StepLog& log);

// Copies the PEM file `source` to folder\ca-bundle.pem under the folder's access list (a new file,
// moved over the old one). ERROR_INVALID_DATA when it holds no certificate, ERROR_FILE_TOO_LARGE
// above 16 MiB, ERROR_BAD_FILE_TYPE when it is not a file on a disk.
DWORD CopyCaBundle(const std::wstring& source, const std::wstring& folder, const StepLog& log);

// Ends every agent (Quillmark.exe, Quillmark.com) whose image lies in `folder`, and only those:
// first by closing its windows (the tray's Exit), then by termination; returns once all have
// exited. ERROR_TIMEOUT when one is still running after that.
DWORD StopAgents(const std::wstring& folder, const StepLog& log);

enum class TaskKind { kSystem, kLogon };

// The scheduled task's definition (Task Scheduler XML) for folder\Quillmark.exe.
//   kSystem: as SYSTEM, at any logon after a short delay and every hour with a random delay,
//            only with a network, one instance at a time, stopped after 4 hours.
//   kLogon:  at any logon, in the session of the user (group Users), with highest privileges.
std::wstring TaskDefinitionXml(TaskKind kind, const std::wstring& folder);

// Writes `text` to a new file `path` as UTF-16 with a byte-order mark; ERROR_WRITE_FAULT when the
// system writes less than all of it.
DWORD WriteUtf16(const std::wstring& path, const std::wstring& text);

// Writes TaskDefinitionXml to `path` as UTF-16 with a byte-order mark, as schtasks reads it.
DWORD WriteTaskDefinition(const std::wstring& path, TaskKind kind, const std::wstring& folder);

// What the finish page's check writes above the agent's report, by how the check ended: status
// 0 (nothing to do), 1 (problems found), another status (followed by it), or not ended in time.
struct CheckHeadings {
  std::wstring ok;
  std::wstring problems;
  std::wstring failed;
  std::wstring timedOut;
};

// Runs folder\Quillmark.exe --check in `folder`, ends it after `timeoutMs`, and writes `report`
// (UTF-16 with a byte-order mark, CRLF, as Notepad reads it): the heading its ending calls for, a
// blank line, then what the agent printed (standard output and error, in the ANSI code page).
// `agentStatus` is its exit status, or WAIT_TIMEOUT. Fails only when the agent cannot be
// started or the report cannot be written.
DWORD RunInstallationCheck(const std::wstring& folder, const std::wstring& report,
                           const CheckHeadings& headings, DWORD timeoutMs, DWORD& agentStatus);

extern const wchar_t kTaskName[];  // Quillmark

// Runs the system's schtasks.exe with `arguments` (no window) and waits for it; its exit status
// goes to the step log. ERROR_FUNCTION_FAILED when that status is not 0.
DWORD RunTaskScheduler(const std::wstring& arguments, const StepLog& log);

// Removes the scheduled task kTaskName (RunTaskScheduler's result; it fails when there is none).
DWORD DeleteTask(const StepLog& log);

// Writes the definition to folder\log\task.xml and registers (or replaces) the task from it.
DWORD RegisterTask(const std::wstring& folder, TaskKind kind, const StepLog& log);

// True when one argument of the process's own command line equals `argument` exactly (the
// whole command line, however long, as the system passed it).
bool CommandLineHasArgument(const std::wstring& argument);

enum class InstallDirArgument {
  kNone,         // no /D=
  kFolder,       // a full path, without quotes and trailing backslash
  kNotLast,      // /D= followed by other parameters (NSIS would take them as part of the folder)
  kNotFullPath,  // NSIS would drop it silently and install into the default folder
};

// The /D= of a setup command line as NSIS reads it: an unquoted /D= takes the rest of the line
// (a folder quoted after it, /D="C:\a b", included); one quoted whole ("/D=C:\a b", as
// PowerShell passes it) ends with its argument. The program's own name and quoted values of
// other parameters are skipped.
InstallDirArgument ReadInstallDirArgument(const std::wstring& commandLine, std::wstring& folder);

}  // namespace setup
