#include "platform/file_write.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace {

std::string LastErrorText(const char* what) {
  return std::string(what) + ": error " + std::to_string(GetLastError());
}

// Opens `path` for `access` (`disposition` as CreateFileW takes it), writes `contents` whole,
// flushes it to the disk and closes it.
bool WriteToDisk(const std::wstring& path, DWORD access, DWORD disposition,
                 const std::string& contents, std::string& error) {
  HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastErrorText("cannot open");
    return false;
  }
  bool written = true;
  for (size_t done = 0; written && done < contents.size();) {
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1u << 30));
    DWORD wrote = 0;
    written = WriteFile(file, contents.data() + done, wanted, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  if (!written) error = LastErrorText("cannot write");
  if (written && !FlushFileBuffers(file)) {
    error = LastErrorText("cannot flush");
    written = false;
  }
  CloseHandle(file);
  return written;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& error) {
  const std::wstring target = AnsiToWide(path);
  const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  bool written = WriteToDisk(temporary, GENERIC_WRITE, CREATE_ALWAYS, contents, error);
  if (written && !MoveFileExW(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastErrorText("cannot rename the new file");
    written = false;
  }
  if (!written) DeleteFileW(temporary.c_str());
  return written;
}

bool AppendToFile(const std::string& path, const std::string& text, std::string& error) {
  // FILE_APPEND_DATA alone: every write lands at the end, also beside another writer.
  return WriteToDisk(AnsiToWide(path), FILE_APPEND_DATA, OPEN_ALWAYS, text, error);
}
