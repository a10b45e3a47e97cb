#include "platform/tcp_listeners.h"

#include <winsock2.h>
// ws2tcpip.h and windows.h come after winsock2.h.
#include <windows.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

namespace {

// The test's own listening socket, as the owning process of the system's TCP table names it.
TEST(TcpListeners, NameTheProcessAndAccountThatListen) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(listener, INVALID_SOCKET);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const uint16_t port = ntohs(address.sin_port);

  std::vector<TcpListener> listeners;
  Message error;
  ASSERT_TRUE(ListTcpListeners(port, listeners, error)) << error;
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(listeners[0].address, "127.0.0.1");
  if (listeners[0].processId == 0) {
    // Wine's table has no owners (its sockets live in the Wine server); Windows names them.
    EXPECT_EQ(listeners[0].unknown.English(), "the system's TCP table names no owning process");
  } else {
    EXPECT_EQ(listeners[0].processId, GetCurrentProcessId());
    EXPECT_EQ(listeners[0].processName, "platform_win32_tests.exe");
    EXPECT_FALSE(listeners[0].account.empty()) << listeners[0].unknown;
  }

  closesocket(listener);
  ASSERT_TRUE(ListTcpListeners(port, listeners, error)) << error;
  EXPECT_TRUE(listeners.empty());
  WSACleanup();
}

}  // namespace
