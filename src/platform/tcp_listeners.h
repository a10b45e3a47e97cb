// Who listens on a TCP port of this machine: the socket's address, process and account.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lang/message.h"

struct TcpListener {
  std::string address;      // the local address it is bound to: "127.0.0.1", "0.0.0.0", "::1", "::"
  uint32_t processId = 0;   // 0 when not known
  std::string processName;  // as SnapshotProcesses names it; empty when not known
  std::string account;  // "root (uid 0)", "NT AUTHORITY\SYSTEM (S-1-5-18)"; empty when not known
  Message unknown;      // why the process or the account is not known, else empty
};

// Replaces `listeners` with the sockets that listen on TCP `port` (IPv4 and IPv6), in the
// system's order. Linux: /proc/net/tcp and tcp6 (the socket's owner), the process found by the
// socket's inode among /proc/<pid>/fd; Windows: the system's TCP table with the owning process,
// and that process's account. False with `error` when the table cannot be read.
bool ListTcpListeners(uint16_t port, std::vector<TcpListener>& listeners, Message& error);
