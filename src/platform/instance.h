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

// The guard's folder, where only the agent's account can write, ending with the path separator:
// the run record keeps a copy there, apart from the log folder (which may be full or read-only).
// Linux: /run/quillmark for root (a tmpfs), else /tmp/quillmark-<uid>, when it exists and passes
// the guard's checks; empty when it does not. Windows: empty (the guard is a mutex, no folder).
std::string InstanceGuardFolder();
