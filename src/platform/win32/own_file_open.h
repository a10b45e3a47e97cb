// Opening an own file on Windows without following a link at its name (own_file.h, file_write.h).
#pragma once

#include <windows.h>

#include <string>

#include "platform/own_file.h"

// `what` with the system's message of GetLastError() as its value.
Message LastErrorText(TextId what);

// Opens `path` with `access` and `disposition` (OPEN_EXISTING, OPEN_ALWAYS, ...) on the name
// itself (FILE_FLAG_OPEN_REPARSE_POINT: a link is opened as the link, then refused), never
// authenticating to a pipe or share (SECURITY_IDENTIFICATION), and only when it is a file on a
// disk. The handle, or INVALID_HANDLE_VALUE with `status` (kMissing, kNotAFile, kFailed) and
// `error`.
HANDLE OpenOwnFile(const std::wstring& path, DWORD access, DWORD disposition, OwnFileStatus& status,
                   Message& error);
