#include "platform/machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(Machine, LoopbackListedFirstWithoutHardwareAddress) {
  std::vector<std::vector<uint8_t>> addresses;
  ASSERT_TRUE(ListAdapterHardwareAddresses(addresses));
  std::ifstream loopbackIndex("/sys/class/net/lo/ifindex");
  int index = 0;
  if (!(loopbackIndex >> index) || index != 1) GTEST_SKIP() << "no loopback at index 1";
  ASSERT_FALSE(addresses.empty());
  EXPECT_TRUE(addresses[0].empty());  // the kernel reports six zero bytes for it
}

TEST(Machine, TotalMemoryMatchesMemTotal) {
  uint64_t bytes = 0;
  ASSERT_TRUE(TotalPhysicalMemoryBytes(bytes));
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  uint64_t kibibytes = 0;
  ASSERT_TRUE(meminfo >> label >> kibibytes);
  ASSERT_EQ(label, "MemTotal:");
  EXPECT_EQ(bytes / 1024, kibibytes);
}

}  // namespace
