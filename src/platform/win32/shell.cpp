#include "platform/shell.h"

#include <windows.h>
// ole2.h needs the declarations of windows.h first.
#include <ole2.h>

#include <memory>

#include "diag/aprintf.h"
#include "platform/win32/shell_desktop.h"
#include "platform/win32/shell_tray.h"
#include "platform/win32/shell_window.h"

int RunHostShell(const std::function<void()>& onInitialised, Message* exitCommand) {
  bool oleReady = SUCCEEDED(OleInitialize(nullptr));
  int exitCode = 0;
  {
    CMainDlg dialog(onInitialised, /*endLoopOnDestroy=*/true);
    if (!dialog.Create(GetActiveWindow())) {
      // The window only hosts the tray icon: the run goes on without both, and the worker ends
      // the process when it is done, as it does with the window.
      aprintf1("CMainDlg create failed: %lu, running without the host window and tray icon",
               GetLastError());
      aprintf1("\n");
      if (onInitialised) onInitialised();
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      exitCode = 1;
    } else {
      // Without a visible desktop (SYSTEM in session 0) the run goes on from the hidden window
      // alone: an icon there would only be refused, and retried, for the whole run.
      std::unique_ptr<TrayIcon> tray;
      const WindowStation station = ProcessWindowStation();
      if (station.visible) {
        tray = std::make_unique<TrayIcon>(dialog.hwnd());
        tray->Create();
      } else {
        aprintf1("no interactive desktop (window station %s), running without the tray icon",
                 station.name.c_str());
        aprintf1("\n");
      }
      SendMessageW(dialog.hwnd(), WM_INITDIALOG, 0, 0);
      CenterWindow(dialog.hwnd());
      ShowWindow(dialog.hwnd(), SW_HIDE);
      MSG message;
      BOOL status;
      while ((status = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      exitCode = status == 0 ? static_cast<int>(message.wParam) : 1;
      // The loop ends when the host window is gone: the tray's Exit or its close button.
      if (exitCommand != nullptr) *exitCommand = Message(TextId::kExitCommandTray);
    }
  }
  if (oleReady) OleUninitialize();
  return exitCode;
}
