#include "app/entry.h"

#include <exception>
#include <thread>

#include "collect/collect_worker.h"
#include "diag/aprintf.h"
#include "net/curl_model.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/shell.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillmark [--help | --version]\n"
    "\n"
    "Quillmark invoice-collection agent. Started without arguments, it performs one collection\n"
    "run for the taxpayers of the invoicing client on this machine and then ends itself.\n"
    "Only one agent runs per machine; a second start exits at once with status 0.\n"
    "\n"
    "Files beside the executable: quillmark.ini (deployment settings), netcfg.ini (service\n"
    "addresses), log/quillmark.log (diagnostics).\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// Threads are never joined: the worker ends the process itself.
bool StartDetached(unsigned (*proc)(void*), void* argument) {
  try {
    std::thread(proc, argument).detach();
    return true;
  } catch (const std::exception& e) {
    aprintf1("start thread failed,%s", e.what());
    aprintf1("\n");
    return false;
  }
}

}  // namespace

bool HandleCommandLine(const std::vector<std::string>& arguments, std::string& output,
                       int& exitCode) {
  if (arguments.empty()) return false;
  const std::string& first = arguments[0];
  if (arguments.size() == 1 && first == "--help") {
    output = kUsage;
    exitCode = 0;
  } else if (arguments.size() == 1 && first == "--version") {
    output = std::string("Quillmark ") + kAgentVersion + "\n";
    exitCode = 0;
  } else {
    const bool knownFirst = first == "--help" || first == "--version";
    const std::string& unexpected = knownFirst ? arguments[1] : first;
    output = "quillmark: unexpected argument '" + unexpected + "'\n\n" + kUsage;
    exitCode = 2;
  }
  return true;
}

int RunAgent() {
  std::string guardFailure;
  const InstanceGuardResult guard = AcquireInstanceGuard(kInstanceGuardName, &guardFailure);
  if (guard == InstanceGuardResult::kAlreadyRunning) return 0;
  const std::string directory = ModuleDirectory();
  SetWorkingDirectory(directory);
  OpenDiagnosticLog(directory);
  if (guard == InstanceGuardResult::kFailed) {
    aprintf1("instance guard not taken, running without it: %s", guardFailure.c_str());
    aprintf1("\n");
  }
  GlobalTransportInit();
  aprintf1("Quillmark");
  aprintf1("\n");
  return RunHostShell(StartCollection);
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
