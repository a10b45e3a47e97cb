#include <gtest/gtest.h>

#include "setup_steps.h"
#include "test_folder.h"

namespace {

const setup::CheckHeadings kHeadings = {L"all in order", L"problems found",
                                        L"check failed, exit status", L"check took too long"};

// The report as UTF-8, after checking it is UTF-16 with a byte-order mark.
std::string ReportText(const std::wstring& path) {
  const std::string bytes = TestFolder::Read(path);
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0 || bytes.size() % 2 != 0) {
    return "(not UTF-16 with a byte-order mark)";
  }
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  return Utf8(text);
}

class InstallationCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyFileW(ProbePath().c_str(), (folder_ / L"Quillmark.exe").c_str(), FALSE));
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"QM_PROBE_CHECK_STATUS", nullptr);
    SetEnvironmentVariableW(L"QM_PROBE_CHECK_SLEEP", nullptr);
  }
  TestFolder folder_;
};

TEST_F(InstallationCheck, ReportsWhatTheAgentPrintedUnderTheHeadingOfItsEnding) {
  struct Case {
    const wchar_t* status;
    const wchar_t* sleep;
    DWORD agentStatus;
    std::string heading;
  } cases[] = {
      {L"0", nullptr, 0, "all in order"},
      {L"1", nullptr, 1, "problems found"},
      {L"3", nullptr, 3, "check failed, exit status 3"},
      {L"0", L"30", WAIT_TIMEOUT, "check took too long"},
  };
  for (const Case& c : cases) {
    SetEnvironmentVariableW(L"QM_PROBE_CHECK_STATUS", c.status);
    SetEnvironmentVariableW(L"QM_PROBE_CHECK_SLEEP", c.sleep);
    const std::wstring report = folder_ / L"check report.txt";
    DWORD agentStatus = 12345;
    std::wstring text;
    ASSERT_EQ(
        setup::RunInstallationCheck(folder_.path(), report, kHeadings, 3000, agentStatus, text),
        ERROR_SUCCESS);
    EXPECT_EQ(agentStatus, c.agentStatus) << c.heading;
    // Its own folder as working folder; the Chinese of the ANSI code page read as such; both
    // output streams; CRLF throughout.
    const std::string expected = c.heading + "\r\n\r\nfolder " + Utf8(folder_.path()) +
                                 "\r\n  PROBLEM  \xE6\x97\xA0\xE6\xB3\x95\xE8\xBF\x9E\xE6\x8E\xA5"
                                 "\r\non standard error\r\n";
    EXPECT_EQ(ReportText(report), expected);
    // The same text for the finish page's own box.
    EXPECT_EQ(Utf8(text), expected);
    // Gone once the last handle closes (a console program's host may hold one a moment longer).
    for (int i = 0; i < 50 && TestFolder::Exists(report + L".out"); ++i) Sleep(100);
    EXPECT_FALSE(TestFolder::Exists(report + L".out")) << "the captured output stayed behind";
  }
}

TEST_F(InstallationCheck, WithoutAnAgentFailsAndWritesNoReport) {
  DeleteFileW((folder_ / L"Quillmark.exe").c_str());
  DWORD agentStatus = 0;
  std::wstring text;
  EXPECT_EQ(setup::RunInstallationCheck(folder_.path(), folder_ / L"report.txt", kHeadings, 3000,
                                        agentStatus, text),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(TestFolder::Exists(folder_ / L"report.txt"));
}

}  // namespace
