#include "platform/win32/shell_menu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct ExpectedItem {
  UINT id;
  const wchar_t* text;  // null for a separator
  UINT type;            // MFT_* beyond MFT_STRING
  UINT state;           // MFS_*
  bool submenu;
};

struct ItemInfo {
  MENUITEMINFOW info;
  std::wstring text;
};

ItemInfo ReadItem(HMENU menu, int position) {
  ItemInfo item = {};
  wchar_t text[128] = {};
  item.info.cbSize = sizeof(item.info);
  item.info.fMask =
      MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_BITMAP | MIIM_DATA;
  item.info.dwTypeData = text;
  item.info.cch = 128;
  EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &item.info)) << position;
  item.text = text;
  return item;
}

void ExpectItems(HMENU menu, const std::initializer_list<ExpectedItem>& expected) {
  ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(expected.size()));
  int position = 0;
  for (const ExpectedItem& want : expected) {
    ItemInfo item = ReadItem(menu, position);
    SCOPED_TRACE(testing::Message() << "position " << position);
    if (want.text == nullptr) {
      EXPECT_TRUE(item.info.fType & MFT_SEPARATOR);
    } else {
      EXPECT_FALSE(item.info.fType & MFT_SEPARATOR);
      EXPECT_EQ(item.text, want.text);
      EXPECT_EQ(item.info.wID, want.id);
      EXPECT_EQ(item.info.fType & MFT_RADIOCHECK, want.type);
      EXPECT_EQ(item.info.fState & (MFS_CHECKED | MFS_DISABLED), want.state);
      EXPECT_EQ(item.info.hSubMenu != nullptr, want.submenu);
    }
    ++position;
  }
}

TEST(TrayMenu, HasTheItemsOfTheTrayTable) {
  MenuImages images;
  HMENU menu = CreateTrayMenu(images);
  ASSERT_NE(menu, nullptr);
  ExpectItems(menu, {
                        {1, L"导出配置", 0, MFS_CHECKED, false},
                        {2, L"导入配置", MFT_RADIOCHECK, MFS_CHECKED, false},
                        {3, L"检查更新", 0, MFS_DISABLED, false},
                        {4, L"这是测试菜单1", 0, 0, false},
                        {0, nullptr, 0, 0, false},
                        {5, L"帮助与反馈", 0, 0, true},
                        {0, nullptr, 0, 0, false},
                        {kTrayExitCommand, L"退出", 0, 0, false},
                    });
  HMENU help = GetSubMenu(menu, 5);
  ASSERT_NE(help, nullptr);
  ExpectItems(help, {
                        {0, L"访问官网", 0, 0, false},
                        {0, L"帮助指南", 0, 0, false},
                        {0, L"错误提交", 0, 0, false},
                        {0, L"关于SOUI", 0, 0, false},
                    });
  // Icons 0 to 3 of the image strip, one each, drawn by the menu's owner.
  std::set<HBITMAP> icons;
  for (int position = 0; position < 4; ++position) {
    MENUITEMINFOW info = ReadItem(help, position).info;
    EXPECT_EQ(info.hbmpItem, HBMMENU_CALLBACK);
    auto icon = reinterpret_cast<HBITMAP>(info.dwItemData);
    EXPECT_EQ(icon, images.image(position));
    icons.insert(icon);
  }
  EXPECT_EQ(icons.size(), 4u);
  EXPECT_EQ(icons.count(nullptr), 0u);
  DestroyMenu(menu);
}

TEST(TrayMenu, ImagesComeFromTheResources) {
  MenuImages images;
  for (int index = 0; index < MenuImages::kCount; ++index) {
    BITMAP bitmap = {};
    ASSERT_EQ(GetObjectW(images.image(index), sizeof(bitmap), &bitmap), sizeof(bitmap)) << index;
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmHeight, 16);
    EXPECT_EQ(bitmap.bmBitsPixel, 32);
    // Each image has opaque pixels: the strip was cut where the images are.
    const auto* pixels = static_cast<const uint8_t*>(bitmap.bmBits);
    int opaque = 0;
    for (int i = 0; i < 16 * 16; ++i) opaque += pixels[i * 4 + 3] == 0xFF;
    EXPECT_GT(opaque, 10) << index;
  }
  EXPECT_EQ(images.image(MenuImages::kCount), nullptr);
}

}  // namespace
