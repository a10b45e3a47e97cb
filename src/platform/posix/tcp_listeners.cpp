#include "platform/tcp_listeners.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/posix/account.h"
#include "platform/process.h"

namespace {

constexpr char kListenState[] = "0A";  // TCP_LISTEN in the kernel's tables

struct SocketEntry {
  std::string address;
  unsigned long long inode = 0;
  uid_t uid = 0;
};

// The kernel prints each 32-bit word of the address as the host stores it, in hexadecimal.
bool AddressText(const std::string& hex, bool ipv6, std::string& text) {
  unsigned char bytes[16];
  const size_t words = ipv6 ? 4 : 1;
  if (hex.size() != words * 8) return false;
  for (size_t i = 0; i < words; ++i) {
    uint32_t word = 0;
    if (std::sscanf(hex.substr(i * 8, 8).c_str(), "%8x", &word) != 1) return false;
    std::memcpy(bytes + i * 4, &word, 4);
  }
  char buffer[INET6_ADDRSTRLEN];
  if (inet_ntop(ipv6 ? AF_INET6 : AF_INET, bytes, buffer, sizeof buffer) == nullptr) return false;
  text = buffer;
  return true;
}

// The listening sockets of one table on `port`; false when the table cannot be read.
bool ReadTable(const char* path, bool ipv6, uint16_t port, std::vector<SocketEntry>& entries) {
  std::ifstream table(path);
  if (!table) return false;
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    const size_t colon = local.find(':');
    if (state != kListenState || colon == std::string::npos) continue;
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) continue;
    SocketEntry entry;
    if (!AddressText(local.substr(0, colon), ipv6, entry.address)) continue;
    entry.uid = static_cast<uid_t>(std::strtoul(uid.c_str(), nullptr, 10));
    entry.inode = std::strtoull(inode.c_str(), nullptr, 10);
    entries.push_back(entry);
  }
  return true;
}

// Socket inode -> pid, from the descriptors this account may look at.
std::map<unsigned long long, uint32_t> SocketOwners() {
  std::map<unsigned long long, uint32_t> owners;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return owners;
  while (const dirent* process = readdir(proc)) {
    char* end = nullptr;
    const unsigned long pid = std::strtoul(process->d_name, &end, 10);
    if (end == process->d_name || *end != '\0') continue;
    const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds = opendir(fdFolder.c_str());
    if (fds == nullptr) continue;
    while (const dirent* fd = readdir(fds)) {
      char target[64];
      const ssize_t length =
          readlink((fdFolder + "/" + fd->d_name).c_str(), target, sizeof target - 1);
      if (length <= 0) continue;
      target[length] = '\0';
      unsigned long long inode = 0;
      if (std::sscanf(target, "socket:[%llu]", &inode) == 1) {
        owners.emplace(inode, static_cast<uint32_t>(pid));
      }
    }
    closedir(fds);
  }
  closedir(proc);
  return owners;
}

}  // namespace

bool ListTcpListeners(uint16_t port, std::vector<TcpListener>& listeners, Message& error) {
  std::vector<SocketEntry> sockets;
  const bool ipv4Read = ReadTable("/proc/net/tcp", false, port, sockets);
  const bool ipv6Read = ReadTable("/proc/net/tcp6", true, port, sockets);  // absent without IPv6
  if (!ipv4Read && !ipv6Read) {
    error = Message(TextId::kListenersUnreadableLinux);
    return false;
  }
  std::map<unsigned long long, uint32_t> owners;
  std::vector<ProcessEntry> processes;
  if (!sockets.empty()) {
    owners = SocketOwners();
    SnapshotProcesses(processes);
  }
  std::vector<TcpListener> found;
  for (const SocketEntry& socket : sockets) {
    TcpListener listener;
    listener.address = socket.address;
    listener.account = AccountText(socket.uid);
    const auto owner = owners.find(socket.inode);
    if (owner == owners.end()) {
      listener.unknown =
          Message(geteuid() == 0 ? TextId::kListenerNoProcess : TextId::kListenerProcessHidden);
    } else {
      listener.processId = owner->second;
      for (const ProcessEntry& process : processes) {
        if (process.pid == owner->second) listener.processName = process.exeName;
      }
    }
    found.push_back(std::move(listener));
  }
  listeners.swap(found);
  error = Message();
  return true;
}
