// An HTTP proxy on 127.0.0.1 for tests that records every connection it is given. A CONNECT
// request to a port of 127.0.0.1 is answered 200 and tunnelled there; any other request is
// answered 502 and recorded all the same, so a test also sees traffic that should not come.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/scoped_env.h"

class ConnectProxy {
 public:
  ConnectProxy() = default;
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  // False where the proxy is not built (Windows); tests skip there.
  static bool Supported();

  // Listens on a free port of 127.0.0.1; false when none could be bound.
  bool Start();
  // Closes every connection and waits for the threads; also done by the destructor.
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string Url() const;
  // The first line of each connection's request ("CONNECT 127.0.0.1:443 HTTP/1.1"), in the order
  // they came; an empty line for a connection that sent none.
  std::vector<std::string> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> sockets_;  // open connections, closed by Stop()
  std::vector<std::thread> workers_;
};

// Points the proxy variables of the environment (http_proxy, HTTPS_PROXY, ALL_PROXY, ... in both
// cases) at `proxy` and clears no_proxy for the life of the object, then restores them.
class ScopedProxyEnvironment {
 public:
  explicit ScopedProxyEnvironment(const std::string& proxy);
  ~ScopedProxyEnvironment();
  ScopedProxyEnvironment(const ScopedProxyEnvironment&) = delete;
  ScopedProxyEnvironment& operator=(const ScopedProxyEnvironment&) = delete;

  // The same variables as "NAME=value" entries, for a child's environment.
  static std::vector<std::string> Entries(const std::string& proxy);

 private:
  std::vector<std::unique_ptr<ScopedEnvironmentVariable>> saved_;
};
