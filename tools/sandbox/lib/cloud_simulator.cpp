/*
 * Each POST is decoded, matched with a scripted answer, encoded, sent or broken off, then recorded
 * and shown to the observer, all in State::Handle on a server thread. The public methods are thin
 * wrappers that change or copy the same State under its locks. One mutex covers the script and the
 * record, a second one the observer, and the slow decoding and encoding happen outside both. The
 * options are read without a lock, so they stay fixed after construction.
 */
#include "sandbox/lib/cloud_simulator.h"

#include <httplib.h>

#include <cctype>
#include <deque>
#include <map>
#include <mutex>

#include "sandbox/lib/server_thread.h"

namespace sandbox {
namespace {

using ScriptKey = std::pair<int, std::string>;  // interface, tax number ("" any)

}  // namespace

// Lives on the heap behind state_, which gives the request handler registered in Start a stable
// address to refer to.
struct CloudSimulator::State {
  CloudSimulatorOptions options;
  ServerThread serving;

  mutable std::mutex mutex;  // guards the script and the record
  std::map<ScriptKey, std::deque<CloudAnswer>> queued;
  std::map<ScriptKey, CloudAnswer> defaults;
  std::vector<CloudExchange> exchanges;
  int sequence = 0;

  // Separate from mutex so that an observer may call Exchanges() without a deadlock. It must not
  // call SetObserver, which takes this same lock.
  std::mutex observerMutex;
  std::function<void(const CloudExchange&)> observer;

  // The caller must hold mutex. Both queues are tried before either default, so an answer queued
  // for any tax number wins over a default set for this very one. With an empty taxNo the two keys
  // are equal and the second lookup merely repeats the first.
  CloudAnswer TakeAnswer(CloudInterface which, const std::string& taxNo) {
    int w = static_cast<int>(which);
    for (const ScriptKey& key : {ScriptKey{w, taxNo}, ScriptKey{w, ""}}) {
      auto it = queued.find(key);
      // A drained queue stays in the map, so finding the key does not mean that an answer is left.
      if (it != queued.end() && !it->second.empty()) {
        CloudAnswer answer = std::move(it->second.front());
        it->second.pop_front();
        return answer;
      }
    }
    for (const ScriptKey& key : {ScriptKey{w, taxNo}, ScriptKey{w, ""}}) {
      auto it = defaults.find(key);
      // Defaults are copied, not consumed, and so answer any number of requests.
      if (it != defaults.end()) return it->second;
    }
    switch (which) {
      case CloudInterface::kInfoQuery:
        return CloudAnswer::Success(PermissiveConfig());
      case CloudInterface::kFetchDecision:
      case CloudInterface::kResultUpload:
        return CloudAnswer::Success(Json::Value(Json::arrayValue));
      case CloudInterface::kRunLog:
        break;
    }
    return CloudAnswer::Success();
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    CloudExchange exchange;
    exchange.path = req.path;
    exchange.body = req.body;
    for (const auto& header : req.headers) exchange.headers.emplace_back(header);

    CloudInterface which = CloudInterface::kInfoQuery;
    bool known = false;
    // The path must match exactly; a query of the four known paths leaves known false for
    // everything else.
    for (int i = 0; i < kCloudInterfaceCount && !known; ++i) {
      if (req.path == InterfacePath(static_cast<CloudInterface>(i))) {
        which = static_cast<CloudInterface>(i);
        known = true;
      }
    }
    if (!known) {
      exchange.request.error = "no interface at this path";
      exchange.answer = CloudAnswer::HttpStatus(404, "not found");
      exchange.sent.status = 404;
      exchange.sent.body = "not found";
    } else {
      exchange.interfaceCode = InterfaceCode(which);
      exchange.request = which == CloudInterface::kRunLog
                             ? DecodeRunLogRequest(req.body, options.keys.logKey)
                             : DecodeCollectRequest(req.body, options.keys.collectKey);
      // Read through a const reference: a lookup must not add the member to what was received.
      const Json::Value& inner = exchange.request.inner;
      // A taxNo that is absent or not a string leaves exchange.taxNo empty, so only answers
      // scripted for any tax number can match.
      if (exchange.request.ok && inner.isObject() && inner["taxNo"].isString()) {
        exchange.taxNo = inner["taxNo"].asString();
      }
      if (!exchange.request.ok) {
        exchange.answer = CloudAnswer::Refusal("9999", "报文解析失败");
      } else {
        // Held just for the choice, so two simultaneous requests cannot take the same queued
        // answer.
        std::lock_guard<std::mutex> lock(mutex);
        exchange.answer = TakeAnswer(which, exchange.taxNo);
      }
      std::string error;
      if (which == CloudInterface::kRunLog) {
        exchange.sent = EncodeRunLogAnswer(exchange.answer);
      } else if (!EncodeCollectAnswer(exchange.answer, options.keys.collectKey,
                                      options.compressFrom, exchange.sent, error)) {
        // An encoding failure becomes a plain 500 that carries the reason, and the exchange is
        // still recorded with the scripted answer that caused it.
        exchange.sent = EncodedAnswer();
        exchange.sent.status = 500;
        exchange.sent.body = "answer could not be encoded: " + error;
      }
    }
    if (exchange.answer.fault != ConnectionFault::kNone) {
      ServeConnectionFault(exchange.answer.fault, req, res, exchange.sent.body,
                           kDefaultHugeBodyBytes, serving.stopping());
    } else {
      res.status = exchange.sent.status;
      if (!exchange.sent.body.empty()) {
        res.set_content(exchange.sent.body, "application/json;charset=UTF-8");
      }
    }
    {
      // Numbering and appending share one lock, so the record is sorted by sequence. Numbers
      // follow completion, not arrival: a request that chose its answer first can still get the
      // higher number.
      std::lock_guard<std::mutex> lock(mutex);
      exchange.sequence = ++sequence;
      exchanges.push_back(exchange);
    }
    // Held during the callback, which is what keeps calls one at a time. The record lock is
    // already released, so concurrent exchanges may reach the observer out of sequence order.
    std::lock_guard<std::mutex> lock(observerMutex);
    if (observer) observer(exchange);
  }
};

std::string HeaderValue(const CloudExchange& exchange, const std::string& name) {
  auto lower = [](std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (const auto& header : exchange.headers) {
    if (lower(header.first) == lower(name)) return header.second;
  }
  return std::string();
}

Json::Value PermissiveConfig() {
  Json::Value config(Json::objectValue);
  config["timeInterval"] = "0";
  config["taxCount"] = 100;
  config["memory"] = "0";
  config["authData"] = "1";
  config["processList"] = "";
  return config;
}

CloudSimulator::CloudSimulator(CloudSimulatorOptions options) : state_(new State) {
  state_->options = std::move(options);
}

// Stopping first ensures that no handler still uses State when state_ is released.
CloudSimulator::~CloudSimulator() { Stop(); }

// Two empty paths select plain HTTP, two filled ones HTTPS, and a single one is an error.
bool CloudSimulator::Start(std::string& error) {
  State& s = *state_;
  const CloudSimulatorOptions& o = s.options;
  if (o.certFile.empty() != o.keyFile.empty()) {
    error = "a certificate needs its key and the other way round";
    return false;
  }
  std::unique_ptr<httplib::Server> server;
  if (o.certFile.empty()) {
    server.reset(new httplib::Server);
  } else {
    auto* tls = new httplib::SSLServer(o.certFile.c_str(), o.keyFile.c_str());
    // Ownership passes to the smart pointer before the validity check, so the early return frees
    // the server.
    server.reset(tls);
    if (!tls->is_valid()) {
      error = "cannot load certificate " + o.certFile + " or key " + o.keyFile;
      return false;
    }
  }
  // The pattern takes every POST path, so unknown paths also reach Handle and are recorded with
  // its own 404.
  server->Post(".*",
               [&s](const httplib::Request& req, httplib::Response& res) { s.Handle(req, res); });
  return s.serving.Start(std::move(server), o.host, o.port, error);
}

void CloudSimulator::Stop() { state_->serving.Stop(); }

int CloudSimulator::Port() const { return state_->serving.Port(); }

std::string CloudSimulator::BaseUrl() const {
  const CloudSimulatorOptions& o = state_->options;
  // The port comes from the running server, not from the options, where 0 only asks for an
  // ephemeral one. The address is therefore useful after Start.
  return std::string(o.certFile.empty() ? "http://" : "https://") + o.host + ":" +
         std::to_string(state_->serving.Port());
}

void CloudSimulator::Enqueue(CloudInterface which, const std::string& taxNo, CloudAnswer answer) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->queued[{static_cast<int>(which), taxNo}].push_back(std::move(answer));
}

void CloudSimulator::SetDefault(CloudInterface which, const std::string& taxNo,
                                CloudAnswer answer) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Replaces an earlier default for the same key, whereas Enqueue adds behind the answers already
  // waiting.
  state_->defaults[{static_cast<int>(which), taxNo}] = std::move(answer);
}

void CloudSimulator::SetObserver(std::function<void(const CloudExchange&)> observer) {
  // Waits for a running callback, so the old observer is no longer in use once this returns.
  std::lock_guard<std::mutex> lock(state_->observerMutex);
  state_->observer = std::move(observer);
}

std::vector<CloudExchange> CloudSimulator::Exchanges() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->exchanges;
}

std::vector<CloudExchange> CloudSimulator::Exchanges(CloudInterface which) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<CloudExchange> selected;
  for (const CloudExchange& e : state_->exchanges) {
    // Requests to unknown paths have an empty code and so match no interface.
    if (e.interfaceCode == InterfaceCode(which)) selected.push_back(e);
  }
  return selected;
}

}  // namespace sandbox
