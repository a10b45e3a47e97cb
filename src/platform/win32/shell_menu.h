// The tray menu: its items, and the nine 16-pixel images its icons come from.
#pragma once

#include <windows.h>

#include <array>

// Command id of the menu's Exit item; the only command that acts.
constexpr UINT kTrayExitCommand = 6;

// The strip of menu images from the resources, cut into its nine states. The bitmaps live as long
// as this object; menus made with them must be destroyed first.
class MenuImages {
 public:
  static constexpr int kCount = 9;
  static constexpr int kSize = 16;

  MenuImages();
  MenuImages(const MenuImages&) = delete;
  MenuImages& operator=(const MenuImages&) = delete;
  virtual ~MenuImages();

  // Null when the resource is missing: the items then show no icon.
  HBITMAP image(int index) const;

 private:
  std::array<HBITMAP, kCount> images_ = {};
};

// A new popup menu with the tray's items; the caller destroys it with DestroyMenu. Item images
// are drawn by the menu's owner window, which passes WM_MEASUREITEM and WM_DRAWITEM of menus to
// the two functions below (they answer false for anything else).
HMENU CreateTrayMenu(const MenuImages& images);
bool MeasureMenuImage(MEASUREITEMSTRUCT& item);
bool DrawMenuImage(const DRAWITEMSTRUCT& item);
