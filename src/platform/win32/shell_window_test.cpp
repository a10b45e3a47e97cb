#include "platform/win32/shell_window.h"

#include <gtest/gtest.h>

#include "platform/win32/testing/win32_test_support.h"

namespace {

bool HasVisibleStyle(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

class HostWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog_.Create(nullptr));
    maximise_ = dialog_.FindChildByName(L"btn_max");
    restore_ = dialog_.FindChildByName(L"btn_restore");
    ASSERT_NE(maximise_, nullptr);
    ASSERT_NE(restore_, nullptr);
  }
  void TearDown() override { PumpPendingMessages(); }

  int initialised_ = 0;
  CMainDlg dialog_{[this] { ++initialised_; }, /*endLoopOnDestroy=*/false};
  HWND maximise_ = nullptr;
  HWND restore_ = nullptr;
};

TEST_F(HostWindow, IsCreatedHiddenWithItsLayout) {
  HWND window = dialog_.hwnd();
  EXPECT_FALSE(IsWindowVisible(window));
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.right - frame.left, 600);
  EXPECT_EQ(frame.bottom - frame.top, 400);
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "no taskbar button";
  wchar_t title[32];
  GetWindowTextW(window, title, 32);
  EXPECT_STREQ(title, L"Quillmark");
  for (const wchar_t* name : {L"btn_close", L"btn_max", L"btn_min"}) {
    HWND button = dialog_.FindChildByName(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(HasVisibleStyle(button)) << name;
  }
  EXPECT_FALSE(HasVisibleStyle(restore_));
  EXPECT_EQ(dialog_.FindChildByName(L"btn_other"), nullptr);
  EXPECT_EQ(initialised_, 0) << "not before WM_INITDIALOG";
}

TEST_F(HostWindow, InitDialogStartsTheRunOnce) {
  EXPECT_EQ(SendMessageW(dialog_.hwnd(), WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(initialised_, 1);
  EXPECT_TRUE(dialog_.layoutInitialised());
}

TEST_F(HostWindow, SizeSwitchesButtonsOnlyAfterInitialisation) {
  SendMessageW(dialog_.hwnd(), WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(800, 600));
  EXPECT_TRUE(HasVisibleStyle(maximise_)) << "before WM_INITDIALOG nothing is touched";
  EXPECT_FALSE(HasVisibleStyle(restore_));

  SendMessageW(dialog_.hwnd(), WM_INITDIALOG, 0, 0);
  struct Step {
    WPARAM type;
    bool maximiseShown;
    bool restoreShown;
  };
  const Step steps[] = {
      {SIZE_MAXIMIZED, false, true},
      {SIZE_MINIMIZED, false, true},  // other size types leave the buttons alone
      {SIZE_RESTORED, true, false},
  };
  for (const Step& step : steps) {
    SendMessageW(dialog_.hwnd(), WM_SIZE, step.type, MAKELPARAM(600, 400));
    EXPECT_EQ(HasVisibleStyle(maximise_), step.maximiseShown) << step.type;
    EXPECT_EQ(HasVisibleStyle(restore_), step.restoreShown) << step.type;
  }
}

TEST_F(HostWindow, OnlyCommandSixClosesTheWindow) {
  HWND window = dialog_.hwnd();
  for (WPARAM command : {WPARAM{0}, WPARAM{1}, WPARAM{2}, WPARAM{3}, WPARAM{4}, WPARAM{5},
                         MAKEWPARAM(6, 1), WPARAM{7}}) {
    EXPECT_EQ(SendMessageW(window, WM_COMMAND, command, 0), 0);
    PumpPendingMessages();
    ASSERT_TRUE(IsWindow(window)) << "command " << command;
  }
  SendMessageW(window, WM_COMMAND, 6, 0);
  EXPECT_TRUE(IsWindow(window)) << "closed through a posted WM_CLOSE";
  PumpPendingMessages();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(dialog_.hwnd(), nullptr);
}

TEST_F(HostWindow, CaptionButtonsActOnTheWindow) {
  SendMessageW(dialog_.hwnd(), WM_INITDIALOG, 0, 0);
  ShowWindow(dialog_.hwnd(), SW_SHOW);
  SendMessageW(maximise_, BM_CLICK, 0, 0);
  EXPECT_TRUE(IsZoomed(dialog_.hwnd()));
  EXPECT_TRUE(HasVisibleStyle(restore_));
  EXPECT_FALSE(HasVisibleStyle(maximise_));
  SendMessageW(restore_, BM_CLICK, 0, 0);
  EXPECT_FALSE(IsZoomed(dialog_.hwnd()));
  EXPECT_TRUE(HasVisibleStyle(maximise_));
  SendMessageW(dialog_.FindChildByName(L"btn_min"), BM_CLICK, 0, 0);
  EXPECT_TRUE(IsIconic(dialog_.hwnd()));
  HWND window = dialog_.hwnd();
  SendMessageW(dialog_.FindChildByName(L"btn_close"), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST(HostWindowLoop, ExitCommandEndsTheMessageLoop) {
  CMainDlg dialog(nullptr, /*endLoopOnDestroy=*/true);
  ASSERT_TRUE(dialog.Create(nullptr));
  PostMessageW(dialog.hwnd(), WM_COMMAND, 6, 0);
  MSG message;
  int dispatched = 0;
  while (GetMessageW(&message, nullptr, 0, 0) > 0 && ++dispatched < 10000) {
    DispatchMessageW(&message);
  }
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

}  // namespace
