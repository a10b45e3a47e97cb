// Quillmark.com and `--check` of Quillmark.exe as an administrator sees them in a Command Prompt.
#include "platform/win32/companion.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/message.h"
#include "platform/win32/testing/win32_test_support.h"

namespace {

TEST(Companion, ArgumentsAreTakenAsTheyWereWritten) {
  const struct {
    const wchar_t* commandLine;
    const wchar_t* arguments;
  } cases[] = {
      {L"Quillmark --check --json", L" --check --json"},
      {L"\"C:\\Program Files\\Quillmark\\Quillmark.com\" --check", L" --check"},
      {L"\"C:\\a b\\Quillmark\"--check", L"--check"},
      {L"Quillmark.com\t\"a \\\"b\\\"\"", L"\t\"a \\\"b\\\"\""},
      {L"Quillmark", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArgumentsAfterProgramName(c.commandLine), c.arguments) << Ansi(c.commandLine);
  }
}

// Wine starts every program elevated, so the refusal itself only shows on Windows: its words here.
TEST(Companion, AFailedStartSaysWhatToDo) {
  const std::string elevation = Message(TextId::kNeedsAdministrator).English();
  EXPECT_NE(elevation.find("administrator rights"), std::string::npos);
  EXPECT_NE(elevation.find("Run as administrator"), std::string::npos);
  const std::string missing =
      Message(TextId::kCannotStartProgram, "C:\\Q\\Quillmark.exe", "not found").English();
  EXPECT_EQ(missing, "Quillmark: cannot start C:\\Q\\Quillmark.exe: not found");
}

// Output comes in reads of any length: a character a read cuts waits for the next one, and bytes
// that can never complete one are converted as they are, never kept.
TEST(Companion, ACharacterCutByAReadWaitsForItsRest) {
  const std::string han = u8"\u6C49";       // 3 bytes
  const std::string clef = u8"\U0001D11E";  // 4 bytes
  struct Case {
    std::string bytes;
    std::wstring text;
    size_t kept;
  } cases[] = {
      {"plain", L"plain", 0},
      {"a" + han.substr(0, 1), L"a", 1},
      {"a" + han.substr(0, 2), L"a", 2},
      {"a" + han, L"a\u6C49", 0},
      {"b" + clef.substr(0, 1), L"b", 1},
      {"b" + clef.substr(0, 3), L"b", 3},
      {"b" + clef, L"b\U0001D11E", 0},
      {"c\x80\x80\x80\x80\x80", L"c\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 0},
  };
  for (Case& c : cases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(TakeCompleteUtf8(bytes), c.text) << Ansi(c.text);
    EXPECT_EQ(bytes, c.bytes.substr(c.bytes.size() - c.kept));
  }
}

// Runs `command` with cmd.exe in `folder`, with a console of its own (none shows) and its output
// in a file: its exit status, what it wrote in `output`.
DWORD RunInCommandPrompt(const std::wstring& command, const std::wstring& folder,
                         std::string& output) {
  // A file for each command: the console's host may hold the last one open a moment longer.
  static int commands = 0;
  const std::wstring file = folder + L"cmd-output-" + std::to_wstring(++commands) + L".txt";
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(out, INVALID_HANDLE_VALUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"cmd.exe /c " + command;
  DWORD status = 0xFFFFFFFF;
  if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     folder.c_str(), &startup, &process)) {
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  output.clear();
  HANDLE in = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  char buffer[4096];
  DWORD got = 0;
  while (in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got) {
    output.append(buffer, got);
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  return status;
}

bool IsUtf8(const std::string& text) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

void CopyBeside(const std::wstring& name, const std::wstring& folder) {
  const std::wstring bin = TestProgramPath().substr(0, TestProgramPath().find_last_of(L'\\') + 1);
  ASSERT_TRUE(CopyFileW((bin + name).c_str(), (folder + name).c_str(), FALSE)) << Ansi(name);
}

// Quillmark.exe and Quillmark.com in a folder whose name code page 936 cannot spell, started
// from another folder that has settings of its own.
TEST(Companion, TheCheckOfTheProgramsOwnFolderShowsInACommandPrompt) {
  TemporaryFolder root;
  const std::wstring install = root.path() + L"install-\xD55C\xAE00\\";  // Hangul
  const std::wstring caller = root.path() + L"caller\\";
  ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(caller.c_str(), nullptr));
  CopyBeside(L"Quillmark.exe", install);
  CopyBeside(L"Quillmark.com", install);
  // The program's settings: COLLECT_KEY malformed, a relative CA_BUNDLE beside the program.
  WriteFileBytes(install + L"quillmark.ini",
                 "[DEPLOY]\r\nCOLLECT_KEY=short\r\nLOG_KEY=" + std::string(39, 'L') +
                     "\r\nINFOQRY_APPID=" + std::string(32, 'a') +
                     "\r\nURL_D=https://127.0.0.1:1\r\nURL_YKP=https://127.0.0.1:1\r\n"
                     "CA_BUNDLE=ca.pem\r\nLOCAL_CLIENT_URL=http://\xB1\xBE\xBB\xFA:1\r\n");
  WriteFileBytes(install + L"ca.pem", "-----BEGIN CERTIFICATE-----\r\n");
  // The caller's folder holds other settings (LOG_KEY missing) that must not be read.
  WriteFileBytes(caller + L"quillmark.ini",
                 "[DEPLOY]\r\nCOLLECT_KEY=" + std::string(39, 'C') + "\r\n");

  std::string text;
  // "Quillmark" without extension: cmd takes the .com before the .exe.
  EXPECT_EQ(RunInCommandPrompt(L"\"" + install + L"Quillmark\" --check", caller, text), 1u) << text;
  EXPECT_NE(text.find("Quillmark 5.0.0.5 check"), std::string::npos) << text;
  EXPECT_NE(text.find("  PROBLEM  COLLECT_KEY"), std::string::npos) << text;
  EXPECT_NE(text.find("  ok       LOG_KEY"), std::string::npos) << text;
  EXPECT_NE(text.find("  ok       CA_BUNDLE"), std::string::npos) << text;
  EXPECT_NE(text.find(" problems: the run would not work as it should."), std::string::npos);

  std::string json;
  EXPECT_EQ(RunInCommandPrompt(L"\"" + install + L"Quillmark\" --check --json", caller, json), 1u);
  // ASCII, whatever the console's code page: LOCAL_CLIENT_URL's host "本机" (GBK in the file) as
  // escapes; the reasons in English.
  for (char c : json) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << json;
  EXPECT_NE(json.find("http://\\u672c\\u673a:1"), std::string::npos) << json;
  EXPECT_NE(json.find("malformed: it must be 39 Base64-alphabet characters"), std::string::npos)
      << json;

  // The exit status of `--help` and of an unknown argument, whose usage goes to standard error.
  EXPECT_EQ(RunInCommandPrompt(L"\"" + install + L"Quillmark\" --help", caller, text), 0u);
  EXPECT_EQ(text.rfind("Usage: quillmark", 0), 0u) << text;
  EXPECT_EQ(RunInCommandPrompt(L"\"" + install + L"Quillmark\" --bogus", caller, text), 2u);
  EXPECT_NE(text.find("unexpected argument '--bogus'"), std::string::npos) << text;
}

std::string InCodePage(UINT codePage, const std::string& utf8) {
  const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), -1, nullptr, 0);
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), -1, &text[0], wide);
  const int size = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.c_str(), -1, &bytes[0], size, nullptr, nullptr);
  return bytes.substr(0, bytes.size() - 1);
}

// A Chinese report through Quillmark.com into a file, as `Quillmark --check > report.txt` leaves
// it: in the code page chcp set, so that `type report.txt` shows it.
TEST(Companion, AChineseReportIsWrittenInTheConsolesCodePage) {
  TemporaryFolder root;
  CopyBeside(L"Quillmark.exe", root.path());
  CopyBeside(L"Quillmark.com", root.path());
  for (UINT codePage : {936u, 65001u}) {
    SCOPED_TRACE(codePage);
    std::string text;
    const std::wstring command = L"\"chcp " + std::to_wstring(codePage) +
                                 L" >nul & set \"QUILLMARK_LANG=zh_CN\" & \"" + root.path() +
                                 L"Quillmark\" --check\"";
    EXPECT_EQ(RunInCommandPrompt(command, root.path(), text), 1u) << text;
    for (const char* line :
         {u8"Quillmark 5.0.0.5 安装检查\r\n\r\n部署设置\r\n  异常  配置文件    不存在：",
          u8"  正常  netcfg.ini  不存在（", u8"个问题：采集无法正常进行。"}) {
      EXPECT_NE(text.find(InCodePage(codePage, line)), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(IsUtf8(text), codePage == 65001u);
  }
}

TEST(Companion, WithoutTheProgramItSaysWhyAndFails) {
  TemporaryFolder folder;
  CopyBeside(L"Quillmark.com", folder.path());
  std::string text;
  EXPECT_EQ(RunInCommandPrompt(L"\"" + folder.path() + L"Quillmark\" --check", folder.path(), text),
            kCannotStartStatus);
  EXPECT_NE(text.find("Quillmark: cannot start "), std::string::npos) << text;
}

}  // namespace
