#include "app/entry.h"

#include <exception>
#include <thread>

#include "app/check.h"
#include "app/process_utils.h"
#include "app/status.h"
#include "codec/text.h"
#include "collect/collect_worker.h"
#include "diag/aprintf.h"
#include "lang/language.h"
#include "local/deploy_settings.h"
#include "net/curl_model.h"
#include "platform/console.h"
#include "platform/file_read.h"
#include "platform/instance.h"
#include "platform/memory.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/test_override.h"
#include "record/run_recorder.h"

namespace {

// The usage for people in `language` (UTF-8).
std::string Usage(Language language) { return Message(TextId::kUsage).ForPeople(language); }

// "quillmark: <text>" and a line feed, for people in `language` (UTF-8).
std::string CommandLine(const Message& text, Language language) {
  return Message(TextId::kCommandLine, text).ForPeople(language) + "\n";
}

bool IsCheckCommand(const std::vector<std::string>& arguments, bool& json) {
  if (arguments.size() == 1 && arguments[0] == "--check") {
    json = false;
    return true;
  }
  const bool pair =
      arguments.size() == 2 && ((arguments[0] == "--check" && arguments[1] == "--json") ||
                                (arguments[0] == "--json" && arguments[1] == "--check"));
  if (pair) json = true;
  return pair;
}

// The first argument that is no option of ours, else the one that is too many.
const std::string& UnexpectedArgument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument != "--help" && argument != "--version" && argument != "--check" &&
        argument != "--json" && argument != "--settings-ready" && argument != "--configured") {
      return argument;
    }
  }
  return arguments.size() > 1 ? arguments[1] : arguments[0];
}

// Threads are never joined: the worker ends the process itself. Without its thread no run would
// ever end the process, which would then hold the instance guard until it is killed: a start
// that fails is recorded as such and ends the process.
void StartDetached(unsigned (*proc)(void*), void* argument) {
  try {
    std::thread(proc, argument).detach();
  } catch (const std::exception& e) {
    aprintf1("start thread failed,%s", e.what());
    aprintf1("\n");
    RunRecorder::Instance().Finish(RunState::kCouldNotStart,
                                   Message(TextId::kStartThreadFailed, e.what()));
    EndOwnProcess(0);
  }
}

// The systemd unit's condition: the run's own validation of the settings, nothing else.
int RunSettingsReadyCommand(Language language, std::string& output) {
  DeploySettings settings;
  std::string error;
  if (LoadDeploySettings(settings, error)) {
    output = CommandLine(Message(TextId::kSettingsReady), language);
    return 0;
  }
  output = CommandLine(Message(TextId::kSettingsNotReady, AnsiToUtf8(error)), language);
  return 1;
}

// The systemd unit's condition: skip the run only while the agent was never configured (no
// settings file, or the template with no required key filled in). Settings that were filled in
// and break later (a permission, a malformed key, a CA bundle that is gone) give a run, which
// records why it could not start and fails the unit.
int RunConfiguredCommand(Language language, std::string& output) {
  const std::string path = DeploySettingsPath();
  const std::string shown = AnsiToUtf8(RealFilePath(path));
  Message reason;
  std::string text;
  // Judged on nothing but being a readable file: whose it is and who may read it is the run's
  // matter, which records it.
  if (!LoadProfileText(path, FileTrust::kAny, text, &reason)) {
    if (IsMissingFileReason(reason)) {
      output = CommandLine(Message(TextId::kNotConfiguredMissing, shown), language);
      return 1;
    }
    output = CommandLine(Message(TextId::kConfiguredUnreadable, shown, reason), language);
    return 0;
  }
  DeploySettings values;
  std::vector<SettingFinding> findings;
  ParseDeploySettings(text, values, findings);
  for (const SettingFinding& finding : findings) {
    const bool required =
        std::string(finding.key) != "LOCAL_CLIENT_URL" && std::string(finding.key) != "PROXY";
    if (required && finding.state != SettingState::kMissing) {
      output = CommandLine(Message(TextId::kConfigured), language);
      return 0;
    }
  }
  output = CommandLine(Message(TextId::kNotConfiguredNoKey, shown), language);
  return 1;
}

}  // namespace

bool HandleCommandLine(const std::vector<std::string>& arguments, std::string& output,
                       int& exitCode) {
  if (arguments.empty()) return false;
  const std::string& first = arguments[0];
  bool json = false;
  StatusOptions status;
  Message statusError;
  const Language language = PeoplesLanguage();
  if (IsCheckCommand(arguments, json)) {
    // As a run does: relative settings (CA_BUNDLE) and, on Windows, a folder the code page cannot
    // spell are found from the program's folder, not the caller's.
    EnterModuleDirectory();
    DiscardDiagnosticLines();
    exitCode = RunCheckCommand(json, language, output);
    return true;
  }
  if (ParseStatusCommand(arguments, status, statusError) && statusError.empty()) {
    // As a run does: on Windows a folder the code page cannot spell is named ".\".
    EnterModuleDirectory();
    exitCode = RunStatusCommand(status, {RunRecordDirectory(), AgentStateFolder(false)},
                                UtcNowSeconds(), language, output);
    return true;
  }
  std::string text;
  if (!statusError.empty()) {
    text = CommandLine(statusError, language) + "\n" + Usage(language);
    exitCode = kUsageErrorStatus;
  } else if (arguments.size() == 1 && first == "--settings-ready") {
    EnterModuleDirectory();
    exitCode = RunSettingsReadyCommand(language, text);
  } else if (arguments.size() == 1 && first == "--configured") {
    EnterModuleDirectory();
    DiscardDiagnosticLines();
    exitCode = RunConfiguredCommand(language, text);
  } else if (arguments.size() == 1 && first == "--help") {
    text = Usage(language);
    exitCode = 0;
  } else if (arguments.size() == 1 && first == "--version") {
    text = std::string("Quillmark ") + kAgentVersion + "\n";
    exitCode = 0;
  } else {
    text =
        CommandLine(Message(TextId::kUnexpectedArgument, AnsiToUtf8(UnexpectedArgument(arguments))),
                    language) +
        "\n" + Usage(language);
    exitCode = kUsageErrorStatus;
  }
  output = ConsoleText(text);
  return true;
}

int RunAgent() {
  std::string guardFailure;
  const InstanceGuardResult guard = AcquireInstanceGuard(kInstanceGuardName, &guardFailure);
  EnterModuleDirectory();
  // Without the log file the run still collects; its lines go to standard error, and the record
  // and --status say so.
  std::string logSetAside;
  OpenDiagnosticLog(ModuleDirectory(), &logSetAside);
  const std::string recordDirectory = RunRecordDirectory();
  if (guard == InstanceGuardResult::kAlreadyRunning) {
    // Leaves a trace and ends before anything else starts; the running agent's record stays.
    RecordAnotherAgentRunning(recordDirectory, AgentStateFolder(false), kAgentVersion,
                              CurrentProcessId());
    return 0;
  }
  if (guard == InstanceGuardResult::kFailed) {
    aprintf1("instance guard not taken, running without it: %s", guardFailure.c_str());
    aprintf1("\n");
  }
  if (const int64_t megabytes = TestOverride(kTestAddressSpaceMb, 0)) {
    const bool left = LeaveAddressSpaceForTesting(static_cast<uint64_t>(megabytes));
    aprintf1("test: address space left %lld MiB: %s", static_cast<long long>(megabytes),
             left ? "done" : "not possible here");
    aprintf1("\n");
  }
  GlobalTransportInit();
  aprintf1("Quillmark");
  aprintf1("\n");
  // The copy of the record in the agent's state folder belongs to whoever holds the guard.
  const std::string stateFolder =
      guard == InstanceGuardResult::kAcquired ? AgentStateFolder(true) : std::string();
  RunRecorder::Instance().Begin(recordDirectory, stateFolder, kAgentVersion, CurrentProcessId(),
                                OwnProcessName());
  if (!logSetAside.empty()) {
    RunRecorder::Instance().FileProblem(
        Message(TextId::kLogNameTaken, OwnFileShownPath(logSetAside)));
  }
  Message exitCommand;
  const int exitCode = RunHostShell(StartCollection, &exitCommand);
  // Only the exit command gets here: a run that ends on its own ends the process from the worker.
  RunRecorder::Instance().Finish(RunState::kStopped,
                                 exitCommand.empty() ? Message(TextId::kExitCommand) : exitCommand);
  return exitCode;
}

unsigned StarterThreadProc(void* /*window*/) {
  aprintf1("in CMainDlg::TheadProc");
  aprintf1("\n");
  CollectWorker& worker = CollectWorker::Instance();
  StartDetached(WorkerThreadProc, &worker);
  aprintf1("out CMainDlg::TheadProc");
  aprintf1("\n");
  return 0;
}

void StartCollection() { StartDetached(StarterThreadProc, nullptr); }
