#include "platform/win32/shell_tray.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include "platform/win32/shell_window.h"
#include "platform/win32/testing/win32_test_support.h"

namespace {

void Click(const TrayIcon& tray, UINT mouseMessage, UINT iconId = TrayIcon::kIconId) {
  SendMessageW(tray.hwnd(), TrayIcon::kCallbackMessage, iconId, mouseMessage);
}

TEST(TrayIcon, LeftClickTogglesTheHostWindow) {
  CMainDlg host(nullptr, /*endLoopOnDestroy=*/false);
  ASSERT_TRUE(host.Create(nullptr));
  TrayIcon tray(host.hwnd());
  ASSERT_TRUE(tray.Create());
  EXPECT_NE(tray.icon(), LoadIconW(nullptr, IDI_APPLICATION)) << "our own icon resource";

  ASSERT_FALSE(IsWindowVisible(host.hwnd()));
  Click(tray, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(host.hwnd()));
  Click(tray, WM_LBUTTONDOWN, TrayIcon::kIconId + 1);  // not our icon
  Click(tray, WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(host.hwnd()));
  Click(tray, WM_LBUTTONDOWN);
  EXPECT_FALSE(IsWindowVisible(host.hwnd()));
  PumpPendingMessages();
}

// A restarted taskbar announces itself; a failed add is retried on the timer.
TEST(TrayIcon, TaskbarCreatedAndTheRetryTimerAddTheIconAgain) {
  CMainDlg host(nullptr, /*endLoopOnDestroy=*/false);
  ASSERT_TRUE(host.Create(nullptr));
  TrayIcon tray(host.hwnd());
  ASSERT_TRUE(tray.Create());
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof(data);
  data.hWnd = tray.hwnd();
  data.uID = TrayIcon::kIconId;
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"110");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "the icon is there";
  const struct {
    UINT message;
    WPARAM wParam;
  } triggers[] = {{RegisterWindowMessageW(L"TaskbarCreated"), 0},
                  {WM_TIMER, TrayIcon::kRetryTimerId}};
  for (const auto& trigger : triggers) {
    // A restarted taskbar knows no icons.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    SendMessageW(tray.hwnd(), trigger.message, trigger.wParam, 0);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "message " << trigger.message;
    // Announced again while the icon is there: it stays, and no retry is left running.
    SendMessageW(tray.hwnd(), trigger.message, trigger.wParam, 0);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_FALSE(KillTimer(tray.hwnd(), TrayIcon::kRetryTimerId));
  }
  EXPECT_TRUE(tray.AddIcon()) << "an icon already shown counts as added";
  PumpPendingMessages();
}

// While the menu is open, chooses its last item (Exit) with the keyboard.
void CALLBACK ChooseLastItem(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (menu == nullptr || !IsWindowVisible(menu)) return;
  KillTimer(nullptr, timer);
  PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

TEST(TrayIcon, RightClickMenuExitClosesTheHostWindow) {
  CMainDlg host(nullptr, /*endLoopOnDestroy=*/true);
  ASSERT_TRUE(host.Create(nullptr));
  TrayIcon tray(host.hwnd());
  ASSERT_TRUE(tray.Create());
  UINT_PTR timer = SetTimer(nullptr, 0, 50, ChooseLastItem);
  Click(tray, WM_RBUTTONDOWN);  // returns when the menu closes
  KillTimer(nullptr, timer);
  MSG message;
  int dispatched = 0;
  while (GetMessageW(&message, nullptr, 0, 0) > 0 && ++dispatched < 10000) {
    DispatchMessageW(&message);
  }
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(host.hwnd(), nullptr) << "Exit reached the host window as WM_COMMAND 6";
}

}  // namespace
