#include "record/testing/sample_record.h"

RunRecord SampleRecord() {
  RunRecord r;
  r.version = "5.0.0.5";
  r.pid = 4242;
  r.executable = "quillmark";
  r.recordFolder = "/var/log/quillmark";
  r.revision = 7;
  r.started = "2026-12-16T09:30:00Z";
  r.ended = "2026-12-16T09:31:05Z";
  r.durationSeconds = 65;
  r.state = RunState::kCompleted;
  r.taxpayersFound = 2;
  TaxpayerRecord a;
  a.taxNo = "91330106MA2H3K7Q5X";
  a.outcome = TaxpayerOutcome::kTasksFailed;
  a.configReceived = a.authorised = true;
  a.authData = "1";
  a.fetchDecisionAsked = a.fetchDecisionReceived = true;
  a.tasksDone = 2;
  a.tasksFailed = 1;
  a.bytesUploaded = 123456;
  a.uploadsCompressed = 1;
  a.summaryLines = {"91330106MA2H3K7Q5X 请求中台错误： 超时；"};
  a.summaryLinesOmitted = 3;
  TaxpayerRecord b;
  b.taxNo = "92440300MA5FQ2RT8C";
  b.machineNo = 1;
  b.outcome = TaxpayerOutcome::kNotAuthorised;
  b.configReceived = true;
  b.authData = "0";
  r.taxpayers = {a, b};
  r.failures = 4;
  r.runLog = RunLogState::kSent;
  r.waitingFor = "notepad.exe";
  r.waitingSince = "2026-12-16T09:30:30Z";
  r.fileProblems = {"the log file /var/log/quillmark/quillmark.log cannot be opened"};
  return r;
}
