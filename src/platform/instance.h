// Machine-wide single-instance guard.
#pragma once

#include <string>

enum class InstanceGuardResult {
  kAcquired,        // this process holds the guard until it ends
  kAlreadyRunning,  // another process holds it
  kFailed,          // the guard could not be created; the caller goes on without it
};

// Creates (or opens) the named guard, e.g. "Global\\QuillmarkMutex". On kFailed `failure`, when
// given, says why. Windows: a named mutex every account may wait on and nobody but its creator may
// change the permissions of. Linux: an flock on a file named after the guard in a folder that
// only the agent's account may write (/run/quillmark for root, else /tmp/quillmark-<uid>, mode
// 0700; a folder or file another account owns or may write fails the guard). A second acquire,
// even by the same process, reports kAlreadyRunning, as the named mutex does on Windows.
InstanceGuardResult AcquireInstanceGuard(const std::string& name, std::string* failure = nullptr);
