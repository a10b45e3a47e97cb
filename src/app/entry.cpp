#include "app/entry.h"

#include <exception>
#include <thread>

#include "app/check.h"
#include "app/process_utils.h"
#include "app/status.h"
#include "codec/text.h"
#include "collect/collect_worker.h"
#include "diag/aprintf.h"
#include "local/deploy_settings.h"
#include "net/curl_model.h"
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

constexpr char kUsage[] =
    "Usage: quillmark [--help | --version | --check [--json]\n"
    "                 | --status [--json | --brief] [--history N] [--max-age AGE]\n"
    "                 | --settings-ready | --configured]\n"
    "\n"
    "Quillmark invoice-collection agent. Started without arguments, it performs one collection\n"
    "run for the taxpayers of the invoicing client on this machine and then ends itself.\n"
    "Only one agent runs per machine; a second start exits at once with status 0.\n"
    "\n"
    "Files beside the executable: quillmark.ini (deployment settings), netcfg.ini (service\n"
    "addresses), log/quillmark.log (diagnostics), log/last-run.json and log/runs.jsonl (the\n"
    "record of the last run and of the runs before it).\n"
    "\n"
    "  --check         diagnose without collecting: settings, service addresses, invoicing\n"
    "                  client, taxpayers, machine, reachability (connections only; nothing is\n"
    "                  sent, no process is ended, a running agent is left alone)\n"
    "  --check --json  the same as one JSON object\n"
    "  --status        what the last run did and when: a one-line verdict with its end and\n"
    "                  age, then each taxpayer; works while an agent runs and says so (writes\n"
    "                  nothing)\n"
    "    --json        the same as one JSON object\n"
    "    --brief       the verdict only, on one line with the run's counts\n"
    "    --history N   also the N latest runs of the history\n"
    "    --max-age AGE exit 1 also when no run completed within AGE (90m, 2h, 1d): for\n"
    "                  monitoring\n"
    "  --settings-ready  exit 0 when the settings are complete and well-formed (the run's own\n"
    "                  validation), else say why and exit 1\n"
    "  --configured    exit 1 (say why) while quillmark.ini is missing or no required key is\n"
    "                  filled in, else 0: the systemd unit's condition, so that settings that\n"
    "                  break later give a run that records why it could not start\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the run ended, also when it could not start (the reason is in the log and, on\n"
    "     Linux, on standard error) or was ended by SIGINT/SIGTERM; another agent is\n"
    "     running; --help, --version, or --check found no problem; --settings-ready: ready;\n"
    "     --configured: configured\n"
    "  1  --check found a problem; --status: the last run failed (a failure reported, no\n"
    "     taxpayer found, could not start, stopped, killed), its record is damaged or could\n"
    "     not be written, or no run completed within --max-age; --settings-ready: not ready;\n"
    "     --configured: not configured\n"
    "  2  unknown argument\n"
    "  3  --status: no run is recorded\n"
    "--status exits 0 when the last run completed without a failure; while an agent runs, with\n"
    "the status of the run before it.\n";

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
                                   std::string("start thread failed: ") + e.what());
    EndOwnProcess(0);
  }
}

// The systemd unit's condition: the run's own validation of the settings, nothing else.
int RunSettingsReadyCommand(std::string& output) {
  DeploySettings settings;
  std::string error;
  if (LoadDeploySettings(settings, error)) {
    output = "quillmark: the settings are ready\n";
    return 0;
  }
  output = "quillmark: the settings are not ready, no run: " + error + "\n";
  return 1;
}

// The systemd unit's condition: skip the run only while the agent was never configured (no
// settings file, or the template with no required key filled in). Settings that were filled in
// and break later (a permission, a malformed key, a CA bundle that is gone) give a run, which
// records why it could not start and fails the unit.
int RunConfiguredCommand(std::string& output) {
  const std::string path = DeploySettingsPath();
  std::string reason;
  std::string text;
  // Judged on nothing but being a readable file: whose it is and who may read it is the run's
  // matter, which records it.
  if (!LoadProfileText(path, FileTrust::kAny, text, &reason)) {
    if (reason == kMissingFileReason) {
      output = "quillmark: not configured yet, no run: " + RealFilePath(path) + " is missing\n";
      return 1;
    }
    output = "quillmark: configured, but " + RealFilePath(path) + " cannot be read (" + reason +
             "): the run records why it cannot start\n";
    return 0;
  }
  DeploySettings values;
  std::vector<SettingFinding> findings;
  ParseDeploySettings(text, values, findings);
  for (const SettingFinding& finding : findings) {
    const bool required =
        std::string(finding.key) != "LOCAL_CLIENT_URL" && std::string(finding.key) != "PROXY";
    if (required && finding.state != SettingState::kMissing) {
      output = "quillmark: configured\n";
      return 0;
    }
  }
  output = "quillmark: not configured yet, no run: no required key of " + RealFilePath(path) +
           " is filled in\n";
  return 1;
}

}  // namespace

bool HandleCommandLine(const std::vector<std::string>& arguments, std::string& output,
                       int& exitCode) {
  if (arguments.empty()) return false;
  const std::string& first = arguments[0];
  bool json = false;
  StatusOptions status;
  std::string statusError;
  if (IsCheckCommand(arguments, json)) {
    // As a run does: relative settings (CA_BUNDLE) and, on Windows, a folder the code page cannot
    // spell are found from the program's folder, not the caller's.
    EnterModuleDirectory();
    DiscardDiagnosticLines();
    exitCode = RunCheckCommand(json, output);
  } else if (ParseStatusCommand(arguments, status, statusError)) {
    if (!statusError.empty()) {
      output = "quillmark: " + statusError + "\n\n" + kUsage;
      exitCode = kUsageErrorStatus;
    } else {
      // As a run does: on Windows a folder the code page cannot spell is named ".\".
      EnterModuleDirectory();
      exitCode = RunStatusCommand(status, {RunRecordDirectory(), AgentStateFolder(false)},
                                  UtcNowSeconds(), output);
    }
  } else if (arguments.size() == 1 && first == "--settings-ready") {
    EnterModuleDirectory();
    exitCode = RunSettingsReadyCommand(output);
  } else if (arguments.size() == 1 && first == "--configured") {
    EnterModuleDirectory();
    DiscardDiagnosticLines();
    exitCode = RunConfiguredCommand(output);
  } else if (arguments.size() == 1 && first == "--help") {
    output = kUsage;
    exitCode = 0;
  } else if (arguments.size() == 1 && first == "--version") {
    output = std::string("Quillmark ") + kAgentVersion + "\n";
    exitCode = 0;
  } else {
    output = "quillmark: unexpected argument '" + UnexpectedArgument(arguments) + "'\n\n" + kUsage;
    exitCode = kUsageErrorStatus;
  }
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
        "the log file's name was taken by something that is no regular file; set aside as " +
        AnsiToUtf8(OwnFileShownPath(logSetAside)));
  }
  std::string exitCommand;
  const int exitCode = RunHostShell(StartCollection, &exitCommand);
  // Only the exit command gets here: a run that ends on its own ends the process from the worker.
  RunRecorder::Instance().Finish(RunState::kStopped,
                                 exitCommand.empty() ? "the exit command" : exitCommand);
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
