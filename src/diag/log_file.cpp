#include "diag/log_file.h"

#include <spdlog/details/os.h>

#include <cstdio>
#include <ctime>

#include "lang/language.h"
#include "platform/console.h"
#include "platform/own_file.h"

std::string UtcFileStamp() {
  const std::tm utc = spdlog::details::os::gmtime();
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::shared_ptr<LogFileSink> LogFileSink::Open(const std::string& path, size_t maxBytes,
                                               size_t keptFiles, Message& error,
                                               std::string& setAside) {
  auto sink = std::make_shared<LogFileSink>(path, maxBytes, keptFiles);
  if (sink->OpenSettingAside(setAside, error) != OwnFileStatus::kOk) return nullptr;
  sink->size_ = sink->file_.Size();
  return sink;
}

LogFileSink::LogFileSink(const std::string& path, size_t maxBytes, size_t keptFiles)
    : path_(path), maxBytes_(maxBytes), keptFiles_(keptFiles) {}

OwnFileStatus LogFileSink::OpenSettingAside(std::string& aside, Message& error) {
  OwnFileStatus status = file_.Open(path_, error);
  if (status == OwnFileStatus::kNotAFile) {
    if (!SetOwnFileAside(path_, UtcFileStamp(), aside, error)) return status;
    status = file_.Open(path_, error);
  }
  return status;
}

Message LogFileSink::Problem() {
  std::lock_guard<std::mutex> lock(mutex_);
  return problem_;
}

std::string LogFileSink::RotatedName(size_t index) const {
  if (index == 0) return path_;
  // "log/quillmark.log", 3 -> "log/quillmark.3.log", as the log was always rotated.
  const size_t dot = path_.rfind('.');
  const size_t separator = path_.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
    return path_ + "." + std::to_string(index);
  }
  return path_.substr(0, dot) + "." + std::to_string(index) + path_.substr(dot);
}

bool LogFileSink::Rotate() {
  file_.Close();
  // Renames move names, links included, and never follow them; the oldest name goes first.
  for (size_t i = keptFiles_; i > 0; --i) {
    const std::string from = RotatedName(i - 1);
    if (!OwnFileNameTaken(from)) continue;
    const std::string to = RotatedName(i);
    RemoveOwnFile(to);
    Message error;
    if (!MoveOwnFile(from, to, error)) {
      NoteProblem(Message(TextId::kLogCannotBeRotated, OwnFileShownPath(from), error));
    }
  }
  Message error;
  std::string aside;
  if (OpenSettingAside(aside, error) != OwnFileStatus::kOk) {
    NoteProblem(Message(TextId::kLogCannotBeOpened, OwnFileShownPath(path_), error));
    return false;
  }
  size_ = file_.Size();
  return true;
}

void LogFileSink::NoteProblem(const Message& problem) {
  if (problem_.empty()) problem_ = problem;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& message) {
  spdlog::memory_buf_t formatted;
  formatter_->format(message, formatted);
  if (!toStandardError_ && size_ > 0 && size_ + formatted.size() > maxBytes_ && !Rotate()) {
    SwitchToStandardError();
  }
  Message error;
  if (!toStandardError_ && !file_.Write(formatted.data(), formatted.size(), error)) {
    NoteProblem(Message(TextId::kLogCannotBeWritten, OwnFileShownPath(path_), error));
    SwitchToStandardError();
  }
  if (toStandardError_) {
    std::fwrite(formatted.data(), 1, formatted.size(), stderr);
    return;
  }
  size_ += formatted.size();
}

void LogFileSink::SwitchToStandardError() {
  toStandardError_ = true;
  const Message line(TextId::kCommandLine,
                     Message(TextId::kLogGoesToStandardErrorFromHere, problem_));
  std::fprintf(stderr, "%s\n", ConsoleText(line.ForPeople(PeoplesLanguage())).c_str());
}

void LogFileSink::flush_() {
  if (toStandardError_) std::fflush(stderr);
}
