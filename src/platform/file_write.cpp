#include "platform/file_write.h"

OwnFileStatus AppendLineToFile(const std::string& path, const std::string& line, Message& error) {
  AppendFile file;
  const OwnFileStatus status = file.Open(path, error);
  if (status != OwnFileStatus::kOk) return status;
  const std::string text = file.EndsWithLineFeed() ? line : "\n" + line;
  if (!file.Write(text.data(), text.size(), error) || !file.Flush(error)) {
    return OwnFileStatus::kFailed;
  }
  return OwnFileStatus::kOk;
}
