// The upload pipeline: a task's answer built into the CLD_QSSC packet and sent to a loopback
// HTTPS server through CloudCollectClient::Send, as the agent uploads it.
//
// Each measurement runs in a child process (this program started again) so that its peak
// resident set size (VmHWM) is its own. Per size the child generates a deterministic invoice-like
// answer (Chinese text, blanks, members out of order, amounts; or a non-JSON text), then times the
// Send, made after one fetch decision as in the agent. Another child times zlib's one-shot
// `compress` alone of the same inner text. Reported:
//   time ratio   = Send / compress                                    (goal <= 2)
//   memory ratio = (peak of the child - peak of a child sending 1 KiB) / answer size  (goal <= 3)
// A further child uploads one 64 KiB answer again and again, as a refused upload is retried for
// hours, and reports the live heap after a warm-up and after twice as many uploads more: what an
// upload leaves behind (goal: nothing, at most 1 byte per upload). The warm-up is long because the
// TLS and transfer libraries fill bounded caches of their own (about 90 KiB) over the first
// thousand or so uploads.
// Times are the best of a few runs, zlib and upload in turns within this one run, so a loaded
// machine shifts both sides alike. The tree path (the answer parsed into a jsoncpp tree first, as
// uploads were built before) is measured for the smaller sizes, for information. Google Benchmark
// times one small exchange (CLD_QSPD) with the same server, for the fixed costs.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/peak_memory.h"
#include "cloud/answer_json.h"
#include "cloud/cloud_client.h"
#include "cloud/records.h"
#include "net/curl_model.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testsupport/deploy_settings_fixture.h"
#include "testsupport/loopback_server.h"

namespace {

constexpr size_t kMiB = 1u << 20;
constexpr size_t kBaselineSize = 1024;
constexpr int kTimedRuns = 4;
constexpr double kTimeGoal = 2.0;
constexpr double kMemoryGoal = 3.0;
constexpr int kRepeatWarmUp = 2000;
constexpr int kRepeatedUploads = 4000;
constexpr double kKeptBytesGoal = 1.0;

// The answer the cloud gives to every request: accepted, no further tasks.
constexpr char kAccepted[] =
    R"({"code":"0","message":"ok","zipCode":"0","encryptCode":"0","content":""})";

// A small deterministic generator, so every run uploads the same bytes.
struct Random {
  uint32_t state = 2463534242u;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

const char* const kCompanies[] = {"杭州西湖数码科技有限公司", "上海浦东新材料股份有限公司",
                                  "深圳南山智能设备有限公司", "北京海淀软件服务有限公司",
                                  "广州天河商贸有限公司"};
const char* const kGoods[] = {"*办公用品*打印纸", "*信息技术服务*软件维护费", "*电子元件*电容器",
                              "*餐饮服务*餐费", "*运输服务*国内货物运输"};

std::string Amount(Random& random) {
  return std::to_string(random.Below(100000)) + "." + std::to_string(10 + random.Below(90));
}

// One invoice as a local client prints it: indented, members in no particular order.
void AppendInvoice(std::string& text, Random& random, uint32_t number) {
  const std::string buyer = kCompanies[random.Below(5)];
  text += "    {\n      \"xfmc\": \"";
  text += kCompanies[random.Below(5)];
  text += "\",\n      \"fphm\": \"" + std::to_string(10000000 + number) +
          "\",\n      \"kprq\": \"2026-0" + std::to_string(1 + random.Below(9)) + "-1" +
          std::to_string(random.Below(10)) + " 10:2" + std::to_string(random.Below(10)) +
          ":00\",\n      \"je\": " + Amount(random) + ",\n      \"gfmc\": \"" + buyer +
          "\",\n      \"se\": " + Amount(random) + ",\n      \"zfbz\": false,\n      \"mx\": [\n";
  const uint32_t lines = 1 + random.Below(3);
  for (uint32_t i = 0; i < lines; ++i) {
    text += "        { \"spmc\": \"";
    text += kGoods[random.Below(5)];
    text += "\", \"sl\": " + std::to_string(1 + random.Below(50)) + ", \"dj\": " + Amount(random) +
            ", \"slv\": 0.13, \"je\": " + Amount(random) + " }";
    text += i + 1 < lines ? ",\n" : "\n";
  }
  text += "      ],\n      \"bz\": \"备注\\t第" + std::to_string(number) + "张\"\n    }";
}

// An answer of about `size` bytes (never more), generated without any reallocation.
std::string InvoiceAnswer(size_t size) {
  std::string text;
  text.reserve(size + 4096);
  Random random;
  text += "{\n  \"zt\": \"0\",\n  \"msg\": \"查询成功\",\n  \"data\": [\n";
  const std::string tail = "\n  ],\n  \"count\": 0\n}\n";
  for (uint32_t n = 0;; ++n) {
    std::string invoice;
    AppendInvoice(invoice, random, n);
    if (text.size() + invoice.size() + tail.size() + 2 > size && n > 0) break;
    if (n > 0) text += ",\n";
    text += invoice;
  }
  text += tail;  // in place: a copy would raise the child's peak before the upload starts
  return text;
}

// The same kind of content as a report text that is not JSON.
std::string TextAnswer(size_t size) {
  std::string text;
  text.reserve(size + 4096);
  Random random;
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fpxx>\n";
  for (uint32_t n = 0; text.size() + 600 < size; ++n) {
    text += "  <fp fphm=\"" + std::to_string(10000000 + n) + "\" je=\"" + Amount(random) +
            "\">\n    <xfmc>" + kCompanies[random.Below(5)] + "</xfmc>\n    <spmc>" +
            kGoods[random.Below(5)] + "</spmc>\n    <bz>路径 C:\\发票\\" + std::to_string(n) +
            "</bz>\n  </fp>\n";
  }
  text += "</fpxx>\n";
  return text;
}

std::string Answer(const std::string& kind, size_t size) {
  return kind == "text" ? TextAnswer(size) : InvoiceAnswer(size);
}

s_CloudQssc_Req UploadRequest() {
  s_CloudQssc_Req request;
  request.taxNo = "91330106MA2H3K7Q5X";
  request.machineNo = 0;
  request.ruleId = "R-0001";
  request.attach = "{\"batch\":1}";
  request.macAddr = "00-1A-2B-3C-4D-5E";
  return request;
}

// The inner text of the upload: CompactJsonText of {attach, macAddr, machineNo, response,
// ruleId, taxNo}, as the binding writes it.
std::string InnerText(const s_CloudQssc_Req& request, const std::string& answer) {
  std::string text = "{\"attach\":\"{\\\"batch\\\":1}\",\"macAddr\":\"" + request.macAddr +
                     "\",\"machineNo\":0,\"response\":";
  text.reserve(answer.size() + 256);
  AppendAnswerJson(answer, text);
  text += ",\"ruleId\":\"" + request.ruleId + "\",\"taxNo\":\"" + request.taxNo + "\"}\n";
  return text;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fetch decision that precedes every upload in the agent: it leaves the process as warm as
// the agent's is when it uploads (TLS set up once, the agent's digest known).
bool FetchDecision() {
  s_CloudQspd_Req request;
  request.taxNo = "91330106MA2H3K7Q5X";
  request.areaCode = "33010600";
  request.macAddr = "00-1A-2B-3C-4D-5E";
  s_CloudQspd_Rsp response;
  std::string error;
  return CloudCollectClient::Instance().Send(&request, &response, error) == 0;
}

// Child: "<ok> <seconds> <peak KiB>" on standard output.
int Child(const std::string& mode, const std::string& kind, size_t size,
          const std::string& folder) {
  SetModuleDirectoryForTesting(folder);
  GlobalTransportInit();
  if (mode != "zlib" && !FetchDecision()) {
    std::fprintf(stderr, "fetch decision failed\n");
    return 1;
  }
  const std::string answer = Answer(kind, size);
  s_CloudQssc_Req request = UploadRequest();
  bool ok = false;
  double seconds = 0;
  if (mode == "repeat") {
    // "<ok> <live heap after the warm-up> <live heap at the end>".
    size_t warm = 0;
    ok = true;
    for (int i = 0; ok && i < kRepeatWarmUp + kRepeatedUploads; ++i) {
      if (i == kRepeatWarmUp) warm = LiveHeapBytes();
      request.responseText = &answer;
      s_CloudQssc_Rsp response;
      std::string error;
      ok = CloudCollectClient::Instance().Send(&request, &response, error) == 0;
    }
    std::printf("%d %zu %zu\n", ok ? 1 : 0, warm, LiveHeapBytes());
    return ok ? 0 : 1;
  }
  if (mode == "zlib") {
    std::string inner = InnerText(request, answer);
    std::vector<Bytef> out(compressBound(static_cast<uLong>(inner.size())));
    const auto start = std::chrono::steady_clock::now();
    uLongf length = static_cast<uLongf>(out.size());
    ok = compress(out.data(), &length, reinterpret_cast<const Bytef*>(inner.data()),
                  static_cast<uLong>(inner.size())) == Z_OK;
    seconds = Seconds(start);
  } else {
    const auto start = std::chrono::steady_clock::now();
    if (mode == "tree") {
      request.response = AnswerToJson(answer);  // what the upload did before it read the text
    } else {
      request.responseText = &answer;
    }
    s_CloudQssc_Rsp response;
    std::string error;
    ok = CloudCollectClient::Instance().Send(&request, &response, error) == 0 &&
         response.code == "0";
    seconds = Seconds(start);
    if (!ok) std::fprintf(stderr, "upload failed: %s\n", error.c_str());
  }
  std::printf("%d %.6f %ld\n", ok ? 1 : 0, seconds, PeakResidentKiB());
  return ok ? 0 : 1;
}

struct Figures {
  bool ok = false;
  double seconds = 0;
  long peakKiB = 0;
};

Figures RunChild(const std::string& self, const std::string& mode, const std::string& kind,
                 size_t size, const std::string& folder) {
  const std::string output = folder + "child.txt";
  const std::string command = "'" + self + "' --child " + mode + " " + kind + " " +
                              std::to_string(size) + " '" + folder + "' > '" + output + "'";
  if (std::system(command.c_str()) != 0) return Figures();
  std::ifstream in(output);
  int ok = 0;
  Figures figures;
  in >> ok >> figures.seconds >> figures.peakKiB;
  figures.ok = ok == 1;
  return figures;
}

// The least time and the least peak of the runs so far (noise only adds to either); a failed
// run fails the whole.
Figures Best(const Figures& best, const Figures& figures, int run) {
  if (!figures.ok || (run > 0 && !best.ok)) return Figures();
  if (run == 0) return figures;
  Figures result = best;
  result.seconds = std::min(best.seconds, figures.seconds);
  result.peakKiB = std::min(best.peakKiB, figures.peakKiB);
  return result;
}

void BM_SmallExchange(benchmark::State& state) {
  for (auto _ : state) {
    if (!FetchDecision()) {
      state.SkipWithError("fetch decision failed");
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--child") {
    return Child(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10), argv[5]);
  }
  benchmark::Initialize(&argc, argv);
  GlobalTransportInit();

  TestCa ca;
  const TestIdentity identity = ca.IssueServer({"127.0.0.1"});
  LoopbackServer server(identity);
  server.server().set_payload_max_length(std::string().max_size());
  server.server().Post(".*", [](const httplib::Request& request, httplib::Response& response) {
    if (request.body.empty()) {
      response.status = 400;
      return;
    }
    response.set_content(kAccepted, "application/json");
  });
  if (!server.Start()) {
    std::fprintf(stderr, "no loopback port\n");
    return 1;
  }
  TestDeploySettings settings;
  const std::string folder = settings.directory();
  const std::string caFile = folder + "ca.pem";
  ca.identity().WriteCertificatePem(caFile);
  settings.Write({{"URL_D", server.Url()}, {"CA_BUNDLE", caFile}});
  // The executable whose MD5 every CLD_QSPD and CLD_QSSC request carries: one of real size.
  std::filesystem::copy_file("/proc/self/exe", folder + kAgentExecutableName,
                             std::filesystem::copy_options::overwrite_existing);

  benchmark::RegisterBenchmark("exchange/CLD_QSPD_small", BM_SmallExchange)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  int failures = 0;
  const Figures baseline = RunChild(argv[0], "send", "json", kBaselineSize, folder);
  if (!baseline.ok) {
    std::printf("the baseline child failed\n");
    return 1;
  }
  std::printf("peak RSS of a child uploading 1 KiB: %ld KiB\n", baseline.peakKiB);
  struct Case {
    const char* kind;
    size_t size;
    bool withTree;
  };
  for (const Case& c : {Case{"json", 1 * kMiB, true}, Case{"json", 16 * kMiB, true},
                        Case{"json", 64 * kMiB, false}, Case{"text", 16 * kMiB, false}}) {
    const std::string label = std::to_string(c.size / kMiB) + " MiB " +
                              (std::string(c.kind) == "json" ? "invoice JSON" : "non-JSON text");
    // Taken in turns, so a change in the machine's load between runs hits both sides alike.
    Figures zlib;
    Figures send;
    for (int run = 0; run < kTimedRuns; ++run) {
      zlib = Best(zlib, RunChild(argv[0], "zlib", c.kind, c.size, folder), run);
      send = Best(send, RunChild(argv[0], "send", c.kind, c.size, folder), run);
    }
    if (!zlib.ok || !send.ok) {
      std::printf("upload %s: a child failed\n", label.c_str());
      ++failures;
      continue;
    }
    const double timeRatio = send.seconds / zlib.seconds;
    const double memoryRatio =
        static_cast<double>(send.peakKiB - baseline.peakKiB) * 1024.0 / static_cast<double>(c.size);
    const bool met = timeRatio <= kTimeGoal && memoryRatio <= kMemoryGoal;
    std::printf(
        "upload %s: send %.0f ms, zlib compress %.0f ms, time ratio %.2f (goal <= %.0f); "
        "peak +%ld KiB, memory ratio %.2f (goal <= %.0f): %s\n",
        label.c_str(), send.seconds * 1e3, zlib.seconds * 1e3, timeRatio, kTimeGoal,
        send.peakKiB - baseline.peakKiB, memoryRatio, kMemoryGoal, met ? "met" : "MISSED");
    failures += met ? 0 : 1;
    if (c.withTree) {
      const Figures tree = RunChild(argv[0], "tree", c.kind, c.size, folder);
      if (tree.ok) {
        std::printf(
            "  for information, through a jsoncpp tree: %.0f ms, time ratio %.2f, memory ratio "
            "%.2f\n",
            tree.seconds * 1e3, tree.seconds / zlib.seconds,
            static_cast<double>(tree.peakKiB - baseline.peakKiB) * 1024.0 /
                static_cast<double>(c.size));
      }
    }
  }
  {
    const std::string output = folder + "repeat.txt";
    const std::string command = "'" + std::string(argv[0]) + "' --child repeat json 65536 '" +
                                folder + "' > '" + output + "'";
    std::ifstream in((std::system(command.c_str()) == 0 ? output : std::string()));
    int ok = 0;
    size_t warm = 0;
    size_t end = 0;
    in >> ok >> warm >> end;
    const double kept =
        ok == 1 ? (static_cast<double>(end) - static_cast<double>(warm)) / kRepeatedUploads : 0;
    const bool pass = ok == 1 && kept <= kKeptBytesGoal;
    std::printf(
        "repeated upload of 64 KiB: %d uploads after %d, live heap %+lld bytes, %.2f bytes "
        "per upload (goal <= %.0f): %s\n",
        kRepeatedUploads, kRepeatWarmUp, static_cast<long long>(end) - static_cast<long long>(warm),
        kept, kKeptBytesGoal, pass ? "ok" : "FAILED");
    if (!pass) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
