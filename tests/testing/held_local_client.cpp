#include "tests/testing/held_local_client.h"

HeldLocalClient::HeldLocalClient() {
  server_.server().Post(".*", [this](const httplib::Request&, httplib::Response& response) {
    std::unique_lock<std::mutex> lock(mutex_);
    requested_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    response.set_content("{}", "application/json");
  });
}

HeldLocalClient::~HeldLocalClient() {
  Release();
  server_.Stop();
}

bool HeldLocalClient::WaitForRequest(std::chrono::seconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return requested_; });
}

void HeldLocalClient::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  released_ = true;
  changed_.notify_all();
}
