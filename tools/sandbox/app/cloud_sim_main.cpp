// quillmark-cloud-sim: the collection service and the log service on one loopback HTTPS port,
// answering from a scenario file and printing every decoded request and answer.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "run_until_signal.h"
#include "sandbox/lib/cloud_simulator.h"
#include "sandbox/lib/records.h"
#include "sandbox/lib/report.h"
#include "sandbox/lib/scenario.h"

namespace {

const char kUsage[] =
    "usage: quillmark-cloud-sim --keys FILE (--cert PEM --key PEM | --plain-http)\n"
    "                           [--scenario FILE] [--host 127.0.0.1] [--port 0]\n"
    "                           [--port-file FILE] [--record FILE.jsonl] [--quiet]\n"
    "                           [--compress-from BYTES]\n"
    "       quillmark-cloud-sim --report CLOUD.jsonl [--client-record CLIENT.jsonl]\n"
    "\n"
    "Serves CLD_INFOQRY, CLD_QSPD, CLD_QSSC and ECXML_ELK_LOG_INV until SIGINT or SIGTERM.\n"
    "--keys      file with COLLECT_KEY=... and LOG_KEY=... lines (the agent's quillmark.ini)\n"
    "--scenario  JSON answers per tax number (see tools/sandbox/lib/scenario.h)\n"
    "--port 0    an ephemeral port; --port-file receives the port once it listens\n"
    "--record    one JSON object per exchange, for --report\n"
    "--report    print the account of a run from the records and exit\n";

// Reports to stderr and hands back exit code 2, so callers can end with return Fail(...); stdout
// stays reserved for exchanges and the report.
int Fail(const std::string& message) {
  std::cerr << "quillmark-cloud-sim: " << message << "\n";
  return 2;
}

// The client record is optional: with an empty clientPath the second list stays empty and the
// report is rendered from the cloud record alone.
int Report(const std::string& cloudPath, const std::string& clientPath) {
  std::vector<Json::Value> cloud;
  std::vector<Json::Value> local;
  std::string error;
  if (!sandbox::ReadJsonLines(cloudPath, cloud, error)) return Fail(error);
  if (!clientPath.empty() && !sandbox::ReadJsonLines(clientPath, local, error)) return Fail(error);
  std::cout << sandbox::RenderRunReport(cloud, local);
  return 0;
}

}  // namespace

// The order of setup matters: keys, scenario and observer are all in place before Start, since
// requests can arrive from that moment on.
int main(int argc, char** argv) {
  std::string keysFile, certFile, keyFile, scenarioFile, portFile, recordFile, reportFile,
      clientRecord, host = "127.0.0.1";
  int port = 0;
  long compressFrom = static_cast<long>(sandbox::kDefaultCompressFrom);
  bool plainHttp = false;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument by advancing the loop's own i, so the loop does not see the value
    // as an option. When the option is the last argument it returns false and leaves out
    // untouched.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string number;
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--keys") {
      ok = value(keysFile);
    } else if (arg == "--cert") {
      ok = value(certFile);
    } else if (arg == "--key") {
      ok = value(keyFile);
    } else if (arg == "--scenario") {
      ok = value(scenarioFile);
    } else if (arg == "--host") {
      ok = value(host);
    } else if (arg == "--port") {
      ok = value(number);
      port = std::atoi(number.c_str());
      // Keeping ok in the test matters: a missing value leaves number empty, which atoi turns into
      // 0, a port inside the accepted range.
      ok = ok && port >= 0 && port <= 65535;
    } else if (arg == "--port-file") {
      ok = value(portFile);
    } else if (arg == "--record") {
      ok = value(recordFile);
    } else if (arg == "--compress-from") {
      ok = value(number);
      compressFrom = std::atol(number.c_str());
      // Only positive thresholds pass, so the later cast to size_t cannot wrap a negative number
      // into a huge one.
      ok = ok && compressFrom > 0;
    } else if (arg == "--report") {
      ok = value(reportFile);
    } else if (arg == "--client-record") {
      ok = value(clientRecord);
    } else if (arg == "--plain-http") {
      plainHttp = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      ok = false;
    }
    if (!ok) return Fail("bad argument " + arg + "\n" + kUsage);
  }
  // Report mode ends here, before the checks that demand keys and a certificate, because it only
  // reads records.
  if (!reportFile.empty()) return Report(reportFile, clientRecord);
  if (keysFile.empty()) return Fail(std::string("--keys is required\n") + kUsage);
  if (!plainHttp && (certFile.empty() || keyFile.empty())) {
    return Fail(std::string("give --cert and --key, or --plain-http\n") + kUsage);
  }

  sandbox::CloudSimulatorOptions options;
  std::string error;
  if (!sandbox::LoadCloudKeys(keysFile, options.keys, error)) return Fail(error);
  // With --plain-http the certificate paths are left empty even if they were given, because an
  // empty certFile is what makes the simulator choose HTTP.
  if (!plainHttp) {
    options.certFile = certFile;
    options.keyFile = keyFile;
  }
  options.host = host;
  options.port = port;
  options.compressFrom = static_cast<size_t>(compressFrom);
  sandbox::CloudSimulator cloud(options);
  if (!scenarioFile.empty()) {
    Json::Value scenario;
    if (!sandbox::ReadJsonFile(scenarioFile, scenario, error) ||
        !sandbox::ApplyCloudScenario(scenario, cloud, error)) {
      return Fail(error);
    }
  }

  std::ofstream record;
  if (!recordFile.empty()) {
    record.open(recordFile, std::ios::trunc);
    if (!record) return Fail("cannot write " + recordFile);
  }
  std::mutex outputMutex;
  // Installed before Start so the first exchange is reported too. --quiet silences the console
  // only; the record is still written, and flushed after each line so finished exchanges can be
  // read while the program runs.
  cloud.SetObserver([&](const sandbox::CloudExchange& exchange) {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (!quiet) std::cout << sandbox::DescribeCloudExchange(exchange) << std::flush;
    if (record.is_open()) {
      record << sandbox::JsonLine(sandbox::CloudExchangeRecord(exchange)) << "\n" << std::flush;
    }
  });

  if (!cloud.Start(error)) return Fail(error);
  std::cout << "quillmark-cloud-sim: collection and log services at " << cloud.BaseUrl()
            << std::endl;
  // Written only after Start has succeeded, because with --port 0 the real port is not known
  // earlier. A script waiting for the file can connect as soon as it appears.
  if (!portFile.empty() && !sandbox::WritePortFile(portFile, cloud.Port())) {
    // The observer refers to record and outputMutex, which are destroyed before cloud, so serving
    // has to end before main returns.
    cloud.Stop();
    return Fail("cannot write " + portFile);
  }
  sandbox::WaitForTerminationSignal();
  cloud.Stop();
  // Counted after Stop, when no further exchange can be added.
  std::cout << "quillmark-cloud-sim: stopped after " << cloud.Exchanges().size() << " requests"
            << std::endl;
  return 0;
}
