// QuillmarkSetup.dll: the steps of setup_steps.h for NSIS's System plugin, e.g.
//   System::Call '$PLUGINSDIR\QuillmarkSetup.dll::QmProtectInstallFolder(w "$INSTDIR", w "$0") i
//   .r1'
// Each returns a Win32 error code, 0 on success (QmHasArgument: 1 or 0).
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

QM_EXPORT int QmCheckInstallFolder(LPCWSTR folder) {
  return static_cast<int>(setup::CheckInstallFolder(Text(folder)));
}

QM_EXPORT int QmProtectInstallFolder(LPCWSTR folder, LPCWSTR stepLog) {
  return static_cast<int>(setup::ProtectInstallFolder(Text(folder), setup::StepLog(Text(stepLog))));
}

QM_EXPORT int QmProtectLogFolder(LPCWSTR folder, LPCWSTR stepLog) {
  return static_cast<int>(setup::ProtectLogFolder(Text(folder), setup::StepLog(Text(stepLog))));
}

QM_EXPORT int QmStopAgents(LPCWSTR folder, LPCWSTR stepLog) {
  return static_cast<int>(setup::StopAgents(Text(folder), setup::StepLog(Text(stepLog))));
}

QM_EXPORT int QmCopyCaBundle(LPCWSTR source, LPCWSTR folder, LPCWSTR stepLog) {
  return static_cast<int>(
      setup::CopyCaBundle(Text(source), Text(folder), setup::StepLog(Text(stepLog))));
}

// Empty optional settings are left out of the file.
QM_EXPORT int QmWriteSettings(LPCWSTR folder, LPCWSTR stepLog, LPCWSTR collectKey, LPCWSTR logKey,
                              LPCWSTR infoQueryAppId, LPCWSTR urlD, LPCWSTR urlYkp,
                              LPCWSTR caBundle, LPCWSTR localClientUrl, LPCWSTR proxy) {
  const setup::DeploySettings settings =
      Settings(collectKey, logKey, infoQueryAppId, urlD, urlYkp, caBundle, localClientUrl, proxy);
  return static_cast<int>(
      setup::WriteSettingsFile(Text(folder), settings.Pairs(), setup::StepLog(Text(stepLog))));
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

// `kind`: "system" or "logon".
QM_EXPORT int QmWriteTaskDefinition(LPCWSTR path, LPCWSTR kind, LPCWSTR folder) {
  const std::wstring kindText = Text(kind);
  if (kindText != L"system" && kindText != L"logon") return ERROR_INVALID_PARAMETER;
  return static_cast<int>(setup::WriteTaskDefinition(
      Text(path), kindText == L"system" ? setup::TaskKind::kSystem : setup::TaskKind::kLogon,
      Text(folder)));
}

QM_EXPORT int QmLogStep(LPCWSTR stepLog, LPCWSTR text) {
  setup::StepLog(Text(stepLog)).Append(Text(text));
  return 0;
}

// The finish page's check; `agentStatus` receives the agent's exit status (WAIT_TIMEOUT when it
// was ended after `timeoutSeconds`).
QM_EXPORT int QmRunCheck(LPCWSTR folder, LPCWSTR report, LPCWSTR okHeading, LPCWSTR problemsHeading,
                         LPCWSTR failedHeading, LPCWSTR timedOutHeading, int timeoutSeconds,
                         int* agentStatus) {
  const setup::CheckHeadings headings = {Text(okHeading), Text(problemsHeading),
                                         Text(failedHeading), Text(timedOutHeading)};
  DWORD status = 0;
  const DWORD result = setup::RunInstallationCheck(
      Text(folder), Text(report), headings, static_cast<DWORD>(timeoutSeconds) * 1000, status);
  if (agentStatus != nullptr) *agentStatus = static_cast<int>(status);
  return static_cast<int>(result);
}
