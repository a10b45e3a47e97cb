#include "file_handles.h"

// aclapi.h needs the declarations of windows.h first (included above).
#include <aclapi.h>

#include "security_descriptor.h"

namespace setup {

Handle OpenObject(const std::wstring& path, DWORD access) {
  return Handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool ReadFacts(HANDLE object, ObjectFacts& facts) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(object, &information)) return false;
  facts.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  facts.names = information.nNumberOfLinks;
  facts.size = (static_cast<ULONGLONG>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return true;
}

bool ListFolder(HANDLE folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  // Room for many entries a call; names are at most 255 characters.
  std::vector<unsigned char> buffer(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    size_t at = 0;
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        entries.push_back({name, (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

DWORD GiveDescriptor(HANDLE object, const wchar_t* sddl) {
  SecurityDescriptor descriptor(sddl);
  if (!descriptor.valid()) return GetLastError();
  return SetSecurityInfo(
      object, SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      descriptor.owner(), nullptr, descriptor.dacl(), nullptr);
}

}  // namespace setup
