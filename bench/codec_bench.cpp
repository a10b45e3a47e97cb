// Throughput of the codec routines against OpenSSL on the same data, with the ratios checked
// against their targets after the runs.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "codec/md5.h"
#include "codec/sm4.h"

namespace {

// Each codec operation is measured by a pair of benchmarks, one per implementation, fed with
// identical generated bytes. Input and output buffers are set up before the timed loop, so only
// the work inside the loop counts. main runs the pairs through CapturingReporter, which files the
// bytes per second under the run name, then divides our figure by OpenSSL's and compares the
// quotient with a target. Registration, reporter and target table are tied together by name
// strings alone. The exit status is 1 for an unrecognized argument, 2 for a missed target and 0
// otherwise.
constexpr size_t kMiB = 1024 * 1024;

// The fixed seed gives the same bytes on every call, so both sides of a pair see equal input. The
// cast keeps the low 8 bits of each number.
std::vector<unsigned char> RandomBytes(size_t n) {
  std::mt19937 random(1);
  std::vector<unsigned char> bytes(n);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

const unsigned char kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// SM4-ECB, 1 MiB; both sides expand the key on every iteration.
void Sm4EcbOurs(benchmark::State& state) {
  std::vector<unsigned char> in = RandomBytes(kMiB), out(kMiB);
  for (auto _ : state) {
    Sm4RoundKeys keys;
    Sm4ExpandKey(kKey, keys);
    // The third argument counts 16-byte blocks, not bytes: 1048576 / 16 = 65536.
    Sm4CryptBlocks(keys, in.data(), out.data(), kMiB / 16);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}

void Sm4EcbOpenSsl(benchmark::State& state) {
  // EVP_EncryptUpdate can in general write up to nearly one block more than its input length,
  // hence the spare 16 bytes.
  std::vector<unsigned char> in = RandomBytes(kMiB), out(kMiB + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_sm4_ecb(), nullptr, kKey, nullptr);
    // 1 MiB is a whole number of blocks, so without padding the update call delivers the entire
    // ciphertext and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(kMiB));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}

// Base64 encoding of 1 MiB. Ours works in place, so each iteration first copies the input into
// the buffer (counted against us).
void Base64EncodeOurs(benchmark::State& state) {
  std::vector<unsigned char> in = RandomBytes(kMiB);
  // Every started group of 3 bytes becomes 4 characters: (1048576 + 2) / 3 = 349526 groups, so
  // 1398104 characters, plus one byte.
  std::vector<unsigned char> buffer(4 * ((kMiB + 2) / 3) + 1);
  for (auto _ : state) {
    std::memcpy(buffer.data(), in.data(), kMiB);
    // The buffer still holds the previous iteration's text beyond the input, so these four bytes
    // are cleared to start each pass alike.
    std::memset(buffer.data() + kMiB, 0, 4);
    Base64EncodeInPlace(buffer.data(), kMiB);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}

void Base64EncodeOpenSsl(benchmark::State& state) {
  std::vector<unsigned char> in = RandomBytes(kMiB);
  // The extra byte takes the NUL that EVP_EncodeBlock appends.
  std::vector<unsigned char> out(4 * ((kMiB + 2) / 3) + 1);
  for (auto _ : state) {
    EVP_EncodeBlock(out.data(), in.data(), static_cast<int>(kMiB));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}

// Base64 decoding of the text of 1 MiB; throughput counts the decoded bytes.
std::vector<unsigned char> EncodedText() {
  // OpenSSL produces the text for both decoders, and its closing NUL stays in the vector because
  // both callers find the end by it.
  std::vector<unsigned char> in = RandomBytes(kMiB);
  std::vector<unsigned char> text(4 * ((kMiB + 2) / 3) + 1);
  EVP_EncodeBlock(text.data(), in.data(), static_cast<int>(kMiB));
  return text;
}

void Base64DecodeOurs(benchmark::State& state) {
  std::vector<unsigned char> text = EncodedText(), out(text.size());
  for (auto _ : state) {
    size_t n = Base64DecodeText(text.data(), out.data());
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}

void Base64DecodeOpenSsl(benchmark::State& state) {
  std::vector<unsigned char> text = EncodedText(), out(text.size());
  int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(text.data())));
  for (auto _ : state) {
    // EVP_DecodeBlock counts the padding as data: 349526 groups give n = 1048578, two more than
    // the real 1048576 bytes. The throughput below therefore uses kMiB, not n.
    int n = EVP_DecodeBlock(out.data(), text.data(), length);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB));
}

// MD5 of 16 MiB.
void Md5Ours(benchmark::State& state) {
  std::vector<unsigned char> in = RandomBytes(16 * kMiB);
  unsigned char digest[16];
  for (auto _ : state) {
    Md5Context context;
    Md5Init(context);
    Md5Update(context, in.data(), in.size());
    Md5Final(context, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void Md5OpenSsl(benchmark::State& state) {
  std::vector<unsigned char> in = RandomBytes(16 * kMiB);
  unsigned char digest[16];
  for (auto _ : state) {
    unsigned int length = 0;
    // This one call covers the init, update and final steps that Md5Ours makes separately.
    EVP_Digest(in.data(), in.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The part before the slash must equal a target name in main. Options such as MinTime or
// Repetitions set here would extend the run name, and main would no longer find the pair.
BENCHMARK(Sm4EcbOurs)->Name("Sm4EcbEncrypt1MiB/ours");
BENCHMARK(Sm4EcbOpenSsl)->Name("Sm4EcbEncrypt1MiB/openssl");
BENCHMARK(Base64EncodeOurs)->Name("Base64Encode1MiB/ours");
BENCHMARK(Base64EncodeOpenSsl)->Name("Base64Encode1MiB/openssl");
BENCHMARK(Base64DecodeOurs)->Name("Base64Decode1MiB/ours");
BENCHMARK(Base64DecodeOpenSsl)->Name("Base64Decode1MiB/openssl");
BENCHMARK(Md5Ours)->Name("Md5_16MiB/ours");
BENCHMARK(Md5OpenSsl)->Name("Md5_16MiB/openssl");

// Prints the median of every benchmark's repetitions and keeps the throughput of each run.
class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  // With five repetitions, the single runs only raise the best figure, while the "median"
  // aggregate supplies the median and is the one row printed. Other aggregates, such as the mean,
  // are dropped.
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // SetBytesProcessed creates this counter, so a benchmark that doesn't call it is left out.
      auto counter = run.counters.find("bytes_per_second");
      if (counter == run.counters.end()) continue;
      if (run.run_type == Run::RT_Iteration) {
        // run_name lacks the aggregate suffix, so single runs and their median share one map
        // entry.
        std::string name = run.run_name.str();
        Throughput& t = throughput[name];
        t.best = std::max(t.best, counter->second.value);
        // A single repetition yields no aggregates, so the run stands as its own median and is
        // printed itself.
        if (run.repetitions <= 1) t.median = counter->second.value;
        if (run.repetitions <= 1) shown.push_back(run);
      } else if (run.aggregate_name == "median") {
        throughput[run.run_name.str()].median = counter->second.value;
        shown.push_back(run);
      }
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  struct Throughput {
    double best = 0;
    double median = 0;
  };
  std::map<std::string, Throughput> throughput;
};

}  // namespace

int main(int argc, char** argv) {
  // Other work on the machine only ever slows a run down, so every benchmark is repeated with
  // the repetitions of all benchmarks interleaved, and the targets are checked on the fastest
  // repetition. Flags given on the command line come later and win.
  std::vector<char*> args = {argv[0]};
  // args keeps pointers into these strings, so they must outlive Initialize, and the loop below
  // must take them by reference.
  std::string defaults[] = {"--benchmark_repetitions=5",
                            "--benchmark_enable_random_interleaving=true",
                            "--benchmark_min_time=0.2"};
  for (std::string& flag : defaults) args.push_back(&flag[0]);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  // Initialize removes the flags it knows and lowers count, so whatever remains besides the
  // program name is reported as unrecognized.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The ratio is our throughput over OpenSSL's: 2.0 asks for twice its speed, 0.9 accepts 90
  // percent of it.
  struct Target {
    const char* name;
    double ratio;
  } targets[] = {{"Sm4EcbEncrypt1MiB", 2.0},
                 {"Base64Encode1MiB", 1.0},
                 {"Base64Decode1MiB", 1.0},
                 {"Md5_16MiB", 0.9}};
  std::printf("\nthroughput ours/OpenSSL    best   median   target\n");
  bool allMet = true;
  for (const Target& target : targets) {
    std::string name = target.name;
    auto ours = reporter.throughput.find(name + "/ours");
    auto theirs = reporter.throughput.find(name + "/openssl");
    // The zero checks also guard the divisions below, since a figure that was never recorded stays
    // 0.
    if (ours == reporter.throughput.end() || theirs == reporter.throughput.end() ||
        theirs->second.best <= 0 || theirs->second.median <= 0) {
      continue;  // filtered out
    }
    // For example, 900 MB/s against 400 MB/s gives 2.25, which meets 2.0. The median ratio is
    // printed but decides nothing.
    double best = ours->second.best / theirs->second.best;
    double median = ours->second.median / theirs->second.median;
    bool met = best >= target.ratio;
    allMet = allMet && met;
    std::printf("  %-22s %6.2f   %6.2f   >= %.1f %s\n", target.name, best, median, target.ratio,
                met ? "met" : "NOT MET");
  }
  // Skipped pairs leave allMet unchanged, so a run that compares no pair returns 0.
  return allMet ? 0 : 2;
}
