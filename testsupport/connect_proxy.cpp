#include "testsupport/connect_proxy.h"

#include "testsupport/loopback_listener.h"

namespace {

constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
constexpr const char* kNoProxyVariables[] = {"no_proxy", "NO_PROXY"};

}  // namespace

ScopedProxyEnvironment::ScopedProxyEnvironment(const std::string& proxy) {
  for (const char* name : kProxyVariables) {
    saved_.push_back(std::make_unique<ScopedEnvironmentVariable>(name, &proxy));
  }
  for (const char* name : kNoProxyVariables) {
    saved_.push_back(std::make_unique<ScopedEnvironmentVariable>(name, nullptr));
  }
}

ScopedProxyEnvironment::~ScopedProxyEnvironment() = default;

std::vector<std::string> ScopedProxyEnvironment::Entries(const std::string& proxy) {
  std::vector<std::string> entries;
  for (const char* name : kProxyVariables) entries.push_back(std::string(name) + "=" + proxy);
  return entries;
}

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int socket, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

int ConnectLoopback(int port) {
  const int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (target < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(target);
    return -1;
  }
  return target;
}

// Copies bytes both ways until either side closes.
void Relay(int a, int b) {
  char buffer[16384];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (got <= 0 || !SendAll(fds[1 - i].fd, buffer, static_cast<size_t>(got))) return;
    }
  }
}

}  // namespace

ConnectProxy::~ConnectProxy() { Stop(); }

bool ConnectProxy::Supported() { return true; }

bool ConnectProxy::Start() {
  listener_ = ListenOnLoopback(port_);
  if (listener_ < 0) return false;
  acceptor_ = std::thread(&ConnectProxy::AcceptLoop, this);
  return true;
}

void ConnectProxy::Stop() {
  if (listener_ < 0) return;
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int socket : sockets_) shutdown(socket, SHUT_RDWR);
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  for (int socket : sockets_) close(socket);
  sockets_.clear();
  close(listener_);
  listener_ = -1;
}

std::string ConnectProxy::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectProxy::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void ConnectProxy::AcceptLoop() {
  for (;;) {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      close(client);
      return;
    }
    sockets_.push_back(client);
    workers_.emplace_back(&ConnectProxy::Serve, this, client);
  }
}

void ConnectProxy::Serve(int client) {
  const std::string head = ReadHead(client);
  const std::string line = head.substr(0, head.find("\r\n"));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(line);
  }
  const std::string prefix = "CONNECT 127.0.0.1:";
  int target = -1;
  if (line.rfind(prefix, 0) == 0) target = ConnectLoopback(std::atoi(line.c_str() + prefix.size()));
  if (target < 0) {
    static const char kRefused[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
    SendAll(client, kRefused, sizeof kRefused - 1);
  } else {
    static const char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (SendAll(client, kEstablished, sizeof kEstablished - 1)) Relay(client, target);
    close(target);
  }
  // Closed by Stop(), which may still shut it down meanwhile.
  shutdown(client, SHUT_RDWR);
}

#else

ConnectProxy::~ConnectProxy() = default;
bool ConnectProxy::Supported() { return false; }
bool ConnectProxy::Start() { return false; }
void ConnectProxy::Stop() {}
std::string ConnectProxy::Url() const { return std::string(); }
std::vector<std::string> ConnectProxy::Requests() const { return {}; }
void ConnectProxy::AcceptLoop() {}
void ConnectProxy::Serve(int) {}

#endif
