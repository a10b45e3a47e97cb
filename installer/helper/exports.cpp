// QuillmarkSetup.dll: the steps of setup_steps.h for NSIS's System plugin, e.g.
//   System::Call '$PLUGINSDIR\QuillmarkSetup.dll::QmStopAgents(w "$INSTDIR", w "$0") i .r1'
// Each returns a Win32 error code, 0 on success (QmHasArgument: 1 or 0).
#include "file_handles.h"
#include "settings_check.h"
#include "setup_steps.h"

#define QM_EXPORT extern "C" __declspec(dllexport)

namespace {

std::wstring Text(LPCWSTR text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

// Copies `text` into `buffer` of room for `size` characters, cut to fit.
void CopyOut(std::wstring text, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  if (text.size() >= static_cast<size_t>(size)) text.resize(static_cast<size_t>(size) - 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
}

setup::DeploySettings Settings(LPCWSTR collectKey, LPCWSTR logKey, LPCWSTR infoQueryAppId,
                               LPCWSTR urlD, LPCWSTR urlYkp, LPCWSTR caBundle,
                               LPCWSTR localClientUrl, LPCWSTR proxy) {
  setup::DeploySettings settings;
  settings.collectKey = Text(collectKey);
  settings.logKey = Text(logKey);
  settings.infoQueryAppId = Text(infoQueryAppId);
  settings.urlD = Text(urlD);
  settings.urlYkp = Text(urlYkp);
  settings.caBundle = Text(caBundle);
  settings.localClientUrl = Text(localClientUrl);
  settings.proxy = Text(proxy);
  return settings;
}

}  // namespace

QM_EXPORT int QmHasArgument(LPCWSTR argument) {
  return setup::CommandLineHasArgument(Text(argument)) ? 1 : 0;
}

// The folder of /D= into `folder` (room for `size` characters): 1 found, 0 none, 2 followed by
// other parameters, 3 not a full path, 4 longer than `folder`.
QM_EXPORT int QmInstallDirArgument(LPWSTR folder, int size) {
  std::wstring found;
  const setup::InstallDirArgument result = setup::ReadInstallDirArgument(GetCommandLineW(), found);
  if (size > 0) folder[0] = L'\0';
  switch (result) {
    case setup::InstallDirArgument::kNone:
      return 0;
    case setup::InstallDirArgument::kNotLast:
      return 2;
    case setup::InstallDirArgument::kNotFullPath:
      return 3;
    case setup::InstallDirArgument::kFolder:
      break;
  }
  if (size <= 0 || found.size() >= static_cast<size_t>(size)) return 4;
  found.copy(folder, found.size());
  folder[found.size()] = L'\0';
  return 1;
}

// Whether setup may take `folder` (`registered`: the folder of the Apps entry, or empty): 0, or the
// refusal's code (see FolderCheck) and its text in `message` (room for `size` characters).
// `kind` receives 0 (a new folder), 1 (the registered installation) or 2 (left by an uninstall).
QM_EXPORT int QmCheckInstallFolder(LPCWSTR folder, LPCWSTR registered, LPWSTR message, int size,
                                   int* kind) {
  const setup::FolderCheck check = setup::CheckInstallFolder(Text(folder), Text(registered));
  CopyOut(setup::FolderProblemText(check, Text(folder), L"/D="), message, size);
  if (kind != nullptr) *kind = static_cast<int>(check.kind);
  return static_cast<int>(check.error);
}

// Protects the folder and creates the staging folder for the new programs. `held` receives the
// folder's handle, which stays open until QmCommitInstall or QmAbandonInstall; `created` the
// topmost folder created; `failure` why it failed.
QM_EXPORT int QmBeginInstall(LPCWSTR folder, LPCWSTR registered, LPCWSTR stepLog, HANDLE* held,
                             LPWSTR created, int createdSize, LPWSTR failure, int failureSize) {
  setup::Handle handle;
  std::wstring top;
  std::wstring why;
  const DWORD error = setup::BeginInstall(Text(folder), Text(registered),
                                          setup::StepLog(Text(stepLog)), handle, top, why);
  if (held != nullptr) *held = handle.release();
  CopyOut(top, created, createdSize);
  CopyOut(why, failure, failureSize);
  return static_cast<int>(error);
}

// Everything after the staged programs, as one transaction (see setup::CommitInstall). `task`:
// "system" or "logon"; `write`: 1 to write the settings, 0 to keep the installed ones.
QM_EXPORT int QmCommitInstall(HANDLE held, LPCWSTR folder, LPCWSTR created, LPCWSTR previous,
                              LPCWSTR stepLog, LPCWSTR version, LPCWSTR task, int write,
                              LPCWSTR collectKey, LPCWSTR logKey, LPCWSTR infoQueryAppId,
                              LPCWSTR urlD, LPCWSTR urlYkp, LPCWSTR caBundle,
                              LPCWSTR localClientUrl, LPCWSTR proxy, LPWSTR failure,
                              int failureSize) {
  setup::SetupInstall install;
  install.folder = Text(folder);
  install.createdFolder = Text(created);
  install.previousFolder = Text(previous);
  install.version = Text(version);
  install.task = Text(task) == L"logon" ? setup::TaskKind::kLogon : setup::TaskKind::kSystem;
  install.writeSettings = write != 0;
  if (install.writeSettings) {
    install.settings =
        Settings(collectKey, logKey, infoQueryAppId, urlD, urlYkp, caBundle, localClientUrl, proxy);
  }
  setup::Handle handle(held);
  std::wstring why;
  const DWORD error = setup::CommitInstall(install, setup::StepLog(Text(stepLog)), handle, why);
  CopyOut(why, failure, failureSize);
  return static_cast<int>(error);
}

// Undoes QmBeginInstall when a step before QmCommitInstall fails.
QM_EXPORT int QmAbandonInstall(HANDLE held, LPCWSTR folder, LPCWSTR created, LPCWSTR stepLog) {
  setup::Handle handle(held);
  setup::AbandonInstall(Text(folder), Text(created), setup::StepLog(Text(stepLog)), handle);
  return 0;
}

QM_EXPORT int QmStopAgents(LPCWSTR folder, LPCWSTR stepLog) {
  return static_cast<int>(setup::StopAgents(Text(folder), setup::StepLog(Text(stepLog))));
}

// The uninstaller, done: when the log folder stays, the folder is recorded, so that a later
// installation may take it again; when it does not, any record of it is dropped.
QM_EXPORT int QmUninstalled(LPCWSTR folder, LPCWSTR stepLog) {
  setup::NoteFolderAfterRemoval(Text(folder), setup::StepLog(Text(stepLog)));
  return 0;
}

// The checks of settings.nsh's CheckSettings: 0 when the settings are complete and well-formed,
// else 1, the first problem in `message` (room for `size` characters; never a value), the setting
// it is about in `field` and in `missing` 1 when that one is missing. `source`: "file" when they
// came from /SETTINGS=, else "parameters".
QM_EXPORT int QmCheckSettings(LPCWSTR source, LPCWSTR collectKey, LPCWSTR logKey,
                              LPCWSTR infoQueryAppId, LPCWSTR urlD, LPCWSTR urlYkp,
                              LPCWSTR caBundle, LPCWSTR localClientUrl, LPCWSTR proxy,
                              LPWSTR message, int size, LPWSTR field, int fieldSize, int* missing) {
  const setup::DeploySettings settings =
      Settings(collectKey, logKey, infoQueryAppId, urlD, urlYkp, caBundle, localClientUrl, proxy);
  const setup::SettingsProblem problem = setup::FindSettingsProblem(
      settings, Text(source) == L"file" ? setup::SettingsSource::kFile
                                        : setup::SettingsSource::kSetupParameters);
  CopyOut(problem.text, message, size);
  CopyOut(problem.name, field, fieldSize);
  if (missing != nullptr) *missing = problem.missing ? 1 : 0;
  return problem.text.empty() ? 0 : 1;
}

QM_EXPORT int QmLogStep(LPCWSTR stepLog, LPCWSTR text) {
  setup::StepLog(Text(stepLog)).Append(Text(text));
  return 0;
}

// The finish page's check: its report goes into `edit`, the page's own text box, and to the new
// file `report`; `agentStatus` receives the agent's exit status (WAIT_TIMEOUT when it was ended
// after `timeoutSeconds`).
QM_EXPORT int QmShowCheck(HWND edit, LPCWSTR folder, LPCWSTR report, LPCWSTR okHeading,
                          LPCWSTR problemsHeading, LPCWSTR failedHeading, LPCWSTR timedOutHeading,
                          int timeoutSeconds, int* agentStatus) {
  const setup::CheckHeadings headings = {Text(okHeading), Text(problemsHeading),
                                         Text(failedHeading), Text(timedOutHeading)};
  DWORD status = 0;
  std::wstring text;
  const DWORD result =
      setup::RunInstallationCheck(Text(folder), Text(report), headings,
                                  static_cast<DWORD>(timeoutSeconds) * 1000, status, text);
  if (agentStatus != nullptr) *agentStatus = static_cast<int>(status);
  if (!text.empty()) SetWindowTextW(edit, text.c_str());
  return static_cast<int>(result);
}
