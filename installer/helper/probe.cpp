// qm-setup-probe: what the setup program's test reads under Wine.
//   qm-setup-probe sddl PATH...   each path's owner and access list as SDDL ("PATH<TAB>SDDL")
//   qm-setup-probe sleep SECONDS  says "sleeping" and stays alive that long (copied as
//                                 Quillmark.exe: a running agent)
//   qm-setup-probe --check        copied as Quillmark.exe, stands in for the agent's check: prints
//                                 its working folder and a Chinese line (ANSI code page) on
//                                 standard output and one on standard error, waits
//                                 QM_PROBE_CHECK_SLEEP seconds, exits QM_PROBE_CHECK_STATUS (1)
//   qm-setup-probe ui wait TITLE TEXT SECONDS
//                                 waits until a visible window of the top-level window whose
//                                 title begins with TITLE shows TEXT (0), or not (1)
//   qm-setup-probe ui click TITLE BUTTON SECONDS
//                                 clicks BUTTON ("#1": by its id; else a part of its text, "&"
//                                 left out) there once it is visible and enabled
//   qm-setup-probe ui texts TITLE  prints the class and text of each visible window there, the
//                                 whole text of an edit box included (as a person at setup
//                                 drives its pages: the test of the interactive setup)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "security_descriptor.h"
#include "setup_steps.h"

namespace {

void PrintUtf8(const std::wstring& text) {
  const std::string bytes = WideToMultiByte(CP_UTF8, text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

struct Window {
  HWND handle;
  std::wstring className;
  std::wstring text;  // "&" left out
  int id;
};

std::wstring TextOf(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                      reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(copied));
  return text;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM windows) {
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t className[64] = L"";
  GetClassNameW(window, className, 64);
  std::wstring text;
  for (wchar_t c : TextOf(window)) {
    if (c != L'&') text += c;
  }
  reinterpret_cast<std::vector<Window>*>(windows)->push_back(
      {window, className, text, GetDlgCtrlID(window)});
  return TRUE;
}

struct TopLevelSearch {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<TopLevelSearch*>(search);
  if (IsWindowVisible(window) && TextOf(window).rfind(wanted->title, 0) == 0) {
    wanted->found = window;
    return FALSE;
  }
  return TRUE;
}

// The visible windows of the top-level window whose title begins with `title`; none when there
// is no such window.
std::vector<Window> WindowsOf(const std::wstring& title) {
  TopLevelSearch search{title};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
  std::vector<Window> windows;
  if (search.found != nullptr)
    EnumChildWindows(search.found, CollectChild, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Runs `attempt` every 250 ms until it succeeds or `seconds` have passed.
template <typename Attempt>
int Within(const wchar_t* seconds, Attempt attempt) {
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(_wtoi(seconds)) * 1000;
  for (;;) {
    if (attempt()) return 0;
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) return 1;
    Sleep(250);
  }
}

int Ui(int argc, wchar_t** argv) {
  const std::wstring command = argc > 2 ? argv[2] : L"";
  const std::wstring title = argc > 3 ? argv[3] : L"";
  if (command == L"texts" && argc == 4) {
    for (const Window& window : WindowsOf(title)) {
      PrintUtf8(window.className + L"\t" + std::to_wstring(window.id) + L"\t" + window.text +
                L"\n");
    }
    return 0;
  }
  if (command == L"wait" && argc == 6) {
    const std::wstring text = argv[4];
    return Within(argv[5], [&] {
      for (const Window& window : WindowsOf(title)) {
        if (window.text.find(text) != std::wstring::npos) return true;
      }
      return false;
    });
  }
  if (command == L"click" && argc == 6) {
    const std::wstring button = argv[4];
    return Within(argv[5], [&] {
      for (const Window& window : WindowsOf(title)) {
        const bool matches = button[0] == L'#' ? window.id == _wtoi(button.c_str() + 1)
                                               : window.text.find(button) != std::wstring::npos;
        if (matches && _wcsicmp(window.className.c_str(), L"Button") == 0 &&
            IsWindowEnabled(window.handle)) {
          PostMessageW(window.handle, BM_CLICK, 0, 0);
          return true;
        }
      }
      return false;
    });
  }
  return 2;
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
  if (command == L"ui") {
    const int status = Ui(argc, argv);
    if (status != 2) return status;
  }
  std::fputs(
      "usage: qm-setup-probe sddl PATH... | sleep SECONDS | --check | ui wait TITLE TEXT SECONDS "
      "| ui click TITLE BUTTON SECONDS | ui texts TITLE\n",
      stderr);
  return 2;
}
