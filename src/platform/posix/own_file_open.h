// Opening an own file on Linux without following a link at its name (own_file.h, file_write.h).
#pragma once

#include <string>

#include "platform/own_file.h"

// `what` with the system's text of errno as its value.
Message ErrnoText(TextId what);

// Opens `path` with `flags` (O_RDONLY, or O_RDWR | O_APPEND | O_CREAT, ...) plus O_NOFOLLOW,
// O_NONBLOCK, O_NOCTTY and O_CLOEXEC, and only when it is a regular file: a name that is anything
// else is refused before it is opened (a device acts when opened) and checked again on the
// descriptor. The descriptor, or -1 with `status` (kMissing, kNotAFile, kFailed) and `error`.
int OpenOwnFile(const std::string& path, int flags, OwnFileStatus& status, Message& error);
