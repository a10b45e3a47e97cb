#include "platform/win32/wide_text.h"
#include "setup_steps.h"

namespace setup {

void StepLog::Append(const std::wstring& line) const {
  if (echo_) echo_(line);
  if (path_.empty()) return;
  const std::string bytes = WideToMultiByte(CP_UTF8, line + L"\r\n");
  if (bytes.empty()) return;
  HANDLE file = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace setup
