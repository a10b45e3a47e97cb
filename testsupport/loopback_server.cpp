#include "testsupport/loopback_server.h"

#include <chrono>

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {
  // One request per connection: no keep-alive thread outlives a test's last request.
  server_->set_keep_alive_max_count(1);
}

LoopbackServer::LoopbackServer(const TestIdentity& identity)
    : server_(std::make_unique<httplib::SSLServer>(identity.certificate.get(), identity.key.get())),
      tls_(true) {
  server_->set_keep_alive_max_count(1);
}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start() {
  if (thread_.joinable()) return true;
  if (!server_->is_valid()) return false;
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  // The socket already listens, so connections made before the loop runs wait in the backlog.
  loopEnded_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    loopEnded_ = true;
  });
  return true;
}

void LoopbackServer::Stop() {
  if (!thread_.joinable()) return;
  // stop() only takes effect once the accept loop runs.
  while (!server_->is_running() && !loopEnded_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server_->stop();
  thread_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
  return UrlWithHost("127.0.0.1", path);
}

std::string LoopbackServer::UrlWithHost(const std::string& host, const std::string& path) const {
  return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

int LoopbackServer::UnusedPort() {
  LoopbackServer probe;
  if (!probe.Start()) return 0;
  const int port = probe.port();
  probe.Stop();
  return port;
}
