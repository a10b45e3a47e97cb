/*
 * Parks the calling thread until a signal handler sets a process-wide flag, and publishes a port
 * number through a temporary file.
 */
#include "run_until_signal.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

namespace sandbox {
namespace {

// Never reset, so a later wait returns at once.
std::atomic<bool> gStop{false};

extern "C" void OnSignal(int) { gStop = true; }

}  // namespace

void WaitForTerminationSignal() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool WritePortFile(const std::string& path, int port) {
  // The inner block closes the file before the rename, so the buffered text is written out first.
  std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::trunc);
    if (!(file << port << "\n")) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace sandbox
