// A TCP listener on 127.0.0.1 for tests that speaks no HTTP: to every connection it writes a fixed
// text (an SSH banner, say, or nothing at all) and closes it, as a program that took the local
// client's port would. Linux only: elsewhere Start() is false.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <utility>

class BannerServer {
 public:
  explicit BannerServer(std::string banner) : banner_(std::move(banner)) {}
  ~BannerServer();
  BannerServer(const BannerServer&) = delete;
  BannerServer& operator=(const BannerServer&) = delete;

  // Listens on a free port of 127.0.0.1; false when none could be bound.
  bool Start();
  void Stop();

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_.load(); }

 private:
  void AcceptLoop();

  std::string banner_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
};
