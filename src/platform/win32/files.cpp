#include "platform/files.h"

#include <windows.h>

#include <mutex>

#include "platform/files_common.h"
#include "platform/win32/file_access.h"
#include "platform/win32/system_message.h"
#include "platform/win32/wide_text.h"

extern const char kPathSeparator = '\\';

namespace {

std::mutex& OverrideMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::string& DirectoryOverride() {
  static auto* directory = new std::string();
  return *directory;
}

// The executable's full path, however long (the buffer grows until the name fits).
std::wstring ModuleFilePathWide() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring ModuleDirectoryWide() {
  // Cut in UTF-16: in a DBCS code page the byte 0x5C can be the second half of a character.
  std::wstring path = ModuleFilePathWide();
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// A file on a disk, not a folder, console, pipe or device.
bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

std::string ModuleFilePath() { return WideToAnsi(ModuleFilePathWide()); }

std::string ModuleDirectory() {
  {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    if (!DirectoryOverride().empty()) return DirectoryOverride();
  }
  const std::wstring directory = ModuleDirectoryWide();
  std::string ansi = WideToAnsi(directory);
  // A name the code page cannot spell would come back with '?' in it: name the folder through
  // the working directory instead, which EnterModuleDirectory set from the UTF-16 path.
  if (directory.empty() || AnsiToWide(ansi) != directory) return ".\\";
  return ansi;
}

void SetModuleDirectoryForTesting(const std::string& directory) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  DirectoryOverride() = directory;
}

bool SetWorkingDirectory(const std::string& directory) {
  return SetCurrentDirectoryW(AnsiToWide(directory).c_str()) != 0;
}

bool EnterModuleDirectory() {
  const std::wstring directory = ModuleDirectoryWide();
  return !directory.empty() && SetCurrentDirectoryW(directory.c_str()) != 0;
}

bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries) {
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  std::vector<DirectoryEntry> listed;
  do {
    DirectoryEntry entry;
    entry.name = found.cFileName;
    entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    listed.push_back(std::move(entry));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  entries.swap(listed);
  return true;
}

std::string PathBesideModule(const std::string& path) {
  const bool absolute = (!path.empty() && (path[0] == '\\' || path[0] == '/')) ||
                        (path.size() >= 2 && path[1] == ':');
  if (path.empty() || absolute) return path;
  return ModuleDirectory() + path;
}

std::string RealFilePath(const std::string& path) {
  const std::wstring wide = AnsiToWide(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  const std::string ansi = WideToAnsi(full);
  return AnsiToWide(ansi) == full ? ansi : path;
}

struct JudgedFile {
  HANDLE handle;
};

JudgedFile* OpenJudgedFile(const std::string& path, size_t limit, FileTrust trust,
                           std::string& reason) {
  const std::wstring widePath = AnsiToWide(path);
  const DWORD access = GENERIC_READ | (trust == FileTrust::kPrivate ? READ_CONTROL : 0);
  HANDLE file =
      CreateFileW(widePath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder cannot be opened as a file; it is there all the same.
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      reason = "not a regular file";
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      reason = kMissingFileReason;
    } else {
      reason = "cannot open (" + WideToAnsi(SystemMessage(error)) + ")";
    }
    return nullptr;
  }
  LARGE_INTEGER size;
  if (!IsRegularFile(file)) {
    reason = "not a regular file";
  } else if (GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) > limit) {
    reason = TooLargeReason(limit);
  } else if (trust == FileTrust::kPrivate) {
    reason = PrivateFileAccessProblem(file);
  } else {
    reason.clear();
  }
  if (reason.empty()) return new JudgedFile{file};
  CloseHandle(file);
  return nullptr;
}

long long ReadJudgedFile(JudgedFile* file, char* buffer, size_t size) {
  DWORD got = 0;
  return ReadFile(file->handle, buffer, static_cast<DWORD>(size), &got, nullptr) ? got : -1;
}

void CloseJudgedFile(JudgedFile* file) {
  CloseHandle(file->handle);
  delete file;
}

const char* FileTrustRule(FileTrust trust) {
  switch (trust) {
    case FileTrust::kPrivate:
      return "access only for Administrators, SYSTEM and its owner";
    case FileTrust::kProtected:
      return "its access list is not examined on Windows";
    case FileTrust::kAny:
      break;
  }
  return "readable";
}

bool ReadFileVersion(const std::string& path, FileVersion& version) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  version.id = 0;
  version.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  version.modified = static_cast<long long>(
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  return true;
}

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
