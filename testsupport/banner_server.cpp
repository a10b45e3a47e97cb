#include "testsupport/banner_server.h"

#include "testsupport/loopback_listener.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

BannerServer::~BannerServer() { Stop(); }

bool BannerServer::Start() {
  listener_ = ListenOnLoopback(port_);
  if (listener_ < 0) return false;
  acceptor_ = std::thread(&BannerServer::AcceptLoop, this);
  return true;
}

void BannerServer::Stop() {
  if (listener_ < 0) return;
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  close(listener_);
  listener_ = -1;
}

void BannerServer::AcceptLoop() {
  for (;;) {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_) return;
      continue;
    }
    ++connections_;
    if (!banner_.empty()) {
      send(client, banner_.data(), banner_.size(), MSG_NOSIGNAL);
      // Read what the peer sends (at most a second's worth), as a real server would, so that the
      // close is a clean one and not a reset that could overtake the banner.
      timeval wait{1, 0};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      ReadHead(client);
    }
    shutdown(client, SHUT_RDWR);
    close(client);
  }
}

#else

BannerServer::~BannerServer() = default;
bool BannerServer::Start() { return false; }
void BannerServer::Stop() {}
void BannerServer::AcceptLoop() {}

#endif
