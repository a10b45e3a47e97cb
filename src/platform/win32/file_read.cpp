// Opening and judging a file for the shared bounded reading (platform/file_read.cpp).
#include "platform/judged_file.h"

#include <windows.h>

#include "platform/win32/file_access.h"
#include "platform/win32/system_message.h"
#include "platform/win32/wide_text.h"

namespace {

// A file on a disk, not a folder, console, pipe or device.
bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

struct JudgedFile {
  HANDLE handle;
};

JudgedFile* OpenJudgedFile(const std::string& path, size_t limit, Message& reason) {
  const std::wstring widePath = AnsiToWide(path);
  // A path that leads to a named pipe or a share must not let whoever serves it act as the agent
  // (SYSTEM): identification only, never impersonation. GENERIC_READ includes READ_CONTROL, which
  // the access list check needs.
  HANDLE file =
      CreateFileW(widePath.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder cannot be opened as a file; it is there all the same.
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      reason = Message(TextId::kFileNotRegular);
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      reason = Message(TextId::kFileMissing);
    } else {
      reason = Message(TextId::kFileCannotOpen, WideToMultiByte(CP_UTF8, SystemMessage(error)));
    }
    return nullptr;
  }
  // Judged on the handle before anything is read from it.
  LARGE_INTEGER size;
  if (!IsRegularFile(file)) {
    reason = Message(TextId::kFileNotRegular);
  } else if (GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) > limit) {
    reason = TooLargeReason(limit);
  } else {
    reason = Message();
  }
  if (reason.empty()) return new JudgedFile{file};
  CloseHandle(file);
  return nullptr;
}

Message JudgedFileTrustProblem(JudgedFile* file, FileTrust trust) {
  return trust == FileTrust::kPrivate ? PrivateFileAccessProblem(file->handle) : Message();
}

long long ReadJudgedFile(JudgedFile* file, char* buffer, size_t size) {
  DWORD got = 0;
  return ReadFile(file->handle, buffer, static_cast<DWORD>(size), &got, nullptr) ? got : -1;
}

void CloseJudgedFile(JudgedFile* file) {
  CloseHandle(file->handle);
  delete file;
}

Message FileTrustRule(FileTrust trust) {
  switch (trust) {
    case FileTrust::kPrivate:
      return Message(TextId::kTrustPrivateWindows);
    case FileTrust::kNoOtherWriterOnLinux:
      return Message(TextId::kTrustNotExaminedWindows);
    case FileTrust::kAny:
      break;
  }
  return Message(TextId::kTrustReadable);
}
