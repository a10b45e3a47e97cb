#include "collect/summary_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SummaryText, MemoryHasExactlySixDecimals) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{4, "4.000000"},
               {7.5, "7.500000"},
               {7.88671875, "7.886719"},
               {0.0000004, "0.000000"},
               {1e9, "1000000000.000000"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FixedSixDecimals(c.value), c.text);
  }
  EXPECT_EQ(MemoryInsufficientLine(4), "电脑内存不满足要求 : 4.000000G ，程序退出；");
}

}  // namespace
