#include "record/record_files.h"

#include "codec/text.h"
#include "diag/log_file.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "record/run_record_json.h"

RecordFile ReadRecordFile(const std::string& path) {
  RecordFile file;
  file.path = path;
  std::string text;
  Message error;
  switch (ReadOwnFile(path, kLastRunFileLimit, text, error)) {
    case OwnFileStatus::kMissing:
      return file;
    case OwnFileStatus::kFailed:
      file.state = RecordFileState::kUnreadable;
      file.problem = error;
      return file;
    case OwnFileStatus::kNotAFile:
    case OwnFileStatus::kTooLarge:
      file.state = RecordFileState::kDamaged;
      file.problem = error;
      return file;
    case OwnFileStatus::kOk:
      break;
  }
  bool newer = false;
  if (ParseRunRecord(text, file.record, error, &newer)) {
    file.state = RecordFileState::kRead;
  } else {
    file.state = newer ? RecordFileState::kNewerFormat : RecordFileState::kDamaged;
    file.problem = error;
    file.record = RunRecord();
  }
  return file;
}

std::string RecordFolderName(const std::string& recordDirectory) {
  return AnsiToUtf8(RealFilePath(recordDirectory));
}

namespace {

// True when `a` tells a later state of the runs than `b`: a later run, or the same run further on.
bool IsNewer(const RunRecord& a, const RunRecord& b) {
  if (a.started != b.started || a.pid != b.pid) return a.started > b.started;
  return a.revision > b.revision;
}

}  // namespace

LatestRecord ReadLatestRecord(const std::string& recordDirectory,
                              const std::string& stateDirectory) {
  LatestRecord latest;
  latest.main = ReadRecordFile(recordDirectory + kLastRunFileName);
  if (!stateDirectory.empty()) latest.copy = ReadRecordFile(stateDirectory + kLastRunFileName);
  const bool mainRead = latest.main.state == RecordFileState::kRead;
  const bool copyOfThisFolder =
      latest.copy.state == RecordFileState::kRead &&
      latest.copy.record.recordFolder == RecordFolderName(recordDirectory);
  if (copyOfThisFolder && (!mainRead || IsNewer(latest.copy.record, latest.main.record))) {
    latest.fromCopy = true;
    latest.known = true;
    latest.record = latest.copy.record;
  } else if (mainRead) {
    latest.known = true;
    latest.record = latest.main.record;
  }
  return latest;
}

bool SetDamagedFileAside(const std::string& path, std::string& movedTo, Message& error) {
  return SetOwnFileAside(path, UtcFileStamp(), movedTo, error);
}
