// Test program entry. With "--child ROLE ..." the program plays a child process of a test instead.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/instance.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/win32/shell_desktop.h"
#include "platform/win32/shell_tray.h"
#include "platform/win32/shell_window.h"

namespace {

// For a look at the shell (scripts/windows-screenshot): the tray icon is clicked with the left
// button (the window shows), then with the right one (the menu opens, with its submenu).
void CALLBACK ShowShellStep(HWND, UINT, UINT_PTR timer, DWORD) {
  static int step = 0;
  HWND tray = FindWindowW(TrayIcon::kClassName, nullptr);
  HWND menu = FindWindowW(L"#32768", nullptr);
  switch (step++) {
    case 0:
      SendMessageW(tray, TrayIcon::kCallbackMessage, TrayIcon::kIconId, WM_LBUTTONDOWN);
      break;
    case 4:
      SetCursorPos(700, 740);
      SendMessageW(tray, TrayIcon::kCallbackMessage, TrayIcon::kIconId, WM_RBUTTONDOWN);
      break;
    case 5:
      PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
      PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
      PostMessageW(menu, WM_KEYDOWN, VK_RIGHT, 0);
      KillTimer(nullptr, timer);
      break;
  }
}

int ShowShell() {
  return RunHostShell([] { SetTimer(nullptr, 0, 500, ShowShellStep); });
}

// Run on a desktop no one sees: the shell must come up without a tray icon. The exit code is 20
// plus a bit for each thing amiss.
int shellAmiss = 0;

void CALLBACK LookWithoutDesktopAndExit(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (FindWindowW(TrayIcon::kClassName, nullptr) != nullptr) shellAmiss |= 2;
  HWND host = FindWindowW(CMainDlg::kClassName, nullptr);
  if (host == nullptr || IsWindowVisible(host)) shellAmiss |= 4;
  PostMessageW(host, WM_COMMAND, kTrayExitCommand, 0);
}

int ShellWithoutDesktop() {
  shellAmiss = ProcessWindowStation().visible ? 1 : 0;
  shellAmiss |= 8;  // until the shell is initialised
  RunHostShell([] {
    shellAmiss &= ~8;
    SetTimer(nullptr, 0, 200, LookWithoutDesktopAndExit);
  });
  return 20 + shellAmiss;
}

int RunChild(int argc, char** argv) {
  std::string role = argc > 2 ? argv[2] : "";
  if (role == "instance" && argc > 3) {
    // Exit code 0 for a second instance, as the agent does; 1 for the first, 2 on failure.
    switch (AcquireInstanceGuard(argv[3])) {
      case InstanceGuardResult::kAlreadyRunning:
        return 0;
      case InstanceGuardResult::kAcquired:
        return 1;
      default:
        return 2;
    }
  }
  if (role == "terminate-self") {
    TerminateProcessById(CurrentProcessId(), 9);
    return 5;
  }
  if (role == "end-own-process") {
    EndOwnProcess(11);
    return 5;
  }
  if (role == "show-shell") return ShowShell();
  if (role == "shell-without-desktop") return ShellWithoutDesktop();
  if (role == "wait") {
    Sleep(60000);  // until the test ends it
    return 3;
  }
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return RunChild(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
