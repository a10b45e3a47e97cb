// The notification-area icon of the host window: a left click shows or hides the window, a right
// click opens the tray menu, whose command reaches the window as WM_COMMAND. A private hidden
// window receives the icon's messages and "TaskbarCreated", on which the icon is added again.
#pragma once

#include <windows.h>

#include "platform/win32/shell_menu.h"

class TrayIcon {
 public:
  static constexpr UINT kIconId = 110;
  static constexpr UINT kCallbackMessage = WM_APP + 110;
  static constexpr UINT_PTR kRetryTimerId = 1;
  static constexpr UINT kRetryMs = 2000;
  static const wchar_t kClassName[];
  static const wchar_t kTooltip[];

  explicit TrayIcon(HWND host);
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  virtual ~TrayIcon();  // removes the icon

  // Creates the message window and adds the icon. False when the window could not be created; an
  // icon the shell refused (no taskbar yet) is tried again every kRetryMs and when a taskbar
  // announces itself ("TaskbarCreated", let through to an elevated agent too).
  bool Create();
  bool AddIcon();
  // Adds the icon; when the shell refuses it, keeps a timer that tries again until it succeeds.
  void AddIconOrRetry();
  HWND hwnd() const { return window_; }
  HICON icon() const { return icon_; }

  // Left click: hide the host window when visible, else show it in front.
  void ToggleHost();
  // Right click: the menu at the cursor; the chosen command is posted to the host window.
  void OpenMenu();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  NOTIFYICONDATAW IconData() const;

  HWND host_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  bool ownsIcon_ = false;
  UINT taskbarCreated_ = 0;
  MenuImages menuImages_;
};
