#include "platform/shell.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/shell_tray.h"
#include "platform/win32/shell_window.h"

namespace {

struct Observed {
  int initialisations = 0;
  bool visibleAtInitialisation = true;
  bool hiddenWhileRunning = false;
  bool trayWhileRunning = false;
};
Observed observed;

void CALLBACK LookAndExit(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  HWND host = FindWindowW(CMainDlg::kClassName, nullptr);
  observed.hiddenWhileRunning = host != nullptr && !IsWindowVisible(host);
  observed.trayWhileRunning = FindWindowW(TrayIcon::kClassName, nullptr) != nullptr;
  PostMessageW(host, WM_COMMAND, 6, 0);  // tray menu Exit
}

TEST(HostShell, RunsHiddenUntilTheExitCommand) {
  observed = Observed();
  std::string exitCommand;
  int exitCode = RunHostShell(
      [] {
        ++observed.initialisations;
        HWND host = FindWindowW(CMainDlg::kClassName, nullptr);
        observed.visibleAtInitialisation = host == nullptr || IsWindowVisible(host);
        SetTimer(nullptr, 0, 10, LookAndExit);
      },
      &exitCommand);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(exitCommand, "the tray's Exit") << "what the run record names as the stop";
  EXPECT_EQ(observed.initialisations, 1);
  EXPECT_FALSE(observed.visibleAtInitialisation);
  EXPECT_TRUE(observed.hiddenWhileRunning);
  EXPECT_TRUE(observed.trayWhileRunning);
  EXPECT_EQ(FindWindowW(CMainDlg::kClassName, nullptr), nullptr);
  EXPECT_EQ(FindWindowW(TrayIcon::kClassName, nullptr), nullptr);
}

}  // namespace
