#include "platform/win32/shell_window.h"

#include <windowsx.h>

namespace {

constexpr wchar_t kCaptionClassName[] = L"QuillmarkCaption";
constexpr COLORREF kCaptionColour = RGB(0x1E, 0x6F, 0xD9);
constexpr COLORREF kCaptionPressedColour = RGB(0x15, 0x52, 0xA3);
constexpr COLORREF kBodyColour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kTextColour = RGB(0x33, 0x33, 0x33);
constexpr int kButtonWidth = 32;

struct CaptionButton {
  const wchar_t* name;
  int slot;  // position from the right edge; btn_restore shares the place of btn_max
  bool initiallyVisible;
};
constexpr CaptionButton kCaptionButtons[] = {
    {L"btn_close", 0, true},
    {L"btn_max", 1, true},
    {L"btn_restore", 1, false},
    {L"btn_min", 2, true},
};

bool RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void DrawGlyph(HDC dc, const RECT& box, const std::wstring& name) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  int cx = (box.left + box.right) / 2;
  int cy = (box.top + box.bottom) / 2;
  if (name == L"btn_close") {
    MoveToEx(dc, cx - 5, cy - 5, nullptr);
    LineTo(dc, cx + 6, cy + 6);
    MoveToEx(dc, cx + 5, cy - 5, nullptr);
    LineTo(dc, cx - 6, cy + 6);
  } else if (name == L"btn_max") {
    Rectangle(dc, cx - 5, cy - 5, cx + 6, cy + 6);
  } else if (name == L"btn_restore") {
    Rectangle(dc, cx - 5, cy - 2, cx + 4, cy + 7);
    MoveToEx(dc, cx - 2, cy - 2, nullptr);
    LineTo(dc, cx - 2, cy - 5);
    LineTo(dc, cx + 7, cy - 5);
    LineTo(dc, cx + 7, cy + 4);
    LineTo(dc, cx + 3, cy + 4);
  } else if (name == L"btn_min") {
    MoveToEx(dc, cx - 5, cy, nullptr);
    LineTo(dc, cx + 6, cy);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

std::wstring WindowText(HWND window) {
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

}  // namespace

const wchar_t CMainDlg::kClassName[] = L"QuillmarkHost";
const wchar_t CMainDlg::kTitle[] = L"Quillmark";
const wchar_t CMainDlg::kCentredText[] = L"这是一个由SOUI向导生成的APP框架";

CMainDlg::CMainDlg(std::function<void()> onInitialised, bool endLoopOnDestroy)
    : onInitialised_(std::move(onInitialised)), endLoopOnDestroy_(endLoopOnDestroy) {}

CMainDlg::~CMainDlg() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (font_ != nullptr) DeleteObject(font_);
}

bool CMainDlg::Create(HWND parent) {
  if (!RegisterWindowClass(kClassName, WindowProc, nullptr) ||
      !RegisterWindowClass(kCaptionClassName, CaptionProc, nullptr)) {
    return false;
  }
  // Song typeface, 15 pixels; asking for the GB2312 character set lets the font mapper pick a
  // face with Chinese glyphs where 宋体 itself is missing.
  font_ =
      CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
  // A popup without the system frame: the caption bar and the resize margins are our own.
  HWND window =
      CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, kTitle,
                      WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0,
                      0, kWidth, kHeight, parent, nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;
  CreateCaption();
  RECT client;
  GetClientRect(hwnd_, &client);
  Layout(client.right, client.bottom);
  return true;
}

void CMainDlg::CreateCaption() {
  caption_ = CreateWindowExW(0, kCaptionClassName, kTitle, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                             0, 0, 0, 0, hwnd_, nullptr, GetModuleHandleW(nullptr), this);
  for (const CaptionButton& button : kCaptionButtons) {
    DWORD style = WS_CHILD | BS_OWNERDRAW | (button.initiallyVisible ? WS_VISIBLE : 0);
    CreateWindowExW(0, L"BUTTON", button.name, style, 0, 0, 0, 0, caption_, nullptr,
                    GetModuleHandleW(nullptr), nullptr);
  }
}

HWND CMainDlg::FindChildByName(const wchar_t* name) const {
  if (caption_ == nullptr) return nullptr;
  return FindWindowExW(caption_, nullptr, L"BUTTON", name);
}

void CMainDlg::HandleEvent(const std::wstring& senderName) {
  if (senderName == L"btn_close") {
    DestroyWindow(hwnd_);
  } else if (senderName == L"btn_min") {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (senderName == L"btn_max") {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (senderName == L"btn_restore") {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

LRESULT CMainDlg::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      layoutInitialised_ = true;
      if (onInitialised_) onInitialised_();
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_SIZE: {
      HWND restore = FindChildByName(L"btn_restore");
      HWND maximise = FindChildByName(L"btn_max");
      if (layoutInitialised_ && restore != nullptr && maximise != nullptr) {
        if (wParam == SIZE_MAXIMIZED) {
          ShowWindow(restore, SW_SHOW);
          ShowWindow(maximise, SW_HIDE);
        } else if (wParam == SIZE_RESTORED) {
          ShowWindow(restore, SW_HIDE);
          ShowWindow(maximise, SW_SHOW);
        }
      }
      Layout(LOWORD(lParam), HIWORD(lParam));
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
    case WM_COMMAND:
      // The tray menu's commands: only Exit (6) acts.
      if (HIWORD(wParam) == 0 && LOWORD(wParam) == 6) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCHITTEST:
      return HitTest(lParam);
    case WM_GETMINMAXINFO: {
      // Maximised, the window covers the work area of its monitor, not the taskbar.
      MONITORINFO monitor = {};
      monitor.cbSize = sizeof(monitor);
      if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMaxPosition.x = monitor.rcWork.left - monitor.rcMonitor.left;
        limits->ptMaxPosition.y = monitor.rcWork.top - monitor.rcMonitor.top;
        limits->ptMaxSize.x = monitor.rcWork.right - monitor.rcWork.left;
        limits->ptMaxSize.y = monitor.rcWork.bottom - monitor.rcWork.top;
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole client area
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DESTROY:
      if (endLoopOnDestroy_) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

LRESULT CMainDlg::HitTest(LPARAM lParam) const {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(hwnd_, &point);
  RECT client;
  GetClientRect(hwnd_, &client);
  if (!IsZoomed(hwnd_)) {
    bool left = point.x < kMargin, right = point.x >= client.right - kMargin;
    bool top = point.y < kMargin, bottom = point.y >= client.bottom - kMargin;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  return point.y < kMargin + kCaptionHeight ? HTCAPTION : HTCLIENT;
}

void CMainDlg::Layout(int width, int height) {
  (void)height;
  if (caption_ == nullptr) return;
  int captionWidth = width - 2 * kMargin;
  MoveWindow(caption_, kMargin, kMargin, captionWidth, kCaptionHeight, TRUE);
  for (const CaptionButton& button : kCaptionButtons) {
    HWND child = FindChildByName(button.name);
    if (child == nullptr) continue;
    MoveWindow(child, captionWidth - (button.slot + 1) * kButtonWidth, 0, kButtonWidth,
               kCaptionHeight, TRUE);
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void CMainDlg::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT client;
  GetClientRect(hwnd_, &client);
  HBRUSH body = CreateSolidBrush(kBodyColour);
  FillRect(dc, &client, body);
  DeleteObject(body);
  RECT text = {kMargin, kMargin + kCaptionHeight, client.right - kMargin, client.bottom - kMargin};
  HGDIOBJ oldFont = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTextColour);
  DrawTextW(dc, kCentredText, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  EndPaint(hwnd_, &paint);
}

LRESULT CALLBACK CMainDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* dialog = static_cast<CMainDlg*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    dialog->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
  }
  auto* dialog = reinterpret_cast<CMainDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (dialog == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    dialog->hwnd_ = nullptr;
    dialog->caption_ = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return dialog->ProcessWindowMessage(message, wParam, lParam);
}

// The caption bar: paints the title, draws the buttons and turns their clicks into command
// events; clicks elsewhere on it fall through to the host window, which answers HTCAPTION.
LRESULT CALLBACK CMainDlg::CaptionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(
        hwnd, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  auto* dialog = reinterpret_cast<CMainDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0 && dialog != nullptr) {
        dialog->HandleEvent(WindowText(reinterpret_cast<HWND>(lParam)));
      }
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      bool pressed = (item->itemState & ODS_SELECTED) != 0;
      HBRUSH brush = CreateSolidBrush(pressed ? kCaptionPressedColour : kCaptionColour);
      FillRect(item->hDC, &item->rcItem, brush);
      DeleteObject(brush);
      DrawGlyph(item->hDC, item->rcItem, WindowText(item->hwndItem));
      return TRUE;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      RECT bar;
      GetClientRect(hwnd, &bar);
      HBRUSH brush = CreateSolidBrush(kCaptionColour);
      FillRect(dc, &bar, brush);
      DeleteObject(brush);
      RECT title = bar;
      title.left += 8;
      HGDIOBJ oldFont = SelectObject(dc, dialog != nullptr && dialog->font_ != nullptr
                                             ? dialog->font_
                                             : GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
      DrawTextW(dc, kTitle, -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, oldFont);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void CenterWindow(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
  const RECT& area = monitor.rcWork;
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
