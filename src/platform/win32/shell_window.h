// The hidden host window of the Windows shell: a 600 x 400 tool window with its own caption bar
// (title and the buttons "btn_min", "btn_max", "btn_restore", "btn_close") and a centred text.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class CMainDlg {
 public:
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 400;
  static constexpr int kMargin = 5;          // resize border on every side
  static constexpr int kCaptionHeight = 30;  // caption bar below the top margin
  static const wchar_t kClassName[];
  static const wchar_t kTitle[];
  static const wchar_t kCentredText[];

  // `onInitialised` runs on WM_INITDIALOG. With `endLoopOnDestroy` the window is the application's
  // main window: its destruction ends the thread's message loop.
  CMainDlg(std::function<void()> onInitialised, bool endLoopOnDestroy);
  CMainDlg(const CMainDlg&) = delete;
  CMainDlg& operator=(const CMainDlg&) = delete;
  virtual ~CMainDlg();

  // Creates the window, not visible. False when the system refused.
  bool Create(HWND parent);
  HWND hwnd() const { return hwnd_; }
  bool layoutInitialised() const { return layoutInitialised_; }

  // A caption button by its name, or null.
  HWND FindChildByName(const wchar_t* name) const;

  // Command event of a caption button, identified by its name.
  void HandleEvent(const std::wstring& senderName);

  LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK CaptionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void CreateCaption();
  void Layout(int width, int height);
  void Paint();
  LRESULT HitTest(LPARAM lParam) const;

  std::function<void()> onInitialised_;
  bool endLoopOnDestroy_;
  bool layoutInitialised_ = false;
  HWND hwnd_ = nullptr;
  HWND caption_ = nullptr;
  HFONT font_ = nullptr;
};

// Centres `window` on the work area of its monitor.
void CenterWindow(HWND window);
