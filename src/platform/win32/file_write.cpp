#include "platform/file_write.h"

#include <windows.h>

#include <algorithm>

#include "platform/sleep.h"
#include "platform/win32/own_file_open.h"
#include "platform/win32/wide_text.h"

namespace {

// A reader that has the old file open (`--status`) keeps it from being replaced for a moment.
constexpr int kReplaceAttempts = 20;
constexpr int64_t kReplaceRetryMs = 50;

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool WriteAll(HANDLE file, const char* data, size_t size, Message& error) {
  for (size_t done = 0; done < size;) {
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(file, data + done, wanted, &wrote, nullptr) || wrote == 0) {
      error = LastErrorText(TextId::kOwnFileCannotWrite);
      return false;
    }
    done += wrote;
  }
  return true;
}

// A new file at `path`, never an existing name (nor a link planted there).
HANDLE CreateExclusively(const std::wstring& path, Message& error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    // Left by a process of the same id, or planted: the name itself goes, then one more try.
    const DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt > 0 ||
        !DeleteFileW(path.c_str())) {
      SetLastError(code);
      break;
    }
  }
  error = LastErrorText(TextId::kOwnFileCannotCreate);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents, Message& error) {
  const std::wstring target = AnsiToWide(path);
  const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = CreateExclusively(temporary, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = WriteAll(file, contents.data(), contents.size(), error);
  if (written && !FlushFileBuffers(file)) {
    error = LastErrorText(TextId::kOwnFileCannotFlush);
    written = false;
  }
  CloseHandle(file);
  for (int attempt = 1; written; ++attempt) {
    // Replaces whatever stands at `path`, a link itself included.
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD code = GetLastError();
    if (attempt >= kReplaceAttempts ||
        (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)) {
      error = LastErrorText(TextId::kOwnFileCannotReplace);
      written = false;
      break;
    }
    SystemSleep(kReplaceRetryMs);  // a real pause, never the test seam of the run's waits
  }
  DeleteFileW(temporary.c_str());
  return false;
}

AppendFile::~AppendFile() { Close(); }

OwnFileStatus AppendFile::Open(const std::string& path, Message& error) {
  Close();
  OwnFileStatus status;
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end, also beside another
  // writer. Reading is for the last byte (EndsWithLineFeed).
  HANDLE file = OpenOwnFile(AnsiToWide(path),
                            FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                            OPEN_ALWAYS, status, error);
  if (file != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<intptr_t>(file);
  return status;
}

bool AppendFile::Write(const char* data, size_t size, Message& error) {
  if (handle_ == -1) {
    error = Message(TextId::kOwnFileNotOpen);
    return false;
  }
  return WriteAll(Handle(handle_), data, size, error);
}

bool AppendFile::Flush(Message& error) {
  if (handle_ != -1 && !FlushFileBuffers(Handle(handle_))) {
    error = LastErrorText(TextId::kOwnFileCannotFlush);
    return false;
  }
  return true;
}

uint64_t AppendFile::Size() const {
  LARGE_INTEGER size;
  if (handle_ == -1 || !GetFileSizeEx(Handle(handle_), &size)) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

bool AppendFile::EndsWithLineFeed() const {
  const uint64_t size = Size();
  if (size == 0) return true;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>((size - 1) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>((size - 1) >> 32);
  char last = '\0';
  DWORD got = 0;
  return ReadFile(Handle(handle_), &last, 1, &got, &at) && got == 1 && last == '\n';
}

void AppendFile::Close() {
  if (handle_ != -1) CloseHandle(Handle(handle_));
  handle_ = -1;
}
