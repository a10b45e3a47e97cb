#include "collect/collect_worker.h"

#include "app/process_utils.h"
#include "cloud/cloud_client.h"
#include "codec/text.h"
#include "diag/aprintf.h"
#include "platform/sleep.h"

namespace {

constexpr int64_t kRetryPauseMs = 2000;

}  // namespace

CollectWorker& CollectWorker::Instance() {
  static CollectWorker* worker = new CollectWorker();  // lives until the process ends
  return *worker;
}

bool CollectWorker::QueryCollectConfig(std::string& errorText) {
  s_CloudQscx_Req request;
  request.taxNo = taxNo;
  request.machineNo = machineNo;
  request.areaCode = areaCode;
  request.kpAuth = kpAuth;
  s_CloudQscx_Rsp response;

  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (attempt > 1) SleepMilliseconds(kRetryPauseMs);
    if (CloudCollectClient::Instance().Send(&request, &response, errorText) == 0 &&
        response.code == "0") {
      ApplyCollectConfig(response);
      return true;
    }
  }
  aprintf1("qscx failed,%s", response.code.c_str());
  aprintf1("\n");
  return false;
}

void CollectWorker::ApplyCollectConfig(const s_CloudQscx_Rsp& response) {
  timeInterval = response.timeInterval;
  authData = response.authData;
  memory = response.memory;
  taxCount = response.taxCount;
  // Entries accumulate over the run's taxpayers, duplicates included.
  SplitText(response.processList, ",", processList, false);
}

void CollectWorker::AddSummaryLine(const std::string& line) {
  runSummary += line;
  recorder->SummaryLine(line);
}

bool CollectWorker::BlockingProcessRunning(std::string* found) {
  for (const std::string& name : processList) {
    std::string tested = name;
    bool running = IsProcessRunning(tested);
    if (!running) {
      tested = Utf8ToAnsi(name);
      running = IsProcessRunning(tested);
    }
    if (running) {
      if (found != nullptr) *found = tested;
      return true;
    }
  }
  return false;
}
