// The built agent against peers that fail in the middle of an exchange: connections reset, cut
// short or never finished, answers that are HTTP but garbage, a flooding or silent local client,
// and a log service that refuses the first run log. Whatever happens, the failure lands in the
// run summary, the other taxpayer is still collected, a refused upload is retried, and the agent
// ends with status 0. scripts/test-windows runs the same table against Quillmark.exe under Wine
// (testing/agent_launcher.h).
#include <gtest/gtest.h>
#include <json/value.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cloud/content_key.h"
#include "codec/sm4.h"
#include "codec/zip.h"
#include "platform/test_override.h"
#include "sandbox/lib/cloud_wire.h"
#include "tests/testing/agent_sandbox.h"

namespace {

using sandbox::CloudAnswer;
using sandbox::CloudExchange;
using sandbox::CloudInterface;
using sandbox::ConnectionFault;

constexpr char kPathA[] = "/api/invoice/a";
constexpr char kPathB[] = "/api/invoice/b";
// Time-outs of the test build's agent, in seconds: an endless body fails after this long.
constexpr int kTransferTimeoutS = 5;
// A local answer beyond this many bytes fails as a transfer the agent cannot store.
constexpr int kLocalAnswerLimit = 1 << 20;

const std::string kSuffix = ",请检查网络设置并重新连接!";

// The summary lines of the four failures the cases provoke, for taxpayer A.
std::string ConfigLine(const std::string& e) {
  return std::string(kTaxA) + " 基础配置查询接口返回错误: " + e + "；";
}
std::string FetchLine(const std::string& e) {
  return std::string(kTaxA) + " 取数判断接口返回错误: " + e + "；";
}
std::string LocalLine(const std::string& e) {
  return std::string(kTaxA) + " 请求中台错误： " + e + "；";
}
std::string UploadLine(const std::string& e) {
  return std::string(kTaxA) + "取数上传接口返回错误：" + e + "；";
}

// Outer answers of code "0" that are well-formed HTTP and JSON but carry bad content.
class BadPackets {
 public:
  explicit BadPackets(const std::string& collectKeyText) {
    std::string error;
    EXPECT_TRUE(DeriveContentKey(collectKeyText, key_, error)) << error;
  }

  // `content` as it stands, with the given transform members.
  static CloudAnswer Outer(const std::string& content, const std::string& zipCode = "0",
                           const std::string& originalLength = "") {
    Json::Value outer(Json::objectValue);
    outer["code"] = "0";
    outer["message"] = "成功";
    outer["encryptCode"] = "4";
    outer["zipCode"] = zipCode;
    if (!originalLength.empty()) outer["originalLength"] = originalLength;
    outer["content"] = content;
    return CloudAnswer::RawBody(sandbox::WireJsonText(outer));
  }

  std::string Encrypted(const std::string& text, const std::string& key) const {
    std::string out;
    std::string error;
    EXPECT_TRUE(Sm4EncryptBase64(text, key, out, error)) << error;
    return out;
  }
  std::string Encrypted(const std::string& text) const { return Encrypted(text, key_); }

  // `text` under another key than the agent's, chosen so that the agent's key decrypts it to
  // bytes no JSON value starts with: random bytes that began with a digit would parse as a number
  // (and fail as "not an object or array"), which made the case fail now and then.
  std::string EncryptedUnderAnotherKey(const std::string& text) const {
    for (char last = 'a'; last <= 'z'; ++last) {
      const std::string encrypted = Encrypted(text, std::string("another key 16b") + last);
      std::string decrypted;
      std::string error;
      const bool ok = Sm4DecryptBase64(encrypted, key_, decrypted, error);
      const size_t first = decrypted.find_first_not_of(" \t\r\n");
      if (ok && first != std::string::npos &&
          static_cast<unsigned char>(decrypted[first]) >= 0x80) {
        return encrypted;
      }
    }
    ADD_FAILURE() << "no key of 26 gives bytes outside ASCII";
    return std::string();
  }

  // The Base64 of a zlib stream of an empty batch, as a compressed answer carries it.
  static std::string Zipped() {
    std::string out;
    std::string error;
    EXPECT_TRUE(ZipCompress(std::string(200, ' ') + "[]", out, error)) << error;
    return out;
  }

 private:
  std::string key_;
};

struct FaultCase {
  const char* name;
  // Scripts the fault for taxpayer A (whose one task asks kPathA).
  std::function<void(sandbox::CloudSimulator&, sandbox::LocalClientSimulator&, const BadPackets&)>
      inject;
  std::string summaryLine;  // the run summary: this line only
  bool uploadRetried;       // A's first upload fails and the same answer is uploaded again
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

void FailUploadOnce(sandbox::CloudSimulator& cloud, CloudAnswer answer) {
  cloud.Enqueue(CloudInterface::kResultUpload, kTaxA, std::move(answer));
}

const std::vector<FaultCase>& Cases() {
  using Cloud = sandbox::CloudSimulator;
  using Local = sandbox::LocalClientSimulator;
  static const std::vector<FaultCase> cases = {
      // The connection breaks while the answer comes in.
      {"UploadResetMidBody",
       [](Cloud& c, Local&, const BadPackets&) {
         FailUploadOnce(c, CloudAnswer::Broken(ConnectionFault::kResetMidBody,
                                               CloudAnswer::Success(Batch({}))));
       },
       UploadLine("接受数据失败" + kSuffix), true},
      {"UploadShortBody",
       [](Cloud& c, Local&, const BadPackets&) {
         FailUploadOnce(
             c, CloudAnswer::Broken(ConnectionFault::kShortBody, CloudAnswer::Success(Batch({}))));
       },
       UploadLine("Transferred a partial file" + kSuffix), true},
      {"UploadEndlessBody",
       [](Cloud& c, Local&, const BadPackets&) {
         FailUploadOnce(c, CloudAnswer::Broken(ConnectionFault::kEndlessBody));
       },
       UploadLine("超时" + kSuffix), true},
      {"FetchDecisionResetTwice",
       [](Cloud& c, Local&, const BadPackets&) {
         c.SetDefault(CloudInterface::kFetchDecision, kTaxA,
                      CloudAnswer::Broken(ConnectionFault::kResetMidBody));
       },
       FetchLine("接受数据失败" + kSuffix), false},
      // Valid HTTP, garbage inside. A body that is not JSON leaves the transport's status text.
      {"UploadAnswerNotJson",
       [](Cloud& c, Local&, const BadPackets&) {
         FailUploadOnce(c, CloudAnswer::RawBody("<html><body>502 Bad Gateway</body></html>"));
       },
       UploadLine("200-成功，行为被成功地接受、理解和采纳"), true},
      {"FetchDecisionJsonOfWrongShape",
       [](Cloud& c, Local&, const BadPackets&) {
         c.SetDefault(CloudInterface::kFetchDecision, kTaxA, CloudAnswer::RawBody("\"ok\""));
       },
       FetchLine("不是正确的Json对象或数组"), false},
      {"ConfigContentNotBase64",
       [](Cloud& c, Local&, const BadPackets&) {
         c.SetDefault(CloudInterface::kInfoQuery, kTaxA,
                      BadPackets::Outer("~~ not base64 at all ~~"));
       },
       ConfigLine("解析内层报文Josn失败"), false},
      {"UploadDecryptsToGarbage",
       [](Cloud& c, Local&, const BadPackets& p) {
         FailUploadOnce(c, BadPackets::Outer(p.EncryptedUnderAnotherKey("[]")));
       },
       UploadLine("解析内层报文Josn失败"), true},
      {"FetchDecisionZlibTruncated",
       [](Cloud& c, Local&, const BadPackets& p) {
         const std::string zipped = BadPackets::Zipped();
         c.SetDefault(
             CloudInterface::kFetchDecision, kTaxA,
             BadPackets::Outer(p.Encrypted(zipped.substr(0, zipped.size() / 8 * 4)), "1", "202"));
       },
       FetchLine("解压缩错误代码:-3, Z_DATA_ERROR, 输入数据有损坏"), false},
      {"UploadAbsurdOriginalLength",
       [](Cloud& c, Local&, const BadPackets& p) {
         FailUploadOnce(
             c, BadPackets::Outer(p.Encrypted(BadPackets::Zipped()), "1", "99999999999999"));
       },
       UploadLine("originalLength的值不正确，只能为>0的整数"), true},
      // The local client misbehaves; the task fails there and is not uploaded.
      {"LocalEmptyAnswer",
       [](Cloud&, Local& l, const BadPackets&) { l.SetAnswer(kPathA, 200, ""); },
       LocalLine("接收数据长度为空!"), false},
      {"LocalHugeAnswer",
       [](Cloud&, Local& l, const BadPackets&) { l.SetFault(kPathA, ConnectionFault::kHugeBody); },
       LocalLine("没有收到的数据写入到磁盘/应用" + kSuffix), false},
      {"LocalClosesConnection",
       [](Cloud&, Local& l, const BadPackets&) {
         l.SetFault(kPathA, ConnectionFault::kCloseWithoutAnswer);
       },
       LocalLine("服务器返回无标题，无数据" + kSuffix), false},
      {"LocalEndlessAnswer",
       [](Cloud&, Local& l, const BadPackets&) {
         l.SetFault(kPathA, ConnectionFault::kEndlessBody);
       },
       LocalLine("超时" + kSuffix), false},
  };
  return cases;
}

class AgentFaultTest : public AgentSandboxTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    AgentSandboxTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    agentEnvironment_ = {
        std::string(kTestMaxWaitMs) + "=20",
        std::string(kTestCloudTimeoutS) + "=" + std::to_string(kTransferTimeoutS),
        std::string(kTestLocalTimeoutS) + "=" + std::to_string(kTransferTimeoutS),
        std::string(kTestLocalAnswerLimit) + "=" + std::to_string(kLocalAnswerLimit),
    };
    AddTaxpayer(kTaxA);
    AddTaxpayer(kTaxB);
    cloud_->SetDefault(CloudInterface::kFetchDecision, kTaxA,
                       CloudAnswer::Success(Batch({Task("RA", kPathA)})));
    cloud_->SetDefault(CloudInterface::kFetchDecision, kTaxB,
                       CloudAnswer::Success(Batch({Task("RB", kPathB)})));
    // The log service turns the first run log away; the agent must send it again.
    cloud_->Enqueue(CloudInterface::kRunLog, "", CloudAnswer::Refusal("1", "日志服务繁忙"));
  }
};

std::vector<CloudExchange> UploadsOf(const std::vector<CloudExchange>& uploads,
                                     const std::string& taxNo) {
  std::vector<CloudExchange> selected;
  for (const CloudExchange& e : uploads) {
    if (e.taxNo == taxNo) selected.push_back(e);
  }
  return selected;
}

size_t RequestsTo(const std::vector<sandbox::LocalRequest>& requests, const std::string& path) {
  size_t count = 0;
  for (const sandbox::LocalRequest& r : requests) count += r.path == path ? 1 : 0;
  return count;
}

// Where the failure stopped taxpayer A, as its summary line says.
TaxpayerOutcome OutcomeOf(const std::string& summaryLine) {
  if (Contains(summaryLine, " 基础配置查询接口返回错误: ")) return TaxpayerOutcome::kConfigFailed;
  if (Contains(summaryLine, " 取数判断接口返回错误: ")) return TaxpayerOutcome::kFetchFailed;
  return TaxpayerOutcome::kTasksFailed;
}

// The summary line as this agent's TLS library words it: Schannel (Windows) takes a TLS stream
// that ends without close_notify as a receive error, where OpenSSL reports the body cut short.
std::string AsTheAgentReportsIt(std::string line, bool windowsAgent) {
  const std::string partial = "Transferred a partial file";
  const size_t at = line.find(partial);
  if (windowsAgent && at != std::string::npos) line.replace(at, partial.size(), "接受数据失败");
  return line;
}

TEST_P(AgentFaultTest, TheFailureIsReportedAndTheRunGoesOn) {
  const FaultCase& fault = GetParam();
  fault.inject(*cloud_, local_, BadPackets(settings_.collectKeyText()));
  const std::string summaryLine = AsTheAgentReportsIt(fault.summaryLine, launcher_->IsWindows());

  EXPECT_EQ(RunToEnd(), 0) << Log();

  // The record tells the same: the run completed with this one failure, A's outcome, B
  // collected, and the run log reached the log service at the second attempt.
  const RunRecord record = LastRun();
  EXPECT_EQ(record.state, RunState::kCompleted);
  EXPECT_EQ(record.failures, 1);
  EXPECT_EQ(record.runLog, RunLogState::kSent);
  ASSERT_EQ(record.taxpayers.size(), 2u);
  for (const TaxpayerRecord& t : record.taxpayers) {
    if (t.taxNo == kTaxA) {
      EXPECT_EQ(t.outcome, OutcomeOf(fault.summaryLine)) << TaxpayerOutcomeName(t.outcome);
      EXPECT_EQ(t.summaryLines, std::vector<std::string>{summaryLine});
      EXPECT_EQ(t.uploadsRefused, fault.uploadRetried ? 1 : 0);
      EXPECT_EQ(t.tasksDone, fault.uploadRetried ? 1 : 0);
    } else {
      EXPECT_EQ(t.taxNo, kTaxB);
      EXPECT_EQ(t.outcome, TaxpayerOutcome::kCollected);
      EXPECT_EQ(t.tasksDone, 1);
    }
  }
  ExpectNoSecretOrInvoice(RecordTexts(), "the run record");
  ExpectNoSecretOrInvoice(Log(), "the log");

  // Both run logs carry the same summary: the one line of this failure.
  std::vector<CloudExchange> logs = cloud_->Exchanges(CloudInterface::kRunLog);
  ASSERT_EQ(logs.size(), 2u) << Log();
  EXPECT_EQ(logs[0].request.inner["errMsg"].asString(), summaryLine);
  EXPECT_EQ(logs[1].request.inner["errMsg"].asString(), summaryLine);

  // The other taxpayer is collected whatever happened to the first.
  const std::vector<CloudExchange> uploads = cloud_->Exchanges(CloudInterface::kResultUpload);
  const std::vector<CloudExchange> uploadsB = UploadsOf(uploads, kTaxB);
  ASSERT_EQ(uploadsB.size(), 1u);
  EXPECT_EQ(uploadsB[0].request.inner["ruleId"], "RB");
  const std::vector<sandbox::LocalRequest> requests = local_.Requests();
  EXPECT_EQ(RequestsTo(requests, kPathB), 1u);

  const std::vector<CloudExchange> uploadsA = UploadsOf(uploads, kTaxA);
  if (fault.uploadRetried) {
    // The same answer goes up again without asking the local client a second time.
    ASSERT_EQ(uploadsA.size(), 2u);
    EXPECT_EQ(uploadsA[1].request.inner["ruleId"], "RA");
    EXPECT_EQ(uploadsA[1].request.inner["response"], uploadsA[0].request.inner["response"]);
    EXPECT_TRUE(uploadsA[1].request.inner["response"].isObject());
    EXPECT_EQ(RequestsTo(requests, kPathA), 1u);
  } else {
    EXPECT_TRUE(uploadsA.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, AgentFaultTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
