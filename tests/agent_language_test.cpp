// The agent's reports for people in the system's language: with a Chinese display language every
// line of `--check` and `--status` is Chinese apart from the names, paths and values it carries,
// with an English one every line is English; the JSON reports stay English either way. The test
// build marks each value (QUILLMARK_TEST_MARK_VALUES), so what is judged is the catalogue's words
// in their context, in a healthy installation after a run with failures and in a broken one.
// scripts/test-windows runs them against Quillmark.exe under Wine too (a Chinese and an English
// display language in one prefix, code page 936 in both, and code page 1252 besides).
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/text.h"
#include "lang/message.h"
#include "platform/codepage.h"
#include "tests/testing/agent_sandbox.h"
#include "testsupport/loopback_server.h"
#include "testsupport/write_file.h"

namespace {

using sandbox::CloudAnswer;
using sandbox::CloudInterface;

// The line without the values the agent marked.
std::string Words(const std::string& line) {
  std::string words;
  bool inValue = false;
  for (char c : line) {
    if (c == kValueStart) {
      inValue = true;
    } else if (c == kValueEnd) {
      inValue = false;
    } else if (!inValue) {
      words += c;
    }
  }
  return words;
}

// The code points of UTF-8 text (an ill-formed byte as itself).
std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> points;
  const std::u16string units = MultiByteToUtf16(kCodePageUtf8, utf8);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    points.push_back(c);
  }
  return points;
}

bool IsChinese(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xFF00 && c <= 0xFF5F) || c == 0x201C || c == 0x201D;
}

// Names that the Chinese texts write as they are: programs, commands, protocols, units.
bool IsName(const std::string& token) {
  static const char* const kNames[] = {
      "Quillmark",    "quillmark",      "authData", "chmod", "go-w",
      "icacls",       "Path",           "App",      "Paths", "Windows",
      "root",         "Base64",         "Schannel", "GiB",   "DisplayVersion",
      "ZTCltVersion", "Administrators", "a-z",      "a-f"};
  for (const char* name : kNames) {
    if (token == name) return true;
  }
  bool upper = true;
  for (char c : token) {
    if ((c >= '0' && c <= '9') || c == '_' || c == '.' || c == ':' || c == '/' || c == '\\' ||
        c == '[' || c == ']' || c == '*' || c == '<' || c == '>') {
      return true;  // a key, file, address, option or command
    }
    if (c >= 'a' && c <= 'z') upper = false;
  }
  return upper;
}

// What is not Chinese in a line that should be, or empty.
std::string NotChinese(const std::string& words) {
  bool chinese = false;
  bool anyLetter = false;
  std::string token, wrong;
  auto endToken = [&] {
    bool letter = false;
    for (char c : token) letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    anyLetter = anyLetter || letter;
    if (letter && !IsName(token)) wrong += (wrong.empty() ? "" : " ") + token;
    token.clear();
  };
  for (char32_t c : CodePoints(words)) {
    if (IsChinese(c)) chinese = true;
    if (c < 0x80 && c != ' ' && c != '(' && c != ')' && c != ',' && c != ';' && c != '"' &&
        c != '\'' && c != '|') {
      token += static_cast<char>(c);
    } else {
      endToken();
    }
  }
  endToken();
  if (!wrong.empty()) return "English words: " + wrong;
  if (!chinese && anyLetter) return "no Chinese word";
  return std::string();
}

// What is not English in a line that should be, or empty.
std::string NotEnglish(const std::string& words) {
  for (char32_t c : CodePoints(words)) {
    if (c >= 0x2E80) return "characters beyond English";
  }
  return std::string();
}

class AgentLanguageTest : public AgentSandboxTest {
 protected:
  void SetUp() override {
    AgentSandboxTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A run with failures: a task the local client fails, a taxpayer the cloud does not
    // authorise, one that collects.
    AddTaxpayer(kTaxA);
    AddTaxpayer(kTaxB);
    local_.FailPath("/api/invoice/redletter", 500);
    cloud_->SetDefault(CloudInterface::kFetchDecision, kTaxA,
                       CloudAnswer::Success(Batch({Task("R1", "/api/invoice/sales"),
                                                   Task("R2", "/api/invoice/redletter")})));
    Json::Value unauthorised = sandbox::PermissiveConfig();
    unauthorised["authData"] = "0";
    cloud_->SetDefault(CloudInterface::kInfoQuery, kTaxB, CloudAnswer::Success(unauthorised));
  }

  // The command's output in the system language `locale`, as UTF-8, with its values marked.
  int InLanguage(const std::string& locale, const std::vector<std::string>& arguments,
                 std::string& output) {
    languageEnvironment_ = launcher_->SystemLanguage(locale);
    languageEnvironment_.push_back("QUILLMARK_TEST_MARK_VALUES=1");
    const int status = Command(arguments, output);
    // Quillmark.exe writes its reports in the ANSI code page, 936 here.
    if (launcher_->IsWindows()) output = ConvertCodePage(output, kCodePageGbk, kCodePageUtf8);
    return status;
  }

  // The command's output on a Windows whose ANSI code page is 1252 (an English system locale),
  // with the display language `locale`, as the agent wrote it.
  int OnAnEnglishCodePage(const std::string& locale, const std::vector<std::string>& arguments,
                          std::string& output) {
    languageEnvironment_ = launcher_->SystemLanguage(locale);
    languageEnvironment_.push_back("QM_WINE_SYSTEM_LOCALE=C");  // code page 1252
    languageEnvironment_.push_back("QUILLMARK_TEST_MARK_VALUES=1");
    return Command(arguments, output);
  }

  // Every line of --check and --status in each language: Chinese but for the values with a
  // Chinese display language, English with an English one, the same exit status in both.
  void ExpectEveryLineInTheSystemsLanguage(const char* installation) {
    const std::vector<std::vector<std::string>> commands = {
        {"--check"}, {"--status", "--history", "3"}, {"--status", "--brief"}};
    for (const std::vector<std::string>& command : commands) {
      int statuses[2] = {-1, -1};
      for (int chinese = 0; chinese < 2; ++chinese) {
        std::string output;
        statuses[chinese] = InLanguage(chinese ? "zh_CN" : "en_US", command, output);
        SCOPED_TRACE(std::string(installation) + ", " + command[0] + " " +
                     (command.size() > 1 ? command[1] : "") +
                     (chinese ? ", Chinese" : ", English"));
        size_t lines = 0;
        for (size_t start = 0; start < output.size();) {
          const size_t end = std::min(output.find('\n', start), output.size());
          std::string line = output.substr(start, end - start);
          start = end + 1;
          if (!line.empty() && line.back() == '\r') line.pop_back();
          const std::string words = Words(line);
          const std::string wrong = chinese ? NotChinese(words) : NotEnglish(words);
          EXPECT_EQ(wrong, "") << "in the line\n" << line << "\nof\n" << output;
          ++lines;
        }
        EXPECT_GE(lines, 1u) << output;
        if (chinese && command[0] == "--check") {
          EXPECT_TRUE(Contains(output, u8" 安装检查")) << output;
        }
      }
      EXPECT_EQ(statuses[0], statuses[1]) << command[0];
    }
  }

  // The JSON report is the same for programs whatever the display language.
  void ExpectTheSameJsonInBothLanguages() {
    std::string texts[2];
    for (int chinese = 0; chinese < 2; ++chinese) {
      InLanguage(chinese ? "zh_CN" : "en_US", {"--check", "--json"}, texts[chinese]);
    }
    Json::Value reports[2];
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(Json::Reader().parse(texts[i], reports[i])) << texts[i];
      EXPECT_EQ(texts[i].find(kValueStart), std::string::npos) << "no marks in JSON";
    }
    ASSERT_EQ(reports[0]["items"].size(), reports[1]["items"].size());
    for (Json::ArrayIndex i = 0; i < reports[0]["items"].size(); ++i) {
      const Json::Value& english = reports[0]["items"][i];
      const Json::Value& chinese = reports[1]["items"][i];
      EXPECT_EQ(english["name"], chinese["name"]);
      EXPECT_EQ(english["status"], chinese["status"]);
      EXPECT_EQ(english["reason"], chinese["reason"]) << english["name"].asString();
    }
  }
};

TEST_F(AgentLanguageTest, EveryLineIsInTheSystemsLanguageAfterARunWithFailures) {
  EXPECT_EQ(RunToEnd(), 0);
  ExpectEveryLineInTheSystemsLanguage("after a run with failures");
  ExpectTheSameJsonInBothLanguages();
}

// Code page 1252 cannot carry Chinese: with a Chinese display language there the reports are the
// English ones word for word, never Chinese turned into question marks.
TEST_F(AgentLanguageTest, AWindowsWithAnEnglishCodePageGetsEnglishWhateverItsDisplayLanguage) {
  if (!launcher_->IsWindows()) GTEST_SKIP() << "the ANSI code page is Windows'";
  EXPECT_EQ(RunToEnd(), 0);
  const std::vector<std::vector<std::string>> commands = {{"--check"},
                                                          {"--status", "--history", "3"}};
  for (const std::vector<std::string>& command : commands) {
    std::string english;
    const int status = InLanguage("en_US", command, english);
    for (const char* display : {"zh_CN", "en_US"}) {
      SCOPED_TRACE(command[0] + ", display language " + display + ", code page 1252");
      std::string output;
      EXPECT_EQ(OnAnEnglishCodePage(display, command, output), status);
      EXPECT_EQ(Words(output), Words(english));
    }
  }
}

// Settings others may read with a malformed key and a proxy with a password, a network
// configuration others may write, a registry file that is a folder, a damaged record: the
// problems too are told in the system's language.
TEST_F(AgentLanguageTest, EveryLineIsInTheSystemsLanguageInABrokenInstallation) {
  EXPECT_EQ(RunToEnd(), 0);
  settings_.Write(
      {{"COLLECT_KEY", "short"},
       {"PROXY", "http://agent:pw@127.0.0.1:3128"},
       {"LOCAL_CLIENT_URL", "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort())}});
  const std::string settings = install_ + "quillmark.ini";
  std::filesystem::copy_file(settings_.path(), settings,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(settings, std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  std::filesystem::permissions(install_ + "netcfg.ini", std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  if (!launcher_->IsWindows()) {
    std::filesystem::remove(install_ + "registry.reg");
    std::filesystem::create_directory(install_ + "registry.reg");
  }
  ASSERT_TRUE(WriteFileBytes(install_ + "log/last-run.json", "{\"format\":3,\"version\":"));
  ExpectEveryLineInTheSystemsLanguage("a broken installation, before its next run");
  EXPECT_EQ(RunToEnd(), 0);
  ExpectEveryLineInTheSystemsLanguage("a broken installation, after a run that could not start");
}

}  // namespace
