#include <windows.h>
// needs the declarations of windows.h first
#include <shellapi.h>

#include "setup_steps.h"

namespace setup {

bool CommandLineHasArgument(const std::wstring& argument) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  bool found = false;
  for (int i = 1; i < count && !found; ++i) found = argument == arguments[i];
  LocalFree(arguments);
  return found;
}

}  // namespace setup
