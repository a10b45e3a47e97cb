// Dates after 2038 in the agent and in libcurl: a 32-bit time_t (MinGW's i686 default) would wrap.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <ctime>

TEST(Time, DatesAfter2038InTheAgentAndInLibcurl) {
  static_assert(sizeof(time_t) == 8, "time_t must be 64 bits");
  const time_t year2040 = 2208988800;  // 2040-01-01 00:00:00 UTC
  std::tm utc{};
  ASSERT_EQ(gmtime_s(&utc, &year2040), 0);
  EXPECT_EQ(utc.tm_year + 1900, 2040);
  EXPECT_EQ(curl_getdate("Sun, 01 Jan 2040 00:00:00 GMT", nullptr), year2040);
}
