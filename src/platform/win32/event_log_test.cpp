#include "platform/event_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/event_text.h"

namespace {

// ReportEvent refuses a string over 31,839 characters, and the event with it.
TEST(Win32EventLog, InsertionStringsAreCutWithinWhatReportEventTakes) {
  EXPECT_EQ(CapEventInsertion(L"short"), L"short");
  const std::wstring exact(kMaxEventInsertionChars, L'x');
  EXPECT_EQ(CapEventInsertion(exact), exact);
  std::wstring chinese;
  while (chinese.size() < 100000) chinese += L"\u8bf7\U0001F600";  // a surrogate pair each
  const std::wstring cut = CapEventInsertion(chinese);
  EXPECT_LE(cut.size(), kMaxEventInsertionChars);
  EXPECT_LT(cut.size(), 31839u);
  const size_t note = cut.find(L" [... ");
  ASSERT_NE(note, std::wstring::npos);
  EXPECT_FALSE(cut[note - 1] >= 0xD800 && cut[note - 1] <= 0xDBFF) << "no half a surrogate pair";
  EXPECT_EQ(cut.substr(note),
            L" [... " + std::to_wstring(chinese.size() - note) + L" more characters]");
}

}  // namespace
