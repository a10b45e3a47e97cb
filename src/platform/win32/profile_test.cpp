#include "platform/profile.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/testing/win32_test_support.h"

namespace {

// What the system's own reader answers, which the agent's reader reproduces.
std::string SystemProfileString(const std::string& file, const char* section, const char* key,
                                const char* defaultValue) {
  std::vector<char> buffer(8192);
  const DWORD length = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), file.c_str());
  return std::string(buffer.data(), length);
}

// The agent reads each file once and looks its keys up in memory: file by file, key by key, the
// answers are the system's.
TEST(Profile, AnswersAsTheSystemsReaderDoes) {
  const std::string deploy =
      "; Quillmark deployment settings\r\n"
      "[DEPLOY]\r\n"
      "COLLECT_KEY=AAAAaaaa0000++++////BBBBbbbb1111CCCCccc\r\n"
      "\r\n"
      "; Base address of the collection service\r\n"
      "URL_D=https://collect.example:8443\r\n"
      "URL_YKP=https://log.example/\r\n"
      "CA_BUNDLE=ca-bundle.pem\r\n"
      ";LOCAL_CLIENT_URL=http://127.0.0.1:8100\r\n";
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"as the setup program writes it", deploy},
      {"line feeds only", "[DEPLOY]\nURL_D=https://lf.example\nURL_YKP=x\n"},
      {"blanks and tabs around names and values",
       "  [DEPLOY]  \r\n\t URL_D \t=  https://spaced.example  \t\r\nURL_YKP =\r\n"},
      {"letter case", "[deploy]\r\nurl_d=https://lower.example\r\nUrl_Ykp=Mixed\r\n"},
      {"quotes",
       "[DEPLOY]\r\nURL_D=\"  quoted  \"\r\nURL_YKP='single'\r\nCA_BUNDLE=\"half\r\n"
       "PROXY=in\"side\"\r\nCOLLECT_KEY=\"\"\r\n"},
      {"a key twice, a section twice",
       "[DEPLOY]\r\nURL_D=first\r\nURL_D=second\r\n[OTHER]\r\nURL_YKP=other\r\n"
       "[DEPLOY]\r\nURL_YKP=in the second section\r\n"},
      {"a key without \"=\" before the same key with one", "[DEPLOY]\r\nURL_D\r\nURL_D=later\r\n"},
      {"a comment that looks like a key", "[DEPLOY]\r\n;URL_D=commented\r\nURL_YKP=y\r\n"},
      {"a value in GBK", "[DEPLOY]\r\nCA_BUNDLE=C:\\\xD6\xD0\xCE\xC4\\ca.pem\r\n"},
      {"no line end at the end", "[DEPLOY]\r\nURL_D=https://last.example"},
      {"keys before any section", "URL_D=nowhere\r\n[DEPLOY]\r\nURL_YKP=y\r\n"},
      {"a header without its bracket", "[DEPLOY]\r\nURL_D=a\r\n[BROKEN\r\nURL_YKP=b\r\n"},
      {"^Z at the end", "[DEPLOY]\r\nURL_D=https://dos.example\x1a"},
      {"UTF-16LE with a byte-order mark",
       std::string("\xFF\xFE[\0D\0E\0P\0L\0O\0Y\0]\0\r\0\n\0U\0R\0L\0_\0D\0=\0-N\x87"
                   "e\r\0\n\0",
                   42)},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF[DEPLOY]\r\nURL_D=https://bom.example/\xE4\xB8\xAD\r\n"},
      {"empty", ""},
      {"blanks inside the brackets", "[ DEPLOY ]\r\nURL_D=inner\r\n"},
      {"carriage returns only", "[DEPLOY]\rURL_D=cr\rURL_YKP=y\r"},
  };
  const struct {
    const char* section;
    const char* key;
    const char* defaultValue;
  } lookups[] = {
      {"DEPLOY", "URL_D", "default"},
      {"DEPLOY", "URL_YKP", "default  "},
      {"DEPLOY", "CA_BUNDLE", ""},
      {"DEPLOY", "COLLECT_KEY", ""},
      {"DEPLOY", "PROXY", ""},
      {"deploy", "url_d", ""},
      {"DEPLOY", "LOCAL_CLIENT_URL", "d"},
      {"OTHER", "URL_YKP", ""},
      {"MISSING", "URL_D", "default"},
  };
  TemporaryFolder folder;
  int index = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    // A name of its own each: the system keeps profiles it has read in a cache.
    const std::wstring widePath = folder.path() + L"settings" + std::to_wstring(index++) + L".ini";
    WriteFileBytes(widePath, file.bytes);
    const std::string path = Ansi(widePath);
    for (const auto& lookup : lookups) {
      SCOPED_TRACE(std::string(lookup.section) + "/" + lookup.key);
      EXPECT_EQ(ReadProfileString(path, lookup.section, lookup.key, lookup.defaultValue, 4096),
                SystemProfileString(path, lookup.section, lookup.key, lookup.defaultValue));
    }
  }
}

TEST(Profile, LongValuesAreCutToTheMaximum) {
  TemporaryFolder folder;
  const std::wstring path = folder.path() + L"netcfg.ini";
  const std::string longValue(3000, 'v');
  WriteFileBytes(path,
                 "[NET_CONFIG]\r\nURL_D=https://collect.example\r\nlong=" + longValue + "\r\n");
  const std::string file = Ansi(path);
  EXPECT_EQ(ReadProfileString(file, "NET_CONFIG", "long", ""), longValue.substr(0, 255));
  EXPECT_EQ(ReadProfileString(file, "NET_CONFIG", "long", "", 100000), longValue);
  EXPECT_EQ(ReadProfileString(file, "NET_CONFIG", "URL_D", "", 5), "https");
  EXPECT_EQ(ReadProfileString(Ansi(folder.path() + L"missing.ini"), "NET_CONFIG", "URL_D", "d"),
            "d");
}

}  // namespace
