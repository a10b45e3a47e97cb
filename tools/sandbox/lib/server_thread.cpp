#include "sandbox/lib/server_thread.h"

#include <httplib.h>

#include <chrono>

namespace sandbox {

ServerThread::~ServerThread() { Stop(); }

bool ServerThread::Start(std::unique_ptr<httplib::Server> server, const std::string& host, int port,
                         std::string& error) {
  if (server_) {
    error = "already started";
    return false;
  }
  // bind also listens, so the port accepts connections before the serving thread runs.
  int bound =
      port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  port_ = bound;
  server_ = std::move(server);
  httplib::Server* raw = server_.get();
  loopEnded_ = false;
  stopping_ = false;
  thread_ = std::thread([this, raw] {
    raw->listen_after_bind();
    loopEnded_ = true;
  });
  return true;
}

void ServerThread::Stop() {
  if (!server_) return;
  stopping_ = true;
  // stop() is a no-op until the accept loop runs; stopping earlier would leave join() waiting.
  while (!server_->is_running() && !loopEnded_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace sandbox
