// quillmark-client-sim: the local middle-platform client on a loopback HTTP port, answering every
// POST with invoice JSON.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "run_until_signal.h"
#include "sandbox/lib/local_client_simulator.h"
#include "sandbox/lib/records.h"
#include "sandbox/lib/scenario.h"

namespace {

const char kUsage[] =
    "usage: quillmark-client-sim [--scenario FILE] [--seed N] [--invoices N] [--min-bytes N]\n"
    "                            [--answer-bytes N]\n"
    "                            [--fail PATH=STATUS]... [--host 127.0.0.1] [--port 0]\n"
    "                            [--port-file FILE] [--record FILE.jsonl] [--quiet]\n"
    "\n"
    "Answers POSTs at any path with invoice JSON until SIGINT or SIGTERM. A request member\n"
    "\"pageSize\" sets the number of invoices; --min-bytes pads every answer with invoices;\n"
    "--answer-bytes repeats them, streamed, up to that size (answers larger than memory).\n"
    "--scenario reads the \"localClient\" member of a scenario file; options given after it\n"
    "override it.\n";

int Fail(const std::string& message) {
  std::cerr << "quillmark-client-sim: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sandbox::LocalClientOptions options;
  Json::Value scenario;
  std::string portFile, recordFile, error;
  std::vector<std::pair<std::string, int>> failures;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string v;
    auto value = [&]() {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--scenario") {
      ok = value() && sandbox::ReadJsonFile(v, scenario, error) &&
           sandbox::ReadLocalClientOptions(scenario, options, error);
      if (!ok && !error.empty()) return Fail(error);
    } else if (arg == "--seed") {
      ok = value();
      options.seed = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
    } else if (arg == "--invoices") {
      ok = value();
      options.shape.invoiceCount = std::atoi(v.c_str());
      ok = ok && options.shape.invoiceCount >= 0;
    } else if (arg == "--answer-bytes") {
      ok = value();
      options.answerBytes = std::strtoull(v.c_str(), nullptr, 10);
    } else if (arg == "--min-bytes") {
      ok = value();
      options.shape.minBytes = std::strtoul(v.c_str(), nullptr, 10);
    } else if (arg == "--fail") {
      ok = value();
      size_t eq = v.rfind('=');
      int status = eq == std::string::npos ? 0 : std::atoi(v.c_str() + eq + 1);
      ok = ok && status >= 100 && status <= 599 && eq > 0;
      if (ok) failures.emplace_back(v.substr(0, eq), status);
    } else if (arg == "--host") {
      ok = value();
      options.host = v;
    } else if (arg == "--port") {
      ok = value();
      options.port = std::atoi(v.c_str());
      ok = ok && options.port >= 0 && options.port <= 65535;
    } else if (arg == "--port-file") {
      ok = value();
      portFile = v;
    } else if (arg == "--record") {
      ok = value();
      recordFile = v;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      ok = false;
    }
    if (!ok) return Fail("bad argument " + arg + "\n" + kUsage);
  }

  sandbox::LocalClientSimulator client(options);
  if (!sandbox::ApplyLocalClientScenario(scenario, client, error)) return Fail(error);
  for (const auto& failure : failures) {
    client.FailPath(failure.first, failure.second);
  }

  std::ofstream record;
  if (!recordFile.empty()) {
    record.open(recordFile, std::ios::trunc);
    if (!record) return Fail("cannot write " + recordFile);
  }
  std::mutex outputMutex;
  client.SetObserver([&](const sandbox::LocalRequest& request) {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (!quiet) std::cout << sandbox::DescribeLocalRequest(request) << std::flush;
    if (record.is_open()) {
      record << sandbox::JsonLine(sandbox::LocalRequestRecord(request)) << "\n" << std::flush;
    }
  });
  if (!client.Start(error)) return Fail(error);
  std::cout << "quillmark-client-sim: local client at " << client.BaseUrl() << std::endl;
  if (!portFile.empty() && !sandbox::WritePortFile(portFile, client.Port())) {
    client.Stop();
    return Fail("cannot write " + portFile);
  }
  sandbox::WaitForTerminationSignal();
  client.Stop();
  std::cout << "quillmark-client-sim: stopped after " << client.Requests().size() << " requests"
            << std::endl;
  return 0;
}
