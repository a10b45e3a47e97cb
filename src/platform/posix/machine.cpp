#include "platform/machine.h"

#include <dirent.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

namespace {

constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK

bool ReadFirstLine(const std::string& path, std::string& line) {
  std::ifstream file(path);
  return static_cast<bool>(std::getline(file, line));
}

bool ReadNumber(const std::string& path, long& number) {
  std::string line;
  if (!ReadFirstLine(path, line)) return false;
  try {
    size_t used = 0;
    number = std::stol(line, &used);
    return used > 0;
  } catch (...) {
    return false;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "00:1a:2b:3c:4d:5e" -> bytes; empty when malformed.
std::vector<uint8_t> ParseHardwareAddress(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at + 1 < text.size(); at += 3) {
    int high = HexDigit(text[at]);
    int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<uint8_t>((high << 4) | low));
    if (at + 2 < text.size() && text[at + 2] != ':') return {};
  }
  return bytes;
}

// The interface's hardware address as long as the kernel says it is. The loopback interface
// reports six zero bytes; like on Windows it counts as having no hardware address.
std::vector<uint8_t> InterfaceAddress(const std::string& folder) {
  long type = 0;
  long length = 0;
  std::string text;
  if (!ReadNumber(folder + "/type", type) || type == kLoopbackType) return {};
  if (!ReadNumber(folder + "/addr_len", length) || length <= 0) return {};
  if (!ReadFirstLine(folder + "/address", text)) return {};
  std::vector<uint8_t> bytes = ParseHardwareAddress(text);
  if (bytes.size() != static_cast<size_t>(length)) return {};
  return bytes;
}

}  // namespace

bool ListAdapterHardwareAddresses(std::vector<std::vector<uint8_t>>& addresses) {
  const std::string root = "/sys/class/net/";
  DIR* stream = opendir(root.c_str());
  if (stream == nullptr) return false;
  std::vector<std::pair<long, std::vector<uint8_t>>> interfaces;
  while (const dirent* entry = readdir(stream)) {
    std::string name = entry->d_name;
    long index = 0;
    if (name == "." || name == ".." || !ReadNumber(root + name + "/ifindex", index)) continue;
    interfaces.emplace_back(index, InterfaceAddress(root + name));
  }
  closedir(stream);
  // The kernel lists interfaces by index; the folder listing is in no particular order.
  std::stable_sort(interfaces.begin(), interfaces.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  addresses.clear();
  for (auto& interface : interfaces) addresses.push_back(std::move(interface.second));
  return true;
}

bool TotalPhysicalMemoryBytes(uint64_t& bytes) {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return false;
  bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  return true;
}
