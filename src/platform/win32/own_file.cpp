#include "platform/own_file.h"

#include <windows.h>

#include "platform/win32/own_file_open.h"
#include "platform/win32/system_message.h"
#include "platform/win32/wide_text.h"

Message LastErrorText(TextId what) {
  return Message(what, WideToMultiByte(CP_UTF8, SystemMessage(GetLastError())));
}

HANDLE OpenOwnFile(const std::wstring& path, DWORD access, DWORD disposition, OwnFileStatus& status,
                   Message& error) {
  const DWORD before = GetFileAttributesW(path.c_str());
  if (before != INVALID_FILE_ATTRIBUTES &&
      (before &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    status = OwnFileStatus::kNotAFile;
    error = (before & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Message(TextId::kOwnFileLink)
                                                         : Message(TextId::kFileNotRegular);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT |
                      SECURITY_IDENTIFICATION,
                  nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const bool missing = disposition == OPEN_EXISTING &&
                         (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND);
    status = missing ? OwnFileStatus::kMissing : OwnFileStatus::kFailed;
    error = missing ? Message(TextId::kFileMissing) : LastErrorText(TextId::kOwnFileCannotOpen);
    return INVALID_HANDLE_VALUE;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    CloseHandle(file);
    status = OwnFileStatus::kNotAFile;
    error = Message(TextId::kFileNotRegular);
    return INVALID_HANDLE_VALUE;
  }
  status = OwnFileStatus::kOk;
  return file;
}

OwnFileStatus ReadOwnFile(const std::string& path, size_t limit, std::string& contents,
                          Message& error) {
  OwnFileStatus status;
  HANDLE file = OpenOwnFile(AnsiToWide(path), GENERIC_READ, OPEN_EXISTING, status, error);
  if (file == INVALID_HANDLE_VALUE) return status;
  std::string read;
  char buffer[65536];
  status = OwnFileStatus::kOk;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      error = LastErrorText(TextId::kOwnFileCannotRead);
      status = OwnFileStatus::kFailed;
      break;
    }
    if (got == 0) break;
    if (read.size() + got > limit) {
      error = Message(TextId::kFileTooLarge, limit);
      status = OwnFileStatus::kTooLarge;
      break;
    }
    read.append(buffer, got);
  }
  CloseHandle(file);
  if (status == OwnFileStatus::kOk) contents.swap(read);
  return status;
}

bool MoveOwnFile(const std::string& from, const std::string& to, Message& error) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move; a link moves as itself.
  if (MoveFileExW(AnsiToWide(from).c_str(), AnsiToWide(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  error = LastErrorText(TextId::kOwnFileCannotRename);
  return false;
}

bool CreateOwnFolder(const std::string& path) {
  const std::wstring wide = AnsiToWide(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool OwnFileNameTaken(const std::string& path) {
  return GetFileAttributesW(AnsiToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveOwnFile(const std::string& path) {
  // DeleteFileW removes a file link itself; a folder link is removed as a folder.
  const std::wstring wide = AnsiToWide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return RemoveDirectoryW(wide.c_str()) != 0;
  }
  return DeleteFileW(wide.c_str()) != 0;
}

OwnFileLock::~OwnFileLock() {
  // Closing the handle releases its lock.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool OwnFileLock::Lock(const std::string& path, Message& error, OwnFileStatus* status) {
  OwnFileStatus opened;
  HANDLE file =
      OpenOwnFile(AnsiToWide(path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, opened, error);
  if (status != nullptr) *status = opened;
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED whole = {};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error = LastErrorText(TextId::kOwnFileCannotLock);
    CloseHandle(file);
    if (status != nullptr) *status = OwnFileStatus::kFailed;
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}
