// The run summary sent to the log service.
#include <json/value.h>

#include "collect/testing/run_fixture.h"

namespace {

TEST_F(RunFixture, TheRunLogCarriesTheWholeSummaryInUtf8) {
  AddTaxpayer(kTaxA, 0);
  AddTaxpayer(kTaxB, 0);
  cloud_.SetDefault(CloudInterface::kInfoQuery, kTaxA, CloudAnswer::Refusal("1", "未开通采集"));
  Json::Value unauthorised = Config();
  unauthorised["authData"] = "0";
  cloud_.SetDefault(CloudInterface::kInfoQuery, kTaxB, CloudAnswer::Success(unauthorised));
  worker_.Run();
  ASSERT_FALSE(worker_.runSummary.empty());

  std::string errorText;
  EXPECT_TRUE(worker_.UploadRunLog(errorText));

  std::vector<CloudExchange> logs = cloud_.Exchanges(CloudInterface::kRunLog);
  ASSERT_EQ(logs.size(), 1u);
  std::string refusal;
  for (const CloudExchange& e : cloud_.Exchanges(CloudInterface::kInfoQuery)) {
    if (e.taxNo == kTaxA) refusal = e.sent.body;
  }
  const std::string lineA = std::string(kTaxA) + " 基础配置查询接口返回错误: " + refusal + "；";
  const std::string lineB = std::string(kTaxB) + " 未授权: 0，不能取数； ";
  const bool aFirst = SentTaxNos(CloudInterface::kInfoQuery).front() == kTaxA;
  Json::Value expected(Json::objectValue);
  expected["topic"] = "Zelyszt";
  expected["errMsg"] = aFirst ? lineA + lineB : lineB + lineA;
  EXPECT_EQ(logs[0].request.inner, expected);
}

TEST_F(RunFixture, TheRunLogNeedsItsOwnSuccessCodeAndIsTriedTwice) {
  worker_.runSummary = "X 未授权: 0，不能取数； ";
  cloud_.SetDefault(CloudInterface::kRunLog, "", CloudAnswer::Refusal("0", "成功"));

  std::string errorText;
  EXPECT_FALSE(worker_.UploadRunLog(errorText));

  EXPECT_EQ(cloud_.Exchanges(CloudInterface::kRunLog).size(), 2u);
  EXPECT_EQ(Sleeps(), std::vector<int64_t>{2000});
  EXPECT_EQ(LogCount("elk failed,-1"), 1);
}

TEST_F(RunFixture, ASecondRunLogAttemptMaySucceed) {
  worker_.runSummary = "税号数超过最大采集数  0 ，程序退出；";
  cloud_.Enqueue(CloudInterface::kRunLog, "", CloudAnswer::HttpStatus(502));

  std::string errorText;
  EXPECT_TRUE(worker_.UploadRunLog(errorText));

  EXPECT_EQ(cloud_.Exchanges(CloudInterface::kRunLog).size(), 2u);
  EXPECT_EQ(LogCount("elk failed,-1"), 0);
}

}  // namespace
