#include <algorithm>

#include "security_descriptor.h"
#include "setup_steps.h"

namespace setup {

namespace {

constexpr DWORD kCaBundleLimit = DWORD{16} << 20;
constexpr char kCertificateBegin[] = "-----BEGIN CERTIFICATE-----";

// `text` in the ANSI code page, as the agent reads quillmark.ini; false when a character has no
// form there (it would be written as "?" and name another file or address).
bool ToAnsi(const std::wstring& text, std::string& ansi) {
  ansi.clear();
  if (text.empty()) return true;
  const UINT codePage = GetACP();
  const bool utf8 = codePage == CP_UTF8;
  BOOL usedDefault = FALSE;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  int size = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                 nullptr, 0, nullptr, usedDefaultOut);
  if (size <= 0 || usedDefault) return false;
  ansi.resize(static_cast<size_t>(size));
  WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), &ansi[0], size,
                      nullptr, usedDefaultOut);
  return !usedDefault;
}

bool IsSettingName(const std::wstring& name) {
  if (name.empty()) return false;
  for (wchar_t c : name) {
    if (!((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_')) return false;
  }
  return true;
}

// One line each: a line break or NUL in a value would add a setting of its own.
bool IsSettingValue(const std::wstring& value) {
  return value.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos;
}

DWORD WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return GetLastError();
    // Success with nothing written would loop forever.
    if (written == 0) return ERROR_WRITE_FAULT;
    done += written;
  }
  return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

// Writes `bytes` to a new file beside `target` (created with `attributes`, or with its folder's
// list when null) and moves it over `target` in one step.
DWORD ReplaceFile(const std::wstring& target, const std::string& bytes,
                  SECURITY_ATTRIBUTES* attributes, const std::wstring& what, const StepLog& log) {
  const std::wstring fresh = target + L".new";
  DeleteFileW(fresh.c_str());
  HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE | READ_CONTROL, 0, attributes, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  // Read back before the first byte is written: what the file was from its first moment.
  log.Append(what + L" created, reads back " + DescribeHandleSecurity(file) + L": " + fresh);
  DWORD error = WriteAll(file, bytes);
  CloseHandle(file);
  if (error == ERROR_SUCCESS && !MoveFileExW(fresh.c_str(), target.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    DeleteFileW(fresh.c_str());
    return error;
  }
  log.Append(what + L" moved into place: " + target);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD WriteSettingsFile(const std::wstring& folder,
                        const std::vector<std::pair<std::wstring, std::wstring>>& settings,
                        const StepLog& log) {
  std::string text = "[DEPLOY]\r\n";
  for (const auto& setting : settings) {
    if (setting.second.empty()) continue;
    if (!IsSettingName(setting.first) || !IsSettingValue(setting.second)) {
      return ERROR_INVALID_PARAMETER;
    }
    std::string name;
    std::string value;
    if (!ToAnsi(setting.first, name) || !ToAnsi(setting.second, value)) {
      return ERROR_NO_UNICODE_TRANSLATION;
    }
    text += name + "=" + value + "\r\n";
  }
  SecurityDescriptor descriptor(kSettingsFileSddl);
  if (!descriptor.valid()) return GetLastError();
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  log.Append(L"settings file to be created with " + descriptor.Text());
  return ReplaceFile(FullPath(folder) + L"\\" + kSettingsFileName, text, &attributes,
                     L"settings file", log);
}

DWORD CopyCaBundle(const std::wstring& source, const std::wstring& folder, const StepLog& log) {
  HANDLE file = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = ERROR_SUCCESS;
  BY_HANDLE_FILE_INFORMATION information;
  std::string bytes;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = ERROR_BAD_FILE_TYPE;
  } else if (information.nFileSizeHigh != 0 || information.nFileSizeLow > kCaBundleLimit) {
    error = ERROR_FILE_TOO_LARGE;
  } else {
    bytes.resize(information.nFileSizeLow);
    DWORD done = 0;
    while (error == ERROR_SUCCESS && done < bytes.size()) {
      DWORD read = 0;
      if (!ReadFile(file, &bytes[done], static_cast<DWORD>(bytes.size()) - done, &read, nullptr)) {
        error = GetLastError();
      } else if (read == 0) {
        bytes.resize(done);  // the file shrank while it was read
      }
      done += read;
    }
  }
  CloseHandle(file);
  if (error != ERROR_SUCCESS) return error;
  if (bytes.find(kCertificateBegin) == std::string::npos) return ERROR_INVALID_DATA;
  log.Append(L"CA bundle read: " + source);
  return ReplaceFile(FullPath(folder) + L"\\" + kCaBundleFileName, bytes, nullptr, L"CA bundle",
                     log);
}

std::wstring CaBundleCopyFailure(DWORD error, const std::wstring& source,
                                 const std::wstring& folder) {
  if (error == ERROR_SUCCESS) return std::wstring();
  if (error == ERROR_INVALID_DATA) return source + L" holds no certificate (CA_BUNDLE).";
  return L"cannot copy the CA bundle " + source + L" into " + folder + L" " + ErrorText(error) +
         L".";
}

}  // namespace setup
