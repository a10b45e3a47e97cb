#include "sandbox/lib/records.h"

#include <gtest/gtest.h>

#include "sandbox/lib/report.h"

namespace sandbox {
namespace {

TEST(RecordsTest, SummaryLinesEndAtEachFullWidthSemicolon) {
  const std::string summary =
      "A 请求中台错误： 500-x；B 未授权: 0，不能取数； 税号数超过最大采集数  2 ，程序退出；";
  std::vector<std::string> lines = SummaryLines(summary);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "A 请求中台错误： 500-x；");
  EXPECT_EQ(lines[1], "B 未授权: 0，不能取数； ");
  EXPECT_EQ(lines[2], "税号数超过最大采集数  2 ，程序退出；");
  EXPECT_TRUE(SummaryLines("").empty());
  EXPECT_EQ(SummaryLines("no separator").size(), 1u);
}

TEST(RecordsTest, ExcerptsCutOnCharacterBoundaries) {
  EXPECT_EQ(Excerpt("short", 10), "short");
  EXPECT_EQ(Excerpt("发票数据", 4), "发... (12 bytes)");  // 3-byte characters
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(GroupedNumber(100), "100");
}

}  // namespace
}  // namespace sandbox
