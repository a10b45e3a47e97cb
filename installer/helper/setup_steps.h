// The security-sensitive steps of installing Quillmark, shared by the setup program (through the
// exports of QuillmarkSetup.dll) and its tests. Each returns a Win32 error code, 0 on success, and
// writes what it did to a step log (see StepLog).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings_check.h"

namespace setup {

// Owner Administrators; Administrators and SYSTEM full control, Users read and execute, nothing
// inherited from above.
extern const wchar_t kInstallFolderSddl[];
// Owner Administrators; Administrators and SYSTEM only (the log may hold decrypted texts).
extern const wchar_t kLogFolderSddl[];
// Owner Administrators; Administrators and SYSTEM only (the keys).
extern const wchar_t kSettingsFileSddl[];
// A file kept in the install folder (netcfg.ini, the CA copy): what the folder gives its files.
extern const wchar_t kInstallFileSddl[];
// A file kept in the log folder: what that folder gives its files.
extern const wchar_t kLogFileSddl[];

extern const wchar_t kSettingsFileName[];   // quillmark.ini
extern const wchar_t kCaBundleFileName[];   // ca-bundle.pem, named relative to the program's folder
extern const wchar_t kLogFolderName[];      // log
extern const wchar_t kStagingFolderName[];  // setup-new: the new programs before they move in
extern const wchar_t kBackupFolderName[];   // setup-old: what they replace, until setup succeeds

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
// Whether `a` and `b` name the same place: their full paths, without regard to case. False when
// either is empty.
bool SamePath(const std::wstring& a, const std::wstring& b);
// The text of a Win32 error code in a failure message: "(error N)".
std::wstring ErrorText(DWORD error);

class Handle;

// What setup finds in the folder it is to install into.
enum class InstallFolderKind {
  kNew,              // it does not exist: setup creates it (and the folders above it)
  kRegistered,       // the installation the system records: upgraded, its settings and log kept
  kLeftByUninstall,  // the folder an uninstall left with its log (recorded): the log is kept
};

struct FolderCheck {
  // 0, or why setup must not take the folder: ERROR_BAD_PATHNAME (a drive root, or a link on the
  // way), ERROR_DIRECTORY (a file), ERROR_DIR_NOT_EMPTY (entries that are not Quillmark's),
  // ERROR_ALREADY_EXISTS (an existing folder that is neither the registered installation nor one
  // its uninstall left: whoever made it may hold rights over it that setup cannot take away),
  // ERROR_INVALID_OWNER (another account could change it or move a folder above it aside: `detail`
  // names the folder and who), or the system's error.
  DWORD error = ERROR_SUCCESS;
  InstallFolderKind kind = InstallFolderKind::kNew;
  std::wstring detail;
};

// Whether setup may take `folder`; `registered` is the folder of the installation the system
// records (the setup program's Apps entry, Windows Installer's product), or empty. Every folder
// above it is judged too. Nothing is changed.
FolderCheck CheckInstallFolder(const std::wstring& folder, const std::wstring& registered);

// The check's refusal in English, naming the folder, never a setting; `parameter` is how the
// caller chooses another folder ("/D=", "INSTALLDIR="). Empty when it was not refused.
std::wstring FolderProblemText(const FolderCheck& check, const std::wstring& folder,
                               const wchar_t* parameter);

// Checks the folder again and protects it through a handle: a new one is created (with the
// folders above it that are missing) with kInstallFolderSddl; an existing one is given it, and
// every file it keeps its own list, each judged on its handle first (a link, or a file with other
// names elsewhere, is refused). `held` receives the folder's handle (no one can rename or delete
// the folder while it is open), `created` the topmost folder setup created (empty when none),
// `refusal` the check that refused the folder (for FolderProblemText) when it was refused.
DWORD ProtectInstallFolder(const std::wstring& folder, const std::wstring& registered,
                           const StepLog& log, Handle* held = nullptr,
                           std::wstring* created = nullptr, FolderCheck* refusal = nullptr);

// Removes `folder` with everything in it (links inside are removed, never followed).
void RemoveFolderTree(const std::wstring& folder);

// Creates folder\log with kLogFolderSddl, or gives it to the existing one and kLogFileSddl to each
// of its files (judged on its handle first).
DWORD ProtectLogFolder(const std::wstring& folder, const StepLog& log);

// Whether `folder` is one an uninstall left with its log, as recorded (one value a folder, named by
// its path, in HKLM\SOFTWARE\Quillmark\UninstalledFolders, which only administrators can write).
bool IsFolderLeftByUninstall(const std::wstring& folder);
// Recorded by an uninstall that leaves the log folder; forgotten by an installation into it.
void RecordFolderLeftByUninstall(const std::wstring& folder, const StepLog& log);
void ForgetFolderLeftByUninstall(const std::wstring& folder);
// After an installation's files left `folder`: recorded when its log folder stays, so that a later
// installation may take it again, else forgotten.
void NoteFolderAfterRemoval(const std::wstring& folder, const StepLog& log);

// The registry view of the setup program's Apps entry: the 64-bit one on 64-bit Windows.
REGSAM SetupEntryView();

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
// The failure text of CopyCaBundle's `error`; empty for ERROR_SUCCESS.
std::wstring CaBundleCopyFailure(DWORD error, const std::wstring& source,
                                 const std::wstring& folder);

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

// Writes `text` to a new file `path` (created with `sddl`, or the folder's list when null; an
// existing file is an error) as UTF-16 with a byte-order mark; ERROR_WRITE_FAULT when the system
// writes less than all of it.
DWORD WriteUtf16(const std::wstring& path, const std::wstring& text, const wchar_t* sddl = nullptr);

// What the finish page's check writes above the agent's report, by how the check ended: status
// 0 (nothing to do), 1 (problems found), another status (followed by it), or not ended in time.
struct CheckHeadings {
  std::wstring ok;
  std::wstring problems;
  std::wstring failed;
  std::wstring timedOut;
};

// Runs folder\Quillmark.exe --check in `folder`, ends it after `timeoutMs`, and makes `report`
// (CRLF): the heading its ending calls for, a blank line, then what the agent printed (standard
// output and error, in the ANSI code page); the report is also written to the new file
// `reportFile` (UTF-16 with a byte-order mark, for Administrators and SYSTEM only: it names the
// taxpayers). `agentStatus` is its exit status, or WAIT_TIMEOUT. Fails only when the agent
// cannot be started or the report cannot be written.
DWORD RunInstallationCheck(const std::wstring& folder, const std::wstring& reportFile,
                           const CheckHeadings& headings, DWORD timeoutMs, DWORD& agentStatus,
                           std::wstring& report);

extern const wchar_t kTaskName[];  // Quillmark

// Runs the system's schtasks.exe with `arguments` (no window) and waits for it; its exit status
// goes to the step log. ERROR_FUNCTION_FAILED when that status is not 0.
DWORD RunTaskScheduler(const std::wstring& arguments, const StepLog& log);

// Removes the scheduled task kTaskName (RunTaskScheduler's result; it fails when there is none).
DWORD DeleteTask(const StepLog& log);

// Registers (or replaces) the task. Its definition goes to schtasks in a new file that only
// Administrators and SYSTEM can open, held open for reading only while schtasks reads it, then kept
// as folder\log\task.xml, a record that nothing reads again.
DWORD RegisterTask(const std::wstring& folder, TaskKind kind, const StepLog& log);

// The setup program's installation (the MSI package has Windows Installer's). BeginInstall
// protects the folder (ProtectInstallFolder, ProtectLogFolder; `held` keeps it open, `created` is
// what it created) and creates the staging folder kStagingFolderName, protected, for the new
// programs; on failure it undoes that and `failure` says why (English, never a value).
DWORD BeginInstall(const std::wstring& folder, const std::wstring& registered, const StepLog& log,
                   Handle& held, std::wstring& created, std::wstring& failure);

struct SetupInstall {
  std::wstring folder;
  std::wstring createdFolder;   // BeginInstall's `created`: removed again when the install fails
  std::wstring previousFolder;  // the installation it replaces, when that is in another folder
  std::wstring version;
  TaskKind task = TaskKind::kSystem;
  bool writeSettings = false;  // false: the installed quillmark.ini stays
  DeploySettings settings;     // to write; CA_BUNDLE the PEM file to copy in, or empty
};

// Moves the programs staged by setup (Quillmark.exe, Quillmark.com, uninstall.exe, uninstall.dat)
// into place, writes quillmark.ini and the CA copy (or keeps them), carries netcfg.ini over from a
// previous folder, registers the event source, the Apps entry and last the task. What each step
// replaces waits in kBackupFolderName (Administrators and SYSTEM only) until all succeeded; when
// one fails, the earlier ones are undone in reverse, the folders setup created removed, and
// `failure` says why. On success the earlier installation in another folder is removed (its log
// stays, recorded as an uninstall's).
DWORD CommitInstall(const SetupInstall& install, const StepLog& log, Handle& held,
                    std::wstring& failure);

// Undoes BeginInstall when a step between it and CommitInstall fails.
void AbandonInstall(const std::wstring& folder, const std::wstring& created, const StepLog& log,
                    Handle& held);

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
