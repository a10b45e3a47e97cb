#include "platform/win32/shell_tray.h"

#include <shellapi.h>

#include <cwchar>

#include "platform/win32/resources/resource_ids.h"

const wchar_t TrayIcon::kClassName[] = L"QuillmarkTray";
const wchar_t TrayIcon::kTooltip[] = L"110";

TrayIcon::TrayIcon(HWND host) : host_(host) {}

TrayIcon::~TrayIcon() {
  if (window_ != nullptr) {
    NOTIFYICONDATAW data = IconData();
    Shell_NotifyIconW(NIM_DELETE, &data);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (ownsIcon_) DestroyIcon(icon_);
}

bool TrayIcon::Create() {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  // Top-level (never shown) rather than message-only: only top-level windows hear the
  // "TaskbarCreated" broadcast.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) return false;
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  // An elevated agent hears the broadcast of a restarted Explorer (a lower integrity level) only
  // when the window lets it through.
  if (taskbarCreated_ != 0) {
    ChangeWindowMessageFilterEx(window_, taskbarCreated_, MSGFLT_ALLOW, nullptr);
  }
  icon_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QM_IDI_LOGO),
                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  ownsIcon_ = icon_ != nullptr;
  if (icon_ == nullptr) icon_ = LoadIconW(nullptr, IDI_APPLICATION);
  AddIconOrRetry();
  return true;
}

NOTIFYICONDATAW TrayIcon::IconData() const {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  wcsncpy(data.szTip, kTooltip, sizeof(data.szTip) / sizeof(data.szTip[0]) - 1);
  return data;
}

bool TrayIcon::AddIcon() {
  NOTIFYICONDATAW data = IconData();
  // An icon the taskbar still shows (a "TaskbarCreated" without a restart) counts as added.
  return Shell_NotifyIconW(NIM_ADD, &data) != 0 || Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

void TrayIcon::AddIconOrRetry() {
  if (AddIcon()) {
    KillTimer(window_, kRetryTimerId);
  } else {
    // No taskbar yet (the agent starts at logon): try again until the shell takes the icon.
    SetTimer(window_, kRetryTimerId, kRetryMs, nullptr);
  }
}

void TrayIcon::ToggleHost() {
  if (IsWindowVisible(host_)) {
    ShowWindow(host_, SW_HIDE);
  } else {
    ShowWindow(host_, SW_SHOW);
    SetForegroundWindow(host_);
  }
}

void TrayIcon::OpenMenu() {
  HMENU menu = CreateTrayMenu(menuImages_);
  POINT cursor = {};
  GetCursorPos(&cursor);
  // The menu closes on a click elsewhere only when its owner is in the foreground.
  SetForegroundWindow(window_);
  UINT command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                       cursor.x, cursor.y, 0, window_, nullptr));
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (command != 0) PostMessageW(host_, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

LRESULT TrayIcon::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCallbackMessage && wParam == kIconId) {
    if (lParam == WM_LBUTTONDOWN) ToggleHost();
    if (lParam == WM_RBUTTONDOWN) OpenMenu();
    return 0;
  }
  if (message == WM_MEASUREITEM &&
      MeasureMenuImage(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) {
    return TRUE;
  }
  if (message == WM_DRAWITEM && DrawMenuImage(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) {
    return TRUE;
  }
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    AddIconOrRetry();  // the new taskbar knows no icons
    return 0;
  }
  if (message == WM_TIMER && wParam == kRetryTimerId) {
    AddIconOrRetry();
    return 0;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK TrayIcon::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(
        hwnd, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  auto* tray = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (tray == nullptr || tray->window_ == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return tray->HandleMessage(message, wParam, lParam);
}
