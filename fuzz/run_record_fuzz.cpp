// The run record files that `--status` reads: log/last-run.json, its copy in the agent's state
// folder and the history log/runs.jsonl. They are the agent's own, but a full disk, a crash or a
// hand edit can leave anything in them.
//
// Input: the whole input is last-run.json and, line by line, runs.jsonl; the copy is the input's
// record one revision further on, of this log folder (so that --status tells the run from the
// copy), or the input itself when it does not parse. A record that
// parses must write back to text that parses to the same text; every status report must end with
// one of the documented exit statuses and say something.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/status.h"
#include "fuzz/fuzz_support.h"
#include "record/record_files.h"
#include "record/run_record_json.h"

namespace {

void CheckRoundTrip(const std::string& text) {
  RunRecord record;
  Message error;
  if (!ParseRunRecord(text, record, error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  const std::string written = RunRecordFileText(record);
  RunRecord again;
  FUZZ_CHECK(ParseRunRecord(written, again, error));
  FUZZ_CHECK(RunRecordFileText(again) == written);
  FUZZ_CHECK(ParseRunRecord(RunRecordLine(record), again, error));
  FUZZ_CHECK(RunRecordFileText(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = FuzzFolder() + "log/";
  static const std::string state = FuzzFolder() + "guard/";
  // The diagnostic log may have made the folder already.
  static const bool created = [] {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::create_directories(state, ignored);
    return std::filesystem::is_directory(folder) && std::filesystem::is_directory(state);
  }();
  FUZZ_CHECK(created);

  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(input);

  WriteFuzzFile(folder + "last-run.json", data, size);
  RunRecord record;
  Message error;
  if (ParseRunRecord(input, record, error)) {
    record.recordFolder = RecordFolderName(folder);
    ++record.revision;
    const std::string copy = RunRecordFileText(record);
    WriteFuzzFile(state + "last-run.json", reinterpret_cast<const uint8_t*>(copy.data()),
                  copy.size());
  } else {
    WriteFuzzFile(state + "last-run.json", data, size);
  }
  WriteFuzzFile(folder + "runs.jsonl", data, size);
  const std::vector<StatusOptions> variants = {{false, false, 0, 0},
                                               {true, false, 0, 0},
                                               {false, true, 0, 0},
                                               {false, false, 3, 7200},
                                               {true, false, 3, 7200}};
  for (const StatusOptions& options : variants) {
    for (Language language : {Language::kEnglish, Language::kChinese}) {
      std::string output;
      const int status = RunStatusCommand(options, {folder, state}, 1797422400, language, output);
      FUZZ_CHECK(status == kStatusCompleted || status == kStatusFailed || status == kStatusNoRun);
      FUZZ_CHECK(!output.empty());
    }
  }
  return 0;
}
