// qm-setup-probe: what the setup program's test reads under Wine.
//   qm-setup-probe sddl PATH...   each path's owner and access list as SDDL ("PATH<TAB>SDDL")
//   qm-setup-probe sleep SECONDS  says "sleeping" and stays alive that long (copied as
//                                 Quillmark.exe: a running agent)
//   qm-setup-probe --check        copied as Quillmark.exe, stands in for the agent's check: prints
//                                 its working folder and a Chinese line (ANSI code page) on
//                                 standard output and one on standard error, waits
//                                 QM_PROBE_CHECK_SLEEP seconds, exits QM_PROBE_CHECK_STATUS (1)
#include <cstdio>
#include <cstdlib>

#include "platform/win32/wide_text.h"
#include "security_descriptor.h"
#include "setup_steps.h"

namespace {

void PrintUtf8(const std::wstring& text) {
  const std::string bytes = WideToMultiByte(CP_UTF8, text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"sddl") {
    int status = 0;
    for (int i = 2; i < argc; ++i) {
      std::wstring sddl = setup::DescribeSecurity(argv[i]);
      if (sddl.empty()) status = 1;
      PrintUtf8(std::wstring(argv[i]) + L"\t" + sddl + L"\n");
    }
    return status;
  }
  if (command == L"sleep" && argc == 3) {
    // The test waits for this line: a Wine start takes seconds on a busy machine.
    std::fputs("sleeping\n", stdout);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
    return 0;
  }
  if (command == L"--check" && argc == 2) {
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::string line = "folder " + WideToAnsi(folder) + "\n  PROBLEM  " +
                             WideToAnsi(L"\x65E0\x6CD5\x8FDE\x63A5") + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    std::fputs("on standard error\n", stderr);
    std::fflush(stderr);
    const char* seconds = std::getenv("QM_PROBE_CHECK_SLEEP");
    if (seconds != nullptr) Sleep(static_cast<DWORD>(std::atoi(seconds)) * 1000);
    const char* status = std::getenv("QM_PROBE_CHECK_STATUS");
    return status != nullptr ? std::atoi(status) : 1;
  }
  std::fputs("usage: qm-setup-probe sddl PATH... | sleep SECONDS | --check\n", stderr);
  return 2;
}
