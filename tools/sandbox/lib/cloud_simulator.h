// A loopback stand-in for the collection service and the log service.
//
// It serves the four interface paths over HTTPS (or plain HTTP when no certificate is given) on an
// ephemeral port, decodes every request with the agent's own codec, records it, and answers from a
// script:
//
//   sandbox::CloudSimulator cloud({keys, "server.pem", "server.key"});
//   cloud.Enqueue(CloudInterface::kFetchDecision, "913301...", CloudAnswer::Success(batch));
//   cloud.Enqueue(CloudInterface::kInfoQuery, "", CloudAnswer::Refusal("1", "未开通"));
//   if (!cloud.Start(error)) ...;   // then point URL_D and URL_YKP at cloud.BaseUrl()
//   ... run the agent ...
//   for (const CloudExchange& e : cloud.Exchanges()) ...
//
// Choosing an answer: the first queued answer for (interface, tax number), else the first queued
// for (interface, any tax number), else the default for (interface, tax number), else the default
// for (interface, any), else the built-in default: CLD_INFOQRY a permissive configuration
// (kPermissiveConfig), CLD_QSPD and CLD_QSSC an empty batch, the run log "0000". A request that
// does not decode is refused with code "9999" and consumes nothing.
//
// An answer made with CloudAnswer::Broken is not delivered whole: the connection is reset, cut
// short, or never ends (see connection_fault.h), as a failing network or server does.
#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/lib/cloud_wire.h"

namespace sandbox {

struct CloudSimulatorOptions {
  CloudKeys keys;
  std::string certFile;  // PEM server certificate (chain); empty with keyFile empty: plain HTTP
  std::string keyFile;   // PEM private key
  std::string host = "127.0.0.1";
  int port = 0;  // 0: an ephemeral port
  size_t compressFrom = kDefaultCompressFrom;
};

// One request and the answer it got.
struct CloudExchange {
  int sequence = 0;           // 1, 2, ... in the order the answers were given
  std::string interfaceCode;  // empty for a path that is none of the four
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;        // the raw request body
  DecodedRequest request;  // decoded; request.ok false with request.error when it did not decode
  std::string taxNo;       // "taxNo" of the inner packet, when it has one
  CloudAnswer answer;      // the scripted answer that was chosen
  EncodedAnswer sent;      // what went on the wire
};

// Value of the first header named `name` (case-insensitive), or empty.
std::string HeaderValue(const CloudExchange& exchange, const std::string& name);

// The built-in CLD_INFOQRY content: timeInterval "0", taxCount 100, memory "0", authData "1",
// processList "".
Json::Value PermissiveConfig();

class CloudSimulator {
 public:
  explicit CloudSimulator(CloudSimulatorOptions options);
  ~CloudSimulator();  // stops the server
  CloudSimulator(const CloudSimulator&) = delete;
  CloudSimulator& operator=(const CloudSimulator&) = delete;

  // Binds and starts serving; false with `error` when the port or the certificate fails.
  bool Start(std::string& error);
  // Stops serving and waits for the server thread; safe to call twice.
  void Stop();

  int Port() const;
  // "https://127.0.0.1:<port>" (or http://), without a trailing slash.
  std::string BaseUrl() const;

  // Script. `taxNo` empty: any tax number. Thread-safe; may be changed while serving.
  void Enqueue(CloudInterface which, const std::string& taxNo, CloudAnswer answer);
  void SetDefault(CloudInterface which, const std::string& taxNo, CloudAnswer answer);

  // Called on a server thread after each answer (one call at a time).
  void SetObserver(std::function<void(const CloudExchange&)> observer);

  // Snapshot of what was received, in the order answered.
  std::vector<CloudExchange> Exchanges() const;
  std::vector<CloudExchange> Exchanges(CloudInterface which) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sandbox
