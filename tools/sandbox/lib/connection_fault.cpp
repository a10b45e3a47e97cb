#include "sandbox/lib/connection_fault.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace sandbox {
namespace {

constexpr char kContentType[] = "application/json;charset=UTF-8";
constexpr size_t kChunkBytes = 64 * 1024;
// An endless body gives up by itself after this, so a forgotten peer cannot pin a server thread.
constexpr auto kEndlessLimit = std::chrono::minutes(10);

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

// The server's socket of the connection that carries `req`: the handler is not given it, so it
// is found among this process's descriptors by its two ports. -1 when not found.
int ConnectionSocket(const httplib::Request& req) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir("/proc/self/fd"), closedir);
  if (!folder) return -1;
  while (dirent* entry = readdir(folder.get())) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
      continue;
    }
    if (PortOf(local) == req.local_port && PortOf(peer) == req.remote_port) {
      return static_cast<int>(fd);
    }
  }
  return -1;
}

// Writes after the peer is gone must fail with EPIPE, not end the simulator.
void IgnoreBrokenPipes() {
  static const bool ignored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// Drops the connection with a reset (RST) at once; the server's later writes and close fail
// harmlessly.
void ResetConnection(const httplib::Request& req) {
  const int fd = ConnectionSocket(req);
  if (fd < 0) return;
  linger abortive{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  sockaddr unspecified{};
  unspecified.sa_family = AF_UNSPEC;
  connect(fd, &unspecified, sizeof unspecified);  // disconnects a TCP socket with a reset
}

}  // namespace

bool ConnectionFaultFromName(const std::string& name, ConnectionFault& fault) {
  static const std::pair<const char*, ConnectionFault> kNames[] = {
      {"resetMidBody", ConnectionFault::kResetMidBody},
      {"shortBody", ConnectionFault::kShortBody},
      {"endlessBody", ConnectionFault::kEndlessBody},
      {"hugeBody", ConnectionFault::kHugeBody},
      {"closeWithoutAnswer", ConnectionFault::kCloseWithoutAnswer},
  };
  for (const auto& entry : kNames) {
    if (name == entry.first) {
      fault = entry.second;
      return true;
    }
  }
  return false;
}

void ServeConnectionFault(ConnectionFault fault, const httplib::Request& req,
                          httplib::Response& res, const std::string& body, size_t hugeBytes,
                          const std::atomic<bool>& stopping) {
  IgnoreBrokenPipes();
  res.status = 200;
  const size_t half = body.size() / 2;
  switch (fault) {
    case ConnectionFault::kNone:
      res.set_content(body, kContentType);
      return;
    case ConnectionFault::kCloseWithoutAnswer: {
      const int fd = ConnectionSocket(req);
      if (fd >= 0) shutdown(fd, SHUT_RDWR);
      return;
    }
    case ConnectionFault::kResetMidBody:
    case ConnectionFault::kShortBody:
      res.set_content_provider(
          body.size(), kContentType,
          [body, half, fault, &req](size_t, size_t, httplib::DataSink& sink) {
            sink.write(body.data(), half);
            if (fault == ConnectionFault::kResetMidBody) ResetConnection(req);
            return false;  // the server closes the connection with the body unfinished
          });
      return;
    case ConnectionFault::kEndlessBody: {
      const auto giveUp = std::chrono::steady_clock::now() + kEndlessLimit;
      res.set_chunked_content_provider(
          kContentType, [&stopping, giveUp](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (stopping || std::chrono::steady_clock::now() > giveUp) return false;
            return sink.write(" ", 1);
          });
      return;
    }
    case ConnectionFault::kHugeBody: {
      auto filler = std::make_shared<std::string>(kChunkBytes, ' ');
      res.set_content_provider(hugeBytes, kContentType,
                               [filler, &stopping](size_t, size_t length, httplib::DataSink& sink) {
                                 if (stopping) return false;
                                 return sink.write(filler->data(),
                                                   std::min(length, filler->size()));
                               });
      return;
    }
  }
}

}  // namespace sandbox
