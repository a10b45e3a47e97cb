// Machine-wide single-instance guard.
#pragma once

#include <string>

enum class InstanceGuardResult {
  kAcquired,        // this process holds the guard until it ends
  kAlreadyRunning,  // another process holds it
  kFailed,          // the guard could not be created; the caller goes on without it
};

// Creates (or opens) the named guard, e.g. "Global\\QuillmarkMutex". Every account may wait on it;
// nobody but its creator may change its permissions. On Linux it is an flock on a file named after
// the guard in /run/lock (or /tmp); a second acquire, even by the same process, reports
// kAlreadyRunning, as the named mutex does on Windows.
InstanceGuardResult AcquireInstanceGuard(const std::string& name);
