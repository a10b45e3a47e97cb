// The diagnostic log file, log/quillmark.log: size-rotated (quillmark.1.log, ... the oldest
// last) and opened as the agent's own file, never through a link. Whatever else stands at its
// name (a link, a folder, a pipe) is set aside and a new log begun. When the file cannot be
// written any more (a full disk), the lines go to standard error from then on.
#pragma once

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "lang/message.h"
#include "platform/file_write.h"

class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens `path` for appending; null with `error` when it cannot be (`setAside` names where a
  // file that stood in the way went, when one did).
  static std::shared_ptr<LogFileSink> Open(const std::string& path, size_t maxBytes,
                                           size_t keptFiles, Message& error, std::string& setAside);

  // The first problem the log file had after it was opened (a write or a rotation refused), or
  // empty.
  Message Problem();

  LogFileSink(const std::string& path, size_t maxBytes, size_t keptFiles);

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override;

 private:
  // Opens the log file; whatever else stands at its name is set aside first (`aside` says where).
  OwnFileStatus OpenSettingAside(std::string& aside, Message& error);
  std::string RotatedName(size_t index) const;
  // Moves every file one place up, the oldest out, and begins a new file; false when the new file
  // cannot be opened.
  bool Rotate();
  void NoteProblem(const Message& problem);
  void SwitchToStandardError();

  const std::string path_;
  const size_t maxBytes_;
  const size_t keptFiles_;
  AppendFile file_;
  uint64_t size_ = 0;
  bool toStandardError_ = false;
  Message problem_;
};

// The time of now as file names carry it: "20261216T093000Z" (UTC).
std::string UtcFileStamp();
