#include "platform/win32/shell_menu.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/resources/resource_ids.h"

namespace {

enum class ItemKind { kPlain, kChecked, kRadio, kDisabled, kSeparator, kSubmenu, kEndSubmenu };

struct MenuEntry {
  ItemKind kind;
  UINT id;
  const wchar_t* text;
  int image;  // index into MenuImages, or -1
};

// Items of submenu 5 carry no command id: choosing one selects nothing.
constexpr MenuEntry kTrayMenu[] = {
    {ItemKind::kChecked, 1, L"导出配置", -1},
    {ItemKind::kRadio, 2, L"导入配置", -1},
    {ItemKind::kDisabled, 3, L"检查更新", -1},
    {ItemKind::kPlain, 4, L"这是测试菜单1", -1},
    {ItemKind::kSeparator, 0, nullptr, -1},
    {ItemKind::kSubmenu, 5, L"帮助与反馈", -1},
    {ItemKind::kPlain, 0, L"访问官网", 0},
    {ItemKind::kPlain, 0, L"帮助指南", 1},
    {ItemKind::kPlain, 0, L"错误提交", 2},
    {ItemKind::kPlain, 0, L"关于SOUI", 3},
    {ItemKind::kEndSubmenu, 0, nullptr, -1},
    {ItemKind::kSeparator, 0, nullptr, -1},
    {ItemKind::kPlain, kTrayExitCommand, L"退出", -1},
};

void Append(HMENU menu, const MenuEntry& entry, HMENU submenu, HBITMAP image) {
  MENUITEMINFOW item = {};
  item.cbSize = sizeof(item);
  if (entry.kind == ItemKind::kSeparator) {
    item.fMask = MIIM_FTYPE;
    item.fType = MFT_SEPARATOR;
  } else {
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_STATE;
    item.wID = entry.id;
    item.dwTypeData = const_cast<wchar_t*>(entry.text);
    item.fType = entry.kind == ItemKind::kRadio ? MFT_RADIOCHECK : MFT_STRING;
    item.fState = entry.kind == ItemKind::kChecked || entry.kind == ItemKind::kRadio ? MFS_CHECKED
                  : entry.kind == ItemKind::kDisabled                                ? MFS_DISABLED
                                                                                     : MFS_ENABLED;
    if (submenu != nullptr) {
      item.fMask |= MIIM_SUBMENU;
      item.hSubMenu = submenu;
    }
    if (image != nullptr) {
      // Drawn by the menu's owner (DrawMenuImage): the system menus of Wine ignore the alpha
      // channel of item bitmaps.
      item.fMask |= MIIM_BITMAP | MIIM_DATA;
      item.hbmpItem = HBMMENU_CALLBACK;
      item.dwItemData = reinterpret_cast<ULONG_PTR>(image);
    }
  }
  InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &item);
}

// A 32-bit top-down DIB section of one menu image.
HBITMAP NewImage(void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = MenuImages::kSize;
  info.bmiHeader.biHeight = -MenuImages::kSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

MenuImages::MenuImages() {
  auto strip = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                               MAKEINTRESOURCEW(QM_IDB_MENU_ICONS), IMAGE_BITMAP, 0,
                                               0, LR_CREATEDIBSECTION));
  if (strip == nullptr) return;
  DIBSECTION section = {};
  bool usable = GetObjectW(strip, sizeof(section), &section) == sizeof(section) &&
                section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits != nullptr &&
                section.dsBm.bmWidth >= kCount * kSize && section.dsBm.bmHeight >= kSize;
  if (usable) {
    const auto* source = static_cast<const uint8_t*>(section.dsBm.bmBits);
    bool bottomUp = section.dsBmih.biHeight > 0;
    for (int index = 0; index < kCount; ++index) {
      void* bits = nullptr;
      HBITMAP image = NewImage(&bits);
      if (image == nullptr) continue;
      for (int row = 0; row < kSize; ++row) {
        int sourceRow = bottomUp ? section.dsBm.bmHeight - 1 - row : row;
        std::memcpy(static_cast<uint8_t*>(bits) + row * kSize * 4,
                    source + sourceRow * section.dsBm.bmWidthBytes + index * kSize * 4, kSize * 4);
      }
      images_[index] = image;
    }
  }
  DeleteObject(strip);
}

MenuImages::~MenuImages() {
  for (HBITMAP image : images_) {
    if (image != nullptr) DeleteObject(image);
  }
}

HBITMAP MenuImages::image(int index) const {
  return index >= 0 && index < kCount ? images_[index] : nullptr;
}

HMENU CreateTrayMenu(const MenuImages& images) {
  HMENU menu = CreatePopupMenu();
  HMENU submenu = nullptr;
  const MenuEntry* submenuEntry = nullptr;
  for (const MenuEntry& entry : kTrayMenu) {
    if (entry.kind == ItemKind::kSubmenu) {
      submenu = CreatePopupMenu();
      submenuEntry = &entry;
    } else if (entry.kind == ItemKind::kEndSubmenu) {
      Append(menu, *submenuEntry, submenu, nullptr);
      submenu = nullptr;
    } else {
      Append(submenu != nullptr ? submenu : menu, entry, nullptr, images.image(entry.image));
    }
  }
  return menu;
}

bool MeasureMenuImage(MEASUREITEMSTRUCT& item) {
  if (item.CtlType != ODT_MENU) return false;
  item.itemWidth = MenuImages::kSize;
  item.itemHeight = MenuImages::kSize;
  return true;
}

bool DrawMenuImage(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_MENU || item.itemData == 0) return false;
  HDC source = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(source, reinterpret_cast<HBITMAP>(item.itemData));
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  int top = (item.rcItem.top + item.rcItem.bottom - MenuImages::kSize) / 2;
  AlphaBlend(item.hDC, item.rcItem.left, top, MenuImages::kSize, MenuImages::kSize, source, 0, 0,
             MenuImages::kSize, MenuImages::kSize, blend);
  SelectObject(source, old);
  DeleteDC(source);
  return true;
}
