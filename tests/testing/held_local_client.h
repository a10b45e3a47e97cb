// A local client that takes the agent's request and answers only when the test lets it: the run
// stays in the middle of a task for as long as the test needs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "testsupport/loopback_server.h"

class HeldLocalClient {
 public:
  HeldLocalClient();
  ~HeldLocalClient();  // lets a held request go before the server stops
  HeldLocalClient(const HeldLocalClient&) = delete;
  HeldLocalClient& operator=(const HeldLocalClient&) = delete;

  bool Start() { return server_.Start(); }
  std::string Url() const { return server_.Url(); }
  // True once a request came within `timeout`.
  bool WaitForRequest(std::chrono::seconds timeout = std::chrono::seconds(30));
  // Answers the held request (and every later one at once).
  void Release();

 private:
  LoopbackServer server_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool released_ = false;
};
