#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/run_record_json.h"
#include "record/run_text.h"
#include "record/testing/sample_record.h"

namespace {

TEST(RunRecord, JsonKeepsEveryFieldAndTheChineseTextsUnescaped) {
  const RunRecord r = SampleRecord();
  const std::string text = RunRecordFileText(r);
  EXPECT_NE(text.find("请求中台错误"), std::string::npos) << text;
  EXPECT_EQ(RunRecordLine(r).find('\n'), RunRecordLine(r).size() - 1);

  RunRecord back;
  Message error;
  ASSERT_TRUE(ParseRunRecord(text, back, error)) << error;
  EXPECT_EQ(RunRecordFileText(back), text);
  EXPECT_EQ(back.taxpayers[0].summaryLinesOmitted, 3);
  EXPECT_EQ(back.taxpayers[1].outcome, TaxpayerOutcome::kNotAuthorised);
  EXPECT_FALSE(back.taxpayers[1].fetchDecisionAsked);
  EXPECT_EQ(back.waitingFor, "notepad.exe");
  EXPECT_EQ(back.revision, 7);
  EXPECT_EQ(back.fileProblems, r.fileProblems);
}

TEST(RunRecord, ARecordOfTheFirstFormatIsStillRead) {
  // As version 5.0.0.5 wrote it before the record had its second format.
  const std::string first =
      "{\"durationSeconds\":4,\"ended\":\"2026-12-16T12:38:11Z\",\"failures\":0,\"format\":1,"
      "\"pid\":32578,\"runLog\":\"notNeeded\",\"started\":\"2026-12-16T12:38:06Z\",\"state\":"
      "\"completed\",\"taxpayers\":[],\"taxpayersFound\":0,\"version\":\"5.0.0.5\"}\n";
  RunRecord record;
  Message error;
  ASSERT_TRUE(ParseRunRecord(first, record, error)) << error;
  EXPECT_EQ(record.pid, 32578u);
  EXPECT_TRUE(record.executable.empty());
}

TEST(RunRecord, AReaderRefusesWhatIsNotARecordAndSaysWhy) {
  const std::string good = RunRecordLine(SampleRecord());
  auto with = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    const char* error;
    bool newer;
  } cases[] = {
      {"", "not JSON", false},
      {good.substr(0, good.size() / 2), "not JSON", false},
      {"[1]", "not a JSON object", false},
      // Nesting of any depth: jsoncpp's reader throws beyond its stack limit; never past here.
      {std::string(2000, '[') + std::string(2000, ']'), "nested deeper than 16 levels", false},
      {with("\"taxpayers\":[", "\"taxpayers\":[" + std::string(5000, '[')),
       "nested deeper than 16 levels", false},
      {"// a comment\n" + good, "not JSON", false},
      {with("\"format\":3", "\"format\":4"),
       "written by a newer version of Quillmark (record format 4", true},
      {with("\"format\":3", "\"format\":0"), "\"format\" is not a known format", false},
      {with("\"state\":\"completed\"", "\"state\":\"fine\""), "\"state\" is not a known name",
       false},
      {with("\"pid\":4242", "\"pid\":-1"), "\"pid\" is not in range", false},
      {with("\"started\":\"2026-12-16T09:30:00Z\"", "\"started\":\"yesterday\""),
       "\"started\" is not a UTC time", false},
      {with("\"tasksDone\":2", "\"tasksDone\":\"2\""),
       "\"taxpayers[0].tasksDone\" is not a whole number", false},
      {with("\"summaryLines\":[", "\"summaryLines\":[1,"),
       "\"taxpayers[0].summaryLines\" is not an array of texts", false},
      // Texts of another encoding (GBK bytes, a lone continuation byte, an encoded surrogate).
      {with("\"taxNo\":\"91330106MA2H3K7Q5X\"", "\"taxNo\":\"\xD6\xD0\xCE\xC4\""),
       "\"taxpayers[0].taxNo\" is not UTF-8", false},
      {with("\"summaryLines\":[", "\"summaryLines\":[\"\x80\","),
       "\"taxpayers[0].summaryLines\" is not an array of UTF-8 texts", false},
      {with("\"version\":\"5.0.0.5\"", "\"version\":\"\xED\xA0\x80\""), "\"version\" is not UTF-8",
       false},
      {with("\"waiting\":{", "\"waiting\":{\"x\":1,"), "", false},
      {with("\"since\":\"2026-12-16T09:30:30Z\"", "\"since\":\"soon\""),
       "\"waiting.since\" is not a UTC time", false},
  };
  for (const auto& c : cases) {
    RunRecord record;
    Message error;
    bool newer = !c.newer;
    const bool parsed = ParseRunRecord(c.text, record, error, &newer);
    if (std::string(c.error).empty()) {  // an unknown member is no fault
      EXPECT_TRUE(parsed) << error;
      continue;
    }
    EXPECT_FALSE(parsed) << c.text.substr(0, 200);
    EXPECT_NE(error.English().find(c.error), std::string::npos)
        << error << " for " << c.text.substr(0, 200);
    EXPECT_EQ(newer, c.newer) << error;
  }
}

TEST(RunRecord, TextsAreCutAtACharacterBoundaryWithinTheBound) {
  EXPECT_EQ(CapRecordText("short"), "short");
  const std::string exact(kMaxRecordTextBytes, 'x');
  EXPECT_EQ(CapRecordText(exact), exact);
  // Three-byte characters: the cut never falls inside one.
  std::string chinese;
  while (chinese.size() < 2 * kMaxRecordTextBytes) chinese += "请";
  const std::string cut = CapRecordText(chinese);
  EXPECT_LE(cut.size(), kMaxRecordTextBytes);
  EXPECT_TRUE(IsUtf8(cut));
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(cut.size() % 3, 0u);

  for (const char* good : {"", "abc", "请求", "\xF0\x9F\x98\x80"})
    EXPECT_TRUE(IsUtf8(good)) << good;
  for (const char* bad :
       {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\xFF"}) {
    EXPECT_FALSE(IsUtf8(bad)) << bad;
  }
}

TEST(RunRecord, UtcTextsRoundTripAndBadOnesAreRefused) {
  for (int64_t seconds : {int64_t{0}, int64_t{951782400} /* 2000-02-29 */, int64_t{1797417000}}) {
    int64_t back = -1;
    ASSERT_TRUE(ParseUtcText(UtcText(seconds), back)) << UtcText(seconds);
    EXPECT_EQ(back, seconds);
  }
  EXPECT_EQ(UtcText(951782400), "2000-02-29T00:00:00Z");
  int64_t ignored;
  for (const char* bad : {"2026-12-16 09:30:00Z", "2026-13-01T00:00:00Z", "2026-12-16T09:30:00",
                          "2026-12-16T24:00:00Z", "２026-12-16T09:30:00Z"}) {
    EXPECT_FALSE(ParseUtcText(bad, ignored)) << bad;
  }
}

TEST(RunText, AgesReadAsPeopleSayThem) {
  const struct {
    int64_t seconds;
    const char* english;
    const char* chinese;
  } cases[] = {{-5, "0 s", u8"0 秒"},
               {0, "0 s", u8"0 秒"},
               {59, "59 s", u8"59 秒"},
               {60, "1 min", u8"1 分钟"},
               {3599, "59 min", u8"59 分钟"},
               {3600, "1 h", u8"1 小时"},
               {7500, "2 h 5 min", u8"2 小时 5 分钟"},
               {172799, "47 h 59 min", u8"47 小时 59 分钟"},
               {172800, "2 d", u8"2 天"},
               {190800, "2 d 5 h", u8"2 天 5 小时"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DurationText(c.seconds).English(), c.english) << c.seconds;
    EXPECT_EQ(DurationText(c.seconds).In(Language::kChinese), c.chinese) << c.seconds;
  }

  RunRecord r = SampleRecord();  // ended 2026-12-16T09:31:05Z
  int64_t ended = 0;
  ASSERT_TRUE(ParseUtcText(r.ended, ended));
  EXPECT_EQ(WhenText(r, ended + 7500).English(), "ended 2026-12-16T09:31:05Z, 2 h 5 min ago");
  EXPECT_EQ(WhenText(r, ended + 7500).In(Language::kChinese),
            u8"结束于 2026-12-16T09:31:05Z，2 小时 5 分钟前");
  EXPECT_EQ(WhenText(r, ended - 3600).English(),
            "ended 2026-12-16T09:31:05Z, in the future (this machine's clock was set back)");
  r.ended.clear();
  EXPECT_EQ(WhenText(r, ended).English(), "started 2026-12-16T09:30:00Z, 1 min ago");
}

// The reason of a record of this version is a message; one of an earlier version is its text.
TEST(RunText, ARunThatFoundNoTaxpayerSaysWhy) {
  RunRecord r = SampleRecord();
  r.state = RunState::kNoTaxpayer;
  r.reasonMessage = Message(TextId::kNoTaxpayerFolder, "/opt/invoicing/Bin");
  r.reason = r.reasonMessage.English();
  EXPECT_EQ(RunVerdictText(r).English(),
            "found no taxpayer, nothing was collected: no taxpayer folder (tax number.machine "
            "number) in /opt/invoicing/Bin");
  EXPECT_EQ(
      RunVerdictText(r).In(Language::kChinese),
      u8"没有找到纳税人，未采集任何数据：/opt/invoicing/Bin 中没有纳税人文件夹（税号.机器号）");
  r.reasonMessage = Message();
  r.reason = "no invoicing client is registered";
  EXPECT_EQ(RunVerdictText(r).In(Language::kChinese),
            u8"没有找到纳税人，未采集任何数据：no invoicing client is registered");
  EXPECT_FALSE(CompletedWithoutFailure(r));
}

}  // namespace
