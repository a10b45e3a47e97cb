#include "platform/shell.h"

#include <pthread.h>
#include <signal.h>

// No window and no tray on Linux: the shell is a wait for SIGINT or SIGTERM. The two signals are
// blocked in the calling thread before `onInitialised` runs, so every thread started from there
// inherits the mask and sigwait() below is the only place they are taken.

int RunHostShell(const std::function<void()>& onInitialised, Message* exitCommand) {
  sigset_t exitSignals;
  sigemptyset(&exitSignals);
  sigaddset(&exitSignals, SIGINT);
  sigaddset(&exitSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &exitSignals, nullptr);
  if (onInitialised) onInitialised();
  int received = 0;
  while (sigwait(&exitSignals, &received) != 0) {
  }
  if (exitCommand != nullptr)
    *exitCommand = Message::Verbatim(received == SIGINT ? "SIGINT" : "SIGTERM");
  return 0;
}
