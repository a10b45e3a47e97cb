#include "diag/aprintf.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kMaxLogFileBytes = 5 * 1024 * 1024;
constexpr size_t kKeptLogFiles = 5;

struct DiagnosticState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  std::function<void(const std::string&)> observer;
};

DiagnosticState& State() {
  static DiagnosticState* state = new DiagnosticState();  // lives until the process ends
  return *state;
}

std::shared_ptr<spdlog::logger> MakeStderrLogger() {
  auto logger = std::make_shared<spdlog::logger>("quillmark",
                                                 std::make_shared<spdlog::sinks::stderr_sink_mt>());
  logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
  return logger;
}

// Each thread collects its own partial line, so lines of two threads never mix.
thread_local std::string pending_line;

void EmitLine(const std::string& line) {
  DiagnosticState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.logger) state.logger = MakeStderrLogger();
  state.logger->info("{}", line);
  state.logger->flush();
  if (state.observer) state.observer(line);
}

}  // namespace

void aprintf1(const char* format, ...) {
  if (format == nullptr) return;
  if (format[0] == '\n' && format[1] == '\0') {
    std::string line;
    line.swap(pending_line);
    EmitLine(line);
    return;
  }
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    pending_line.append(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
}

void OpenDiagnosticLog(const std::string& directory) {
  std::shared_ptr<spdlog::logger> logger;
  try {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        directory + "log/quillmark.log", kMaxLogFileBytes, kKeptLogFiles);
    logger = std::make_shared<spdlog::logger>("quillmark", sink);
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
  } catch (const spdlog::spdlog_ex& e) {
    std::fprintf(stderr, "quillmark: cannot open the log file: %s\n", e.what());
    return;
  }
  DiagnosticState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.logger = logger;
}

void DiscardDiagnosticLines() {
  auto logger = std::make_shared<spdlog::logger>("quillmark",
                                                 std::make_shared<spdlog::sinks::null_sink_mt>());
  DiagnosticState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.logger = logger;
}

void SetDiagnosticLineObserver(std::function<void(const std::string&)> observer) {
  DiagnosticState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.observer = std::move(observer);
}
