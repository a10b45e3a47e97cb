// A cpp-httplib server listening on loopback, served by its own thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace sandbox {

class ServerThread {
 public:
  ServerThread() = default;
  ~ServerThread();  // stops
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  // Binds `server` (its routes already set) to host:port, port 0 meaning an ephemeral port, and
  // serves it. Connections made after this returns true are accepted.
  bool Start(std::unique_ptr<httplib::Server> server, const std::string& host, int port,
             std::string& error);
  void Stop();
  bool Running() const { return server_ != nullptr; }
  int Port() const { return port_; }
  // True from the start of Stop(): handlers that stream without end must give up.
  const std::atomic<bool>& stopping() const { return stopping_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> loopEnded_{false};
  std::atomic<bool> stopping_{false};
  int port_ = 0;
};

}  // namespace sandbox
