// The executable's location, the working directory, directory listings and file permissions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Separator of path components: '\\' on Windows, '/' on Linux.
extern const char kPathSeparator;

// Full path of the running executable (ANSI code page).
std::string ModuleFilePath();

// Folder of the running executable, ending with kPathSeparator. On Windows a folder whose name
// the ANSI code page cannot spell is given as ".\\", the working directory, which the agent makes
// that folder at start (EnterModuleDirectory).
std::string ModuleDirectory();

// Test seam: makes ModuleDirectory() return `directory` (which must end with kPathSeparator)
// instead of the executable's folder. An empty text restores the real folder.
void SetModuleDirectoryForTesting(const std::string& directory);

// Makes `directory` the working directory; false on failure.
bool SetWorkingDirectory(const std::string& directory);

// Makes the executable's folder the working directory, from its path as the system spells it
// (on Windows in UTF-16, never through the ANSI code page); false on failure.
bool EnterModuleDirectory();

struct DirectoryEntry {
  std::string name;  // plain name, ANSI code page; "." and ".." included as the system lists them
  bool isDirectory = false;
};

// Replaces `entries` with the entries of `directory` in listing order. False, with `entries`
// unchanged, when it cannot be listed.
bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries);

// `path` itself when it is absolute, else the same relative name in the executable's folder
// (ModuleDirectory()).
std::string PathBesideModule(const std::string& path);

// The file `path` names, as people should look for it: absolute, with links resolved (on Linux a
// link to a missing file gives the missing target). `path` itself when it cannot be resolved, or
// on Windows when the full name is outside the ANSI code page.
std::string RealFilePath(const std::string& path);

// Who besides the agent may change or read a file it relies on. Judged on the file actually
// opened: a link counts for what it leads to.
enum class FileTrust {
  kAny,        // files of the invoicing client
  kProtected,  // netcfg.ini, the registry stand-in, the CA bundle. Linux: no account but the
               // agent's own and root may write it. Windows: not examined.
  kPrivate,    // quillmark.ini, which holds the keys. Linux: owned by the agent's account, no
               // access for group or others. Windows: its access list lets no one but
               // Administrators, SYSTEM and the file's owner read or write it.
};

// What a file that passes `trust` is like, in the words of `--check`.
const char* FileTrustRule(FileTrust trust);

// The reason given for a file that does not exist.
inline constexpr const char kMissingFileReason[] = "missing";

// "file not read, <reason>: <path>" in the diagnostic log.
void LogUnreadFile(const std::string& path, const std::string& reason);

// Bounds of the outside files the agent reads whole: far above any real file, low enough that a
// huge file or a link to an endless device cannot exhaust the agent's memory.
inline constexpr size_t kIniFileLimit = size_t{1} << 20;  // agree.ini, netcfg.ini, quillmark.ini
inline constexpr size_t kRegistryFileLimit = size_t{16} << 20;  // the .reg stand-in (Linux)
inline constexpr size_t kRegistryValueLimit = size_t{1} << 20;  // one registry value's data
inline constexpr size_t kCaBundleLimit = size_t{16} << 20;      // CA_BUNDLE

// Replaces `contents` with the whole file `path`. False, with `contents` unspecified, when the
// file cannot be opened, is not a regular file, holds more than `limit` bytes, fails `trust` or
// cannot be read. The reason ("missing", "not a regular file", "larger than N bytes", the
// system's, or why the file fails `trust`) goes to `reason` when given; otherwise every reason but
// "missing" is logged with LogUnreadFile (a missing file is often expected).
bool ReadBoundedFile(const std::string& path, size_t limit, std::string& contents,
                     FileTrust trust = FileTrust::kAny, std::string* reason = nullptr);

// Opens and judges the file as ReadBoundedFile does without reading it: true when it is a regular
// file of at most `limit` bytes that passes `trust`; otherwise false with the reason as there.
bool ExamineFile(const std::string& path, size_t limit, FileTrust trust, std::string* reason);

// Replaces the file `path` with `contents` in one step: a new file beside it is written, flushed
// to the disk and renamed over the old one, so a reader (or a crash) sees either the old file or
// the new one, never a part. False with `error` set when it failed; the old file is then intact.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& error);

// Appends `text` to the file `path` (created when missing) with one write, flushed to the disk.
// False with `error` set when it failed.
bool AppendToFile(const std::string& path, const std::string& text, std::string& error);

// What tells one state of a file from another: its identity, size and last write time.
struct FileVersion {
  unsigned long long id = 0;  // inode (Linux); 0 on Windows, where the path names the file
  unsigned long long size = 0;
  long long modified = 0;  // system-specific units, only compared
  bool operator==(const FileVersion& other) const {
    return id == other.id && size == other.size && modified == other.modified;
  }
};

// False when the file cannot be examined.
bool ReadFileVersion(const std::string& path, FileVersion& version);
