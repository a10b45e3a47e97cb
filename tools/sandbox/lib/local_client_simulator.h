// A loopback stand-in for the local middle-platform client: plain HTTP, answers a POST at any path
// with invoice JSON (see invoice_data.h), records every request.
//
//   sandbox::LocalClientSimulator client({/*seed*/ 7});
//   client.FailPath("/api/invoice/redletter", 500);
//   client.Start(error);   // then LOCAL_CLIENT_URL = client.BaseUrl()
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/lib/connection_fault.h"
#include "sandbox/lib/invoice_data.h"

namespace sandbox {

struct LocalClientOptions {
  uint32_t seed = 1;
  InvoiceAnswerShape shape;
  // When set, every generated answer is this many bytes at least: its invoices repeated, streamed
  // without being held whole (answers far larger than memory allows to record; the record keeps
  // the first invoices only). For measuring how large an answer the agent can upload.
  uint64_t answerBytes = 0;
  std::string host = "127.0.0.1";
  int port = 0;  // 0: an ephemeral port
};

struct LocalRequest {
  int sequence = 0;  // 1, 2, ... in the order answered
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int status = 200;
  std::string answer;                              // the body sent back
  int invoiceCount = 0;                            // invoices in a generated answer
  ConnectionFault fault = ConnectionFault::kNone;  // served in place of `answer`
};

class LocalClientSimulator {
 public:
  explicit LocalClientSimulator(LocalClientOptions options = LocalClientOptions());
  ~LocalClientSimulator();
  LocalClientSimulator(const LocalClientSimulator&) = delete;
  LocalClientSimulator& operator=(const LocalClientSimulator&) = delete;

  bool Start(std::string& error);
  void Stop();
  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>"

  // Every POST to `path` gets `status` with {"code":"<status>","message":"中台处理失败"} from now
  // on.
  void FailPath(const std::string& path, int status);
  // Every POST to `path` gets `status` with exactly `body` (for example a text that is not JSON).
  void SetAnswer(const std::string& path, int status, std::string body);
  // Every POST to `path` meets `fault` (see connection_fault.h) in place of an answer; a huge body
  // has `hugeBytes` bytes.
  void SetFault(const std::string& path, ConnectionFault fault,
                size_t hugeBytes = kDefaultHugeBodyBytes);

  // Called on a server thread after each answer (one call at a time).
  void SetObserver(std::function<void(const LocalRequest&)> observer);
  std::vector<LocalRequest> Requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sandbox
