// The agent's own files (the run record, its history, the diagnostic log) as the agent finds them:
// read, moved aside and locked without ever following a link at their name, so a link or a device
// planted in the log folder can neither send the agent elsewhere nor stop it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lang/message.h"

enum class OwnFileStatus {
  kOk,
  kMissing,   // nothing at that name (reads only)
  kNotAFile,  // a link, a folder, a device or a pipe stands at the name: set it aside
  kTooLarge,  // more bytes than the reader's limit (reads only): set it aside
  kFailed,    // the system refused (no access, no space, read-only, I/O error)
};

// Replaces `contents` with the whole file `path`, opened without following a link and only when
// it is a regular file of at most `limit` bytes. Anything but kOk says why in `error` (kMissing
// gives "missing").
OwnFileStatus ReadOwnFile(const std::string& path, size_t limit, std::string& contents,
                          Message& error);

// Renames `from` (whatever stands there; a link itself, not what it leads to) to `to`, which must
// not exist yet: nothing is ever replaced. False with `error` set when it failed.
bool MoveOwnFile(const std::string& from, const std::string& to, Message& error);

// How many copies of one own file that were set aside are kept: the newest.
inline constexpr size_t kKeptSetAsideCopies = 5;

// Moves a damaged or hostile own file out of the way, kept for support: `path` becomes
// "<path>.damaged-<utcStamp>" (a further "-02", "-03", ... within the same second), named in
// `movedTo`. Of the copies of that file set aside, the newest kKeptSetAsideCopies stay. False with
// `error` when it could not be moved.
bool SetOwnFileAside(const std::string& path, const std::string& utcStamp, std::string& movedTo,
                     Message& error);

// An own file's path as people should look for it: the real path of its folder (the package's log
// folder is a link to /var/log/quillmark) and the file's own name, never what a link standing at
// that name leads to. In UTF-8, for the texts that name it (`path` is in the ANSI code page).
std::string OwnFileShownPath(const std::string& path);

// Creates the folder `path` when nothing stands at its name (mode 0750 on Linux; its parent must
// exist). True when it exists as a folder afterwards, whether made here or before.
bool CreateOwnFolder(const std::string& path);

// True when something stands at the name `path` (a link counts as itself, wherever it leads).
bool OwnFileNameTaken(const std::string& path);

// Removes the name `path` (a link itself, never what it leads to). False when it failed.
bool RemoveOwnFile(const std::string& path);

// An exclusive lock on the file `path` (created when missing; never through a link) held until
// destruction: the writers of one file take it around every change, so no change is lost to
// another writer's rewrite. Lock() waits for the lock; false with `error` when the lock file cannot
// be used (kNotAFile in `status` when something else stands at its name).
class OwnFileLock {
 public:
  OwnFileLock() = default;
  OwnFileLock(const OwnFileLock&) = delete;
  OwnFileLock& operator=(const OwnFileLock&) = delete;
  ~OwnFileLock();
  bool Lock(const std::string& path, Message& error, OwnFileStatus* status = nullptr);

 private:
  intptr_t handle_ = -1;
};
