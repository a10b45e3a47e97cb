#include "diag/aprintf.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class LineCollector {
 public:
  LineCollector() {
    SetDiagnosticLineObserver([this](const std::string& line) { lines_.push_back(line); });
  }
  ~LineCollector() { SetDiagnosticLineObserver(nullptr); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

TEST(Aprintf, CallsUpToBareLineEndFormOneLine) {
  LineCollector collector;
  aprintf1("qscx failed,%s", "-1");
  aprintf1(" [%d]", 7);
  aprintf1("\n");
  aprintf1("\n");
  ASSERT_EQ(collector.lines().size(), 2u);
  EXPECT_EQ(collector.lines()[0], "qscx failed,-1 [7]");
  EXPECT_EQ(collector.lines()[1], "");
}

TEST(Aprintf, LinesOfTwoThreadsDoNotMix) {
  LineCollector collector;
  auto writer = [](const char* tag) {
    for (int i = 0; i < 200; ++i) {
      aprintf1("%s-", tag);
      aprintf1("%d", i);
      aprintf1("\n");
    }
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  ASSERT_EQ(collector.lines().size(), 400u);
  for (const std::string& line : collector.lines()) {
    ASSERT_TRUE(line.rfind("a-", 0) == 0 || line.rfind("b-", 0) == 0) << line;
    EXPECT_EQ(line.find('-', 2), std::string::npos) << line;
  }
}

}  // namespace
