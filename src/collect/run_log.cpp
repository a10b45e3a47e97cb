// Upload of the run summary to the log service.
#include "cloud/cloud_client.h"
#include "codec/text.h"
#include "collect/collect_worker.h"
#include "diag/aprintf.h"
#include "platform/sleep.h"

namespace {

constexpr char kRunLogTopic[] = "Zelyszt";
constexpr char kRunLogSuccessCode[] = "0000";
constexpr int64_t kRetryPauseMs = 2000;

}  // namespace

bool CollectWorker::UploadRunLog(std::string& errorText) {
  s_ZelCloudElkLog_Req request;
  request.topic = kRunLogTopic;
  request.errMsg = AnsiToUtf8(runSummary);
  s_ZelCloudElkLog_Rsp response;

  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (attempt > 1) SleepMilliseconds(kRetryPauseMs);
    if (CloudElkLogClient::Instance().Send(&request, &response, errorText) == 0 &&
        response.code == kRunLogSuccessCode) {
      return true;
    }
  }
  aprintf1("elk failed,%s", response.code.c_str());
  aprintf1("\n");
  return false;
}
