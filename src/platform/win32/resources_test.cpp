// The resources of Quillmark.exe (in the MinGW build, of a module made from the same scripts).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/event_log.h"
#include "platform/file_version.h"
#include "platform/paths.h"
#include "platform/win32/resources/resource_ids.h"

namespace {

constexpr WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

class AppResources : public testing::Test {
 protected:
  void SetUp() override {
    path_ = ModuleDirectory() + QM_APP_RESOURCE_MODULE;
    module_ = LoadLibraryExA(path_.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << path_;
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  std::string Resource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module_, name, type);
    if (found == nullptr) return std::string();
    HGLOBAL loaded = LoadResource(module_, found);
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module_, found));
  }

  std::string path_;
  HMODULE module_ = nullptr;
};

TEST_F(AppResources, ManifestRequiresAdministratorRights) {
  std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
}

TEST_F(AppResources, VersionAndIconAreChinesePrc) {
  EXPECT_NE(FindResourceExW(module_, RT_VERSION, MAKEINTRESOURCEW(1), kChinesePrc), nullptr);
  EXPECT_NE(FindResourceExW(module_, RT_GROUP_ICON, MAKEINTRESOURCEW(QM_IDI_LOGO), kChinesePrc),
            nullptr);
  EXPECT_NE(FindResourceExW(module_, RT_BITMAP, MAKEINTRESOURCEW(QM_IDB_MENU_ICONS), kChinesePrc),
            nullptr);
}

TEST_F(AppResources, VersionIs5005WithTheProductNames) {
  std::wstring widePath(path_.begin(), path_.end());
  DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(widePath.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00050000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000005u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00050000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000005u);
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 1200);
  const std::pair<const wchar_t*, const wchar_t*> strings[] = {
      {L"ProductName", L"Quillmark"},  {L"FileDescription", L"Quillmark"},
      {L"InternalName", L"Quillmark"}, {L"OriginalFilename", L"Quillmark.exe"},
      {L"FileVersion", L"5.0.0.5"},    {L"ProductVersion", L"5.0.0.5"},
  };
  for (const auto& entry : strings) {
    wchar_t* text = nullptr;
    std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + entry.first;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
        << query.size();
    EXPECT_STREQ(text, entry.second);
  }
}

// The Event Viewer formats an event from the source's message file, Quillmark.exe, as here, in
// its own language: English or Chinese, with the same insertion strings.
TEST_F(AppResources, EventMessagesFormatWithTheirInsertionStringsInBothLanguages) {
  const struct {
    uint32_t id;
    std::vector<std::wstring> insertions;
    const wchar_t* english;
    const wchar_t* chinese;
  } cases[] = {
      {kEventRunCompleted,
       {L"3 taxpayers"},
       L"The collection run completed without a failure: 3 taxpayers.\r\n",
       L"采集已完成，没有失败：3 taxpayers。\r\n"},
      {kEventRunWithFailures,
       {L"2", L"3 taxpayers", L"A\u672a\u6388\u6743\r\nB\r\n"},
       L"The collection run completed with 2 failures: 3 taxpayers.\r\n\r\nRun summary:\r\n"
       L"A\u672a\u6388\u6743\r\nB\r\n\r\n",
       L"采集已完成，有 2 项失败：3 "
       L"taxpayers。\r\n\r\n运行摘要：\r\nA\u672a\u6388\u6743\r\nB\r\n\r\n"},
      {kEventStartFailed,
       {L"LOG_KEY"},
       L"The collection run could not start: LOG_KEY\r\n",
       L"采集未能启动：LOG_KEY\r\n"},
      {kEventRunStopped,
       {L"the tray's Exit", L"1 taxpayer"},
       L"The collection run was stopped by the tray's Exit before it completed: 1 taxpayer.\r\n",
       L"采集在完成前停止（the tray's Exit）：1 taxpayer。\r\n"},
      {kEventAnotherAgent,
       {L"1234"},
       L"Another agent is running (process 1234); this start ended at once.\r\n",
       L"另一个 Quillmark 正在运行（进程 1234），本次启动已立即结束。\r\n"},
      {kEventNoTaxpayer,
       {L"no invoicing client is registered", L"0 taxpayers"},
       L"The collection run found no taxpayer, so nothing was collected: no invoicing client is "
       L"registered (0 taxpayers).\r\n",
       L"采集没有找到纳税人，未采集任何数据：no invoicing client is registered（0 "
       L"taxpayers）。\r\n"},
      {kEventOwnFileProblem,
       {L"the run record C:\\Quillmark\\log\\last-run.json cannot be written"},
       L"A file of the agent is not as it should be: the run record "
       L"C:\\Quillmark\\log\\last-run.json cannot be written\r\n",
       L"Quillmark 自身的文件有问题：the run record C:\\Quillmark\\log\\last-run.json cannot be "
       L"written\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<DWORD_PTR> arguments;
    for (const std::wstring& text : c.insertions) {
      arguments.push_back(reinterpret_cast<DWORD_PTR>(text.c_str()));
    }
    const std::pair<WORD, const wchar_t*> languages[] = {
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), c.english}, {kChinesePrc, c.chinese}};
    for (const auto& [language, text] : languages) {
      wchar_t buffer[1024] = {};
      const DWORD length =
          FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module_, c.id,
                         language, buffer, 1024, reinterpret_cast<va_list*>(arguments.data()));
      ASSERT_GT(length, 0u) << "message " << c.id << ", language " << language << ", error "
                            << GetLastError();
      EXPECT_EQ(std::wstring(buffer, length), text) << "message " << c.id << ", " << language;
    }
  }
}

// Wine's event log keeps nothing, so this shows only that the calls are made and accepted; what
// the Event Viewer then shows is verified on Windows.
TEST(EventLog, ReportsAreAcceptedForEveryType) {
  EXPECT_TRUE(ReportToEventLog(kEventRunCompleted, EventType::kInformation, {"a test, ignore"}));
  EXPECT_TRUE(ReportToEventLog(kEventRunWithFailures, EventType::kWarning,
                               {"1", "a test", u8"未授权\r\n"}));
  EXPECT_TRUE(ReportToEventLog(kEventStartFailed, EventType::kError, {"a test, ignore"}));
}

}  // namespace
