#include "sandbox/lib/local_client_simulator.h"

#include <httplib.h>
#include <json/reader.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "sandbox/lib/cloud_wire.h"
#include "sandbox/lib/server_thread.h"

namespace sandbox {

struct LocalClientSimulator::State {
  LocalClientOptions options;
  ServerThread serving;

  mutable std::mutex mutex;
  std::map<std::string, std::pair<int, std::string>> fixed;          // path -> status, body
  std::map<std::string, std::pair<ConnectionFault, size_t>> faults;  // path -> fault, huge bytes
  std::vector<LocalRequest> requests;
  int sequence = 0;

  std::mutex observerMutex;
  std::function<void(const LocalRequest&)> observer;

  // The generated answer with its invoice list repeated up to options.answerBytes, streamed.
  void ServeRepeatedAnswer(Json::Value answer, httplib::Response& res) {
    Json::Value& invoices = answer["data"]["invoices"];
    std::string list = WireJsonText(invoices);
    while (!list.empty() && list.back() != ']') list.pop_back();
    if (invoices.empty() || list.size() < 2) {
      res.set_content(WireJsonText(answer), "application/json;charset=UTF-8");
      return;
    }
    const std::string marker = "@@invoices@@";
    invoices = marker;
    const std::string text = WireJsonText(answer);
    const size_t at = text.find("\"" + marker + "\"");
    const size_t open = at;
    const size_t close = at + marker.size() + 2;
    auto head =
        std::make_shared<std::string>(text.substr(0, open) + list.substr(0, list.size() - 1));
    auto tail = std::make_shared<std::string>("]" + text.substr(close));
    auto block = std::make_shared<std::string>("," + list.substr(1, list.size() - 2));
    // Whole blocks, so the text stays JSON: the first at least `answerBytes` long.
    const uint64_t fixedBytes = head->size() + tail->size();
    const uint64_t blocks =
        options.answerBytes > fixedBytes
            ? (options.answerBytes - fixedBytes + block->size() - 1) / block->size()
            : 0;
    const uint64_t total = fixedBytes + blocks * block->size();
    const std::atomic<bool>& stopping = serving.stopping();
    res.status = 200;
    res.set_content_provider(
        static_cast<size_t>(total), "application/json;charset=UTF-8",
        [head, tail, block, blocks, &stopping](size_t offset, size_t length,
                                               httplib::DataSink& sink) {
          if (stopping) return false;
          // The byte at `offset` of head + blocks + tail, and what follows it in that part.
          const uint64_t bodyEnd = head->size() + blocks * block->size();
          const std::string* part;
          size_t from;
          if (offset < head->size()) {
            part = head.get();
            from = offset;
          } else if (offset < bodyEnd) {
            part = block.get();
            from = static_cast<size_t>((offset - head->size()) % block->size());
          } else {
            part = tail.get();
            from = static_cast<size_t>(offset - bodyEnd);
          }
          return sink.write(part->data() + from, std::min(length, part->size() - from));
        });
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    LocalRequest record;
    record.path = req.path;
    record.body = req.body;
    for (const auto& header : req.headers) record.headers.emplace_back(header);
    bool scripted = false;
    size_t hugeBytes = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = fixed.find(req.path);
      if (it != fixed.end()) {
        record.status = it->second.first;
        record.answer = it->second.second;
        scripted = true;
      }
      auto broken = faults.find(req.path);
      if (broken != faults.end()) {
        record.fault = broken->second.first;
        hugeBytes = broken->second.second;
      }
    }
    Json::Value generated;
    if (!scripted) {
      Json::Value request;
      Json::Reader reader;
      if (!reader.parse(req.body, request, false)) request = Json::Value();
      generated = MakeInvoiceAnswer(options.seed, req.path, request, options.shape);
      record.invoiceCount = static_cast<int>(generated["data"]["invoices"].size());
      record.answer = WireJsonText(generated);
    }
    if (record.fault != ConnectionFault::kNone) {
      ServeConnectionFault(record.fault, req, res, record.answer, hugeBytes, serving.stopping());
    } else if (!scripted && options.answerBytes > 0) {
      ServeRepeatedAnswer(generated, res);
    } else {
      res.status = record.status;
      if (!record.answer.empty()) res.set_content(record.answer, "application/json;charset=UTF-8");
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      record.sequence = ++sequence;
      requests.push_back(record);
    }
    std::lock_guard<std::mutex> lock(observerMutex);
    if (observer) observer(record);
  }
};

LocalClientSimulator::LocalClientSimulator(LocalClientOptions options) : state_(new State) {
  state_->options = std::move(options);
}

LocalClientSimulator::~LocalClientSimulator() { Stop(); }

bool LocalClientSimulator::Start(std::string& error) {
  State& s = *state_;
  std::unique_ptr<httplib::Server> server(new httplib::Server);
  server->Post(".*",
               [&s](const httplib::Request& req, httplib::Response& res) { s.Handle(req, res); });
  return s.serving.Start(std::move(server), s.options.host, s.options.port, error);
}

void LocalClientSimulator::Stop() { state_->serving.Stop(); }

int LocalClientSimulator::Port() const { return state_->serving.Port(); }

std::string LocalClientSimulator::BaseUrl() const {
  return "http://" + state_->options.host + ":" + std::to_string(state_->serving.Port());
}

void LocalClientSimulator::FailPath(const std::string& path, int status) {
  SetAnswer(path, status,
            "{\"code\":\"" + std::to_string(status) + "\",\"message\":\"中台处理失败\"}");
}

void LocalClientSimulator::SetAnswer(const std::string& path, int status, std::string body) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fixed[path] = {status, std::move(body)};
}

void LocalClientSimulator::SetFault(const std::string& path, ConnectionFault fault,
                                    size_t hugeBytes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->faults[path] = {fault, hugeBytes};
}

void LocalClientSimulator::SetObserver(std::function<void(const LocalRequest&)> observer) {
  std::lock_guard<std::mutex> lock(state_->observerMutex);
  state_->observer = std::move(observer);
}

std::vector<LocalRequest> LocalClientSimulator::Requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

}  // namespace sandbox
