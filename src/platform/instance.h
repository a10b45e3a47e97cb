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

// A folder of the agent's own apart from its log folder (which may be full or read-only), ending
// with the path separator: the run record keeps a copy there. Linux: the guard's folder,
// /run/quillmark for root (a tmpfs) or /tmp/quillmark-<uid>, which only the agent's account can
// write. Windows: %ProgramData%\Quillmark, which only Administrators and SYSTEM may read or write
// and one of them (or the agent's own account) owns. With `create` it is made when missing (with
// those rights); empty when it cannot be made or someone else could change what is in it.
std::string AgentStateFolder(bool create);
