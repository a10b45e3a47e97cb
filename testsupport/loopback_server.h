// An HTTP or HTTPS server on 127.0.0.1 for tests, serving on its own thread.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "testsupport/test_ca.h"

class LoopbackServer {
 public:
  // Plain HTTP.
  LoopbackServer();
  // HTTPS with the given certificate and key (copied references; the identity may go away).
  explicit LoopbackServer(const TestIdentity& identity);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Register handlers here before Start().
  httplib::Server& server() { return *server_; }

  // Binds a free port of 127.0.0.1 and starts serving; false when no port could be bound.
  bool Start();
  // Stops serving and waits for the thread; also done by the destructor.
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", followed by `path`.
  std::string Url(const std::string& path = "") const;
  // The same with another host name in place of 127.0.0.1 (e.g. "localhost").
  std::string UrlWithHost(const std::string& host, const std::string& path = "") const;

  // A port of 127.0.0.1 on which nothing listens (bound and released at once).
  static int UnusedPort();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> loopEnded_{false};
  int port_ = 0;
  bool tls_ = false;
};
