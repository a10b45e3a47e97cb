// Test program entry. With "--child ROLE ..." the program plays a child process of a test instead.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/instance.h"
#include "platform/process.h"

namespace {

int RunChild(int argc, char** argv) {
  std::string role = argc > 2 ? argv[2] : "";
  if (role == "instance" && argc > 3) {
    // Exit code 0 for a second instance, as the agent does; 1 for the first, 2 on failure.
    switch (AcquireInstanceGuard(argv[3])) {
      case InstanceGuardResult::kAlreadyRunning:
        return 0;
      case InstanceGuardResult::kAcquired:
        return 1;
      default:
        return 2;
    }
  }
  if (role == "terminate-self") {
    TerminateProcessById(CurrentProcessId(), 9);
    return 5;
  }
  if (role == "wait") {
    Sleep(60000);  // until the test ends it
    return 3;
  }
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return RunChild(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
