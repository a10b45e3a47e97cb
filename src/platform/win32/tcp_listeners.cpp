#include "platform/tcp_listeners.h"

// Declarations only (AF_INET6); nothing of Winsock is called.
#include <winsock2.h>
// iphlpapi.h needs the declarations of winsock2.h first.
#include <iphlpapi.h>

#include <cstdio>
#include <vector>

#include "platform/process.h"
#include "platform/win32/file_access.h"

namespace {

// The table's ports are in network byte order in the low 16 bits.
uint16_t PortOf(DWORD tablePort) {
  return static_cast<uint16_t>(((tablePort & 0xFF) << 8) | ((tablePort >> 8) & 0xFF));
}

// The table of one address family with each row's owning process; empty when it cannot be read.
bool ReadTable(ULONG family, std::vector<char>& table) {
  DWORD size = 0;
  DWORD status = ERROR_INSUFFICIENT_BUFFER;
  for (int attempt = 0; attempt < 8 && status == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    table.resize(size + 4096);
    size = static_cast<DWORD>(table.size());
    status =
        GetExtendedTcpTable(table.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
  }
  return status == NO_ERROR;
}

std::string Ipv4Text(DWORD address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);  // network order
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

// RFC 5952's form, as inet_ntop gives it: lower-case groups, the longest run of two or more zero
// groups as "::".
std::string Ipv6Text(const UCHAR* bytes) {
  unsigned groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  int bestStart = -1, bestLength = 0;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength && j - i >= 2) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string text;
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      text += "::";
      i += bestLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':') text += ':';
    char group[8];
    std::snprintf(group, sizeof group, "%x", groups[i]);
    text += group;
  }
  return text;
}

// The account the process runs as, or empty with `why`.
std::string ProcessAccount(DWORD pid, Message& why) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    why = Message(TextId::kListenerProcessNotOpened, static_cast<unsigned long>(GetLastError()));
    return std::string();
  }
  std::string account;
  HANDLE token = nullptr;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
      account = AccountText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    }
    CloseHandle(token);
  }
  if (account.empty()) {
    why = Message(TextId::kListenerAccountUnreadable, static_cast<unsigned long>(GetLastError()));
  }
  CloseHandle(process);
  return account;
}

TcpListener Describe(const std::string& address, DWORD pid,
                     const std::vector<ProcessEntry>& processes) {
  TcpListener listener;
  listener.address = address;
  listener.processId = pid;
  if (pid == 0) {
    // The idle process owns no socket; Wine leaves the owner out of its table this way.
    listener.unknown = Message(TextId::kListenerTableNamesNoProcess);
    return listener;
  }
  for (const ProcessEntry& process : processes) {
    if (process.pid == pid) listener.processName = process.exeName;
  }
  listener.account = ProcessAccount(pid, listener.unknown);
  return listener;
}

}  // namespace

bool ListTcpListeners(uint16_t port, std::vector<TcpListener>& listeners, Message& error) {
  std::vector<char> ipv4, ipv6;
  const bool ipv4Read = ReadTable(AF_INET, ipv4);
  const bool ipv6Read = ReadTable(AF_INET6, ipv6);
  if (!ipv4Read && !ipv6Read) {
    error = Message(TextId::kListenersUnreadableWindows);
    return false;
  }
  std::vector<ProcessEntry> processes;
  SnapshotProcesses(processes);
  std::vector<TcpListener> found;
  if (ipv4Read) {
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(ipv4.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCPROW_OWNER_PID& row = table->table[i];
      if (PortOf(row.dwLocalPort) != port) continue;
      found.push_back(Describe(Ipv4Text(row.dwLocalAddr), row.dwOwningPid, processes));
    }
  }
  if (ipv6Read) {
    const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(ipv6.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
      if (PortOf(row.dwLocalPort) != port) continue;
      found.push_back(Describe(Ipv6Text(row.ucLocalAddr), row.dwOwningPid, processes));
    }
  }
  listeners.swap(found);
  error = Message();
  return true;
}
