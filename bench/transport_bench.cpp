// The transport against the curl command-line tool: post 1 KiB, receive 64 MiB from a loopback
// server, in the same run and from the same server.
//
// Wall time: mean real time per request of TCUrlModel::Post (a fresh model each time, as the agent
// does) and of one `curl` process run through std::system (its process start included, its body
// written to /dev/null), compared at the end (target: transport within 1.5x of the tool), once
// for a body with Content-Length and once for a chunked body (no length announced).
// Peak memory: this program is started again as a child that does nothing but one receive and
// reports the peak resident set size (VmHWM of /proc/self/status, Linux) after it, next to the same
// figure for a child that receives one byte; target: peak below twice the body size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/support/peak_memory.h"
#include "net/curl_model.h"
#include "testsupport/loopback_server.h"

namespace {

constexpr size_t kBodySize = 64u << 20;
constexpr size_t kRequestSize = 1024;
// Long enough for several requests each, so one slow request on a busy machine does not decide.
constexpr double kMinSeconds = 2.0;

const std::string& RequestBody() {
  static const std::string body = [] {
    std::string text = "{\"data\":\"";
    text.append(kRequestSize - text.size() - 3, 'x');
    return text + "\"}\n";
  }();
  return body;
}

const std::string& ResponseBody() {
  static const std::string body = [] {
    std::string bytes(kBodySize, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 24);
    }
    return bytes;
  }();
  return body;
}

// Child mode: one Post, then "<status> <body bytes> <peak KiB>" on standard output.
int ReceiveOnce(const std::string& url) {
  GlobalTransportInit();
  TCUrlModel model;
  TCUrlOptions options;
  options.url = url;
  model.SetOptions(options);
  const char* body = nullptr;
  int32_t length = 0;
  std::string errorText;
  const int result = model.Post(RequestBody().data(), static_cast<int32_t>(RequestBody().size()),
                                body, length, errorText);
  std::printf("%d %d %ld\n", result, result == 0 ? length : 0, PeakResidentKiB());
  return result == 0 ? 0 : 1;
}

struct ChildFigures {
  bool ok = false;
  long bodyBytes = 0;
  long peakKiB = 0;
};

ChildFigures RunChild(const std::string& self, const std::string& url) {
  const std::string output = "transport_bench_child.txt";
  const std::string command = "'" + self + "' --receive-once '" + url + "' > " + output;
  ChildFigures figures;
  if (std::system(command.c_str()) != 0) return figures;
  std::ifstream in(output);
  int status = -1;
  in >> status >> figures.bodyBytes >> figures.peakKiB;
  std::remove(output.c_str());
  figures.ok = status == 0;
  return figures;
}

void BM_TransportPost(benchmark::State& state, std::string url) {
  for (auto _ : state) {
    TCUrlModel model;
    TCUrlOptions options;
    options.url = url;
    model.SetOptions(options);
    const char* body = nullptr;
    int32_t length = 0;
    std::string errorText;
    if (model.Post(RequestBody().data(), static_cast<int32_t>(RequestBody().size()), body, length,
                   errorText) != 0 ||
        static_cast<size_t>(length) != kBodySize) {
      state.SkipWithError("transport request failed");
      break;
    }
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

void BM_CurlTool(benchmark::State& state, std::string url, std::string requestFile) {
  const std::string command =
      "curl -s -f -o /dev/null -H 'Content-Type:application/json' "
      "-H 'Expect:' --data-binary @" +
      requestFile + " '" + url + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl tool failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

// Console output plus the mean real time of every benchmark, in seconds.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      meanSeconds[run.run_name.function_name] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
    }
  }
  std::map<std::string, double> meanSeconds;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--receive-once") return ReceiveOnce(argv[2]);
  benchmark::Initialize(&argc, argv);
  GlobalTransportInit();

  LoopbackServer server;
  const std::string& body = ResponseBody();
  server.server().Post("/body", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&](size_t offset, size_t length, httplib::DataSink& sink) {
                               sink.write(body.data() + offset, length);
                               return true;
                             });
  });
  server.server().Post("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
          const size_t n = std::min<size_t>(64 * 1024, body.size() - offset);
          sink.write(body.data() + offset, n);
          if (offset + n == body.size()) sink.done();
          return true;
        });
  });
  server.server().Post("/byte", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("x", "text/plain");
  });
  if (!server.Start()) {
    std::fprintf(stderr, "no loopback port\n");
    return 1;
  }
  const std::string requestFile = "transport_bench_request.json";
  {
    std::ofstream out(requestFile, std::ios::binary);
    out << RequestBody();
  }

  benchmark::RegisterBenchmark("transport/post_1KiB_receive_64MiB", BM_TransportPost,
                               server.Url("/body"))
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds)
      ->UseRealTime();
  benchmark::RegisterBenchmark("transport/post_1KiB_receive_64MiB_chunked", BM_TransportPost,
                               server.Url("/chunked"))
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds)
      ->UseRealTime();
  benchmark::RegisterBenchmark("curl_tool/post_1KiB_receive_64MiB", BM_CurlTool,
                               server.Url("/body"), requestFile)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds)
      ->UseRealTime();
  benchmark::RegisterBenchmark("curl_tool/post_1KiB_receive_64MiB_chunked", BM_CurlTool,
                               server.Url("/chunked"), requestFile)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds)
      ->UseRealTime();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::remove(requestFile.c_str());

  int failures = 0;
  const auto& mean = reporter.meanSeconds;
  for (const char* suffix : {"", "_chunked"}) {
    const auto transport = mean.find(std::string("transport/post_1KiB_receive_64MiB") + suffix);
    const auto tool = mean.find(std::string("curl_tool/post_1KiB_receive_64MiB") + suffix);
    if (transport == mean.end() || tool == mean.end()) continue;
    const double ratio = transport->second / tool->second;
    std::printf(
        "wall time per request%s: transport %.1f ms, curl tool %.1f ms, ratio %.2f "
        "(target <= 1.5): %s\n",
        *suffix != '\0' ? " (chunked body)" : "", transport->second * 1e3, tool->second * 1e3,
        ratio, ratio <= 1.5 ? "met" : "MISSED");
    failures += ratio <= 1.5 ? 0 : 1;
  }

  const ChildFigures baseline = RunChild(argv[0], server.Url("/byte"));
  std::printf("peak RSS of a child receiving 1 byte: %ld KiB\n", baseline.peakKiB);
  for (const char* path : {"/body", "/chunked"}) {
    const ChildFigures child = RunChild(argv[0], server.Url(path));
    if (!child.ok || static_cast<size_t>(child.bodyBytes) != kBodySize) {
      std::printf("receive of %s in a child failed\n", path);
      ++failures;
      continue;
    }
    const double ratio = static_cast<double>(child.peakKiB) * 1024.0 / kBodySize;
    std::printf(
        "peak RSS of a child receiving 64 MiB (%s): %ld KiB = %.2f x body, %ld KiB above "
        "the 1-byte child (target < 2 x body): %s\n",
        path + 1, child.peakKiB, ratio, child.peakKiB - baseline.peakKiB,
        ratio < 2.0 ? "met" : "MISSED");
    failures += ratio < 2.0 ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}
