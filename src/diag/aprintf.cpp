#include "diag/aprintf.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "codec/text.h"
#include "diag/log_file.h"
#include "lang/language.h"
#include "platform/console.h"
#include "platform/own_file.h"
#include "platform/paths.h"

namespace {

constexpr size_t kMaxLogFileBytes = 5 * 1024 * 1024;
constexpr size_t kKeptLogFiles = 5;

struct DiagnosticState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  std::function<void(const std::string&)> observer;
  std::shared_ptr<LogFileSink> file;
  Message openProblem;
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

bool OpenDiagnosticLog(const std::string& directory, std::string* setAside) {
  // The folder is made when missing (the package makes it; a folder of the agent's own does not
  // have one yet).
  CreateOwnFolder(directory + "log");
  const std::string path = directory + "log" + kPathSeparator + "quillmark.log";
  Message error;
  std::string aside;
  std::shared_ptr<LogFileSink> sink =
      LogFileSink::Open(path, kMaxLogFileBytes, kKeptLogFiles, error, aside);
  if (setAside != nullptr) *setAside = aside;
  DiagnosticState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!sink) {
    state.openProblem = Message(TextId::kLogCannotBeOpened, OwnFileShownPath(path), error);
    const Message line(TextId::kCommandLine,
                       Message(TextId::kLogGoesToStandardError, state.openProblem));
    std::fprintf(stderr, "%s\n", ConsoleText(line.ForPeople(PeoplesLanguage())).c_str());
    return false;
  }
  auto logger = std::make_shared<spdlog::logger>("quillmark", sink);
  logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
  state.logger = logger;
  state.file = sink;
  state.openProblem = Message();
  return true;
}

Message DiagnosticLogProblem() {
  DiagnosticState& state = State();
  std::shared_ptr<LogFileSink> file;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.openProblem.empty()) return state.openProblem;
    file = state.file;
  }
  return file ? file->Problem() : Message();
}

void DiscardDiagnosticLines() {
  auto logger = std::make_shared<spdlog::logger>("quillmark",
                                                 std::make_shared<spdlog::sinks::null_sink_mt>());
  DiagnosticState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.logger = logger;
  state.file.reset();
}

void SetDiagnosticLineObserver(std::function<void(const std::string&)> observer) {
  DiagnosticState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.observer = std::move(observer);
}
