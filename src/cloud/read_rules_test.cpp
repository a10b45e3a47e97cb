#include "cloud/read_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The tests run in the "C" locale, where strtod is exactly the atof the rule describes.
TEST(TextToDouble, AgreesWithCAtof) {
  for (const char* text :
       {"",       "3.5",    "  -7.25e1xyz", "+4",  "4GB",       ".5",    "-.5e-1",
        ".",      "-",      "+-1",          "e5",  "1e",        "1e+",   "0x1p3",
        "0X1A",   "0x",     "0xg",          "inf", "-Infinity", "nanny", "1e400",
        "-1e400", "1e-400", "\t\n 12",      "1,5", "00012.50"}) {
    SCOPED_TRACE(text);
    const double expected = std::strtod(text, nullptr);
    const double actual = TextToDouble(text);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual));
    } else {
      EXPECT_EQ(actual, expected);
      EXPECT_EQ(std::signbit(actual), std::signbit(expected));
    }
  }
}

}  // namespace
