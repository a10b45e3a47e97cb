// qm-setup-probe: what the setup program's test reads under Wine.
//   qm-setup-probe sddl PATH...   each path's owner and access list as SDDL ("PATH<TAB>SDDL")
//   qm-setup-probe sleep SECONDS  stays alive that long (copied as Quillmark.exe: a running agent)
#include <cstdio>
#include <cstdlib>

#include "setup_steps.h"
#include "text.h"

namespace {

void PrintUtf8(const std::wstring& text) {
  const std::string bytes = setup::Narrow(text, CP_UTF8);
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
    Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
    return 0;
  }
  std::fputs("usage: qm-setup-probe sddl PATH... | sleep SECONDS\n", stderr);
  return 2;
}
