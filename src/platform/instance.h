// Machine-wide single-instance guard.
#pragma once

#include <string>

enum class InstanceGuardResult {
  kAcquired,        // this process holds the guard until it ends
  kAlreadyRunning,  // another process holds it
  kFailed,          // the guard could not be created; the caller goes on without it
};

// Creates (or opens) the named guard, e.g. "Global\\QuillmarkMutex". Every account may wait on it;
// nobody but its creator may change its permissions.
InstanceGuardResult AcquireInstanceGuard(const std::string& name);
