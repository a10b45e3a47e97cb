#include "platform/machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Wine answers from the Linux kernel underneath, which its Z: drive shows; on Windows these
// files do not exist and the comparisons are skipped.
std::string ReadHostFile(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Machine, AdapterAddressesHaveHardwareAddressLengths) {
  std::vector<std::vector<uint8_t>> addresses(1, std::vector<uint8_t>{1, 2, 3});
  ASSERT_TRUE(ListAdapterHardwareAddresses(addresses));
  ASSERT_FALSE(addresses.empty()) << "the loopback adapter at least";
  bool anyEthernet = false;
  for (const auto& address : addresses) {
    EXPECT_LE(address.size(), 8u);
    if (address.size() == 6) anyEthernet = true;
  }
  std::string net = ReadHostFile("Z:\\proc\\net\\dev");
  if (net.find("eth") != std::string::npos || net.find("ens") != std::string::npos) {
    EXPECT_TRUE(anyEthernet) << "the host has an Ethernet interface";
  }
}

TEST(Machine, TotalMemoryMatchesTheHost) {
  uint64_t bytes = 0;
  ASSERT_TRUE(TotalPhysicalMemoryBytes(bytes));
  EXPECT_GT(bytes, 64ull << 20);
  std::string meminfo = ReadHostFile("Z:\\proc\\meminfo");
  if (meminfo.empty()) GTEST_SKIP() << "not under Wine";
  std::istringstream lines(meminfo);
  std::string label;
  uint64_t kilobytes = 0;
  lines >> label >> kilobytes;
  ASSERT_EQ(label, "MemTotal:");
  // Wine takes the figure from the kernel by another route, which may differ by a page or so.
  uint64_t kernel = kilobytes * 1024;
  EXPECT_LT(bytes > kernel ? bytes - kernel : kernel - bytes, 1ull << 20) << bytes << " " << kernel;
}

}  // namespace
