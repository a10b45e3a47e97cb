#include <gtest/gtest.h>

#include "msi_plan.h"
#include "test_folder.h"

namespace {

TEST(ActionData, RoundTripsFieldsAndRefusesLineBreaks) {
  std::wstring data;
  ASSERT_TRUE(setup::EncodeActionData(
      {{L"FOLDER", L"C:\\Quill & Co"}, {L"URL_D", L"https://x/?a=b"}, {L"PROXY", L""}}, data));
  std::map<std::wstring, std::wstring> fields;
  ASSERT_TRUE(setup::DecodeActionData(data, fields));
  EXPECT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[L"FOLDER"], L"C:\\Quill & Co");
  EXPECT_EQ(fields[L"URL_D"], L"https://x/?a=b");
  EXPECT_EQ(fields[L"PROXY"], L"");

  EXPECT_FALSE(setup::EncodeActionData({{L"URL_D", L"https://x\nCOLLECT_KEY=y"}}, data));
  EXPECT_FALSE(setup::DecodeActionData(L"FOLDER=C:\\x\nno field\n", fields));
  EXPECT_FALSE(setup::DecodeActionData(L"=value\n", fields));
}

TEST(CompareVersions, ComparesAllFourFieldsAsNumbers) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {
      {L"5.0.0.5", L"5.0.0.4", 1},  {L"5.0.0.5", L"5.0.0.5", 0}, {L"5.0.0.5", L"5.0.1", -1},
      {L"5.0.0.10", L"5.0.0.9", 1}, {L"5.0", L"5.0.0.0", 0},     {L"4.9.9.9", L"5.0.0.0", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup::CompareVersions(c.a, c.b), c.expected) << Utf8(c.a) << " " << Utf8(c.b);
  }
}

TEST(PlanInstall, DecidesWhereTheSettingsComeFromOrWhyNothingIsInstalled) {
  TestFolder folder;
  const std::wstring fresh = folder / L"fresh";
  const std::wstring installed = folder / L"installed";
  CreateDirectoryW(installed.c_str(), nullptr);
  TestFolder::Write(installed + L"\\quillmark.ini", "[DEPLOY]\r\n");
  TestFolder::Write(installed + L"\\Quillmark.exe", "x");
  const std::wstring foreign = folder / L"foreign";
  CreateDirectoryW(foreign.c_str(), nullptr);
  TestFolder::Write(foreign + L"\\notes.txt", "x");
  const std::wstring file = folder / L"deploy.ini";
  TestFolder::Write(file, "[DEPLOY]\r\nCOLLECT_KEY=" + Utf8(kTestKey) +
                              "\r\nLOG_KEY=" + Utf8(kTestKey) +
                              "\r\nINFOQRY_APPID=0123456789abcdef0123456789abcdef\r\n"
                              "URL_D=https://file.example\r\nURL_YKP=https://file.example\r\n");

  enum Settings { kNone, kProperties, kFile, kFileAndProperty };
  struct Case {
    const char* what;
    std::wstring folder;
    Settings settings;
    std::wstring previousFolder;
    std::wstring setupProgramFolder;
    std::wstring installedVersion;
    std::string expected;  // "written", "kept" or the refusal
  } cases[] = {
      {"first installation with properties", fresh, kProperties, L"", L"", L"", "written"},
      {"first installation with a settings file", fresh, kFile, L"", L"", L"", "written"},
      {"first installation without settings", fresh, kNone, L"", L"", L"",
       "The setting COLLECT_KEY is missing (COLLECT_KEY=...). Setup made no changes."},
      {"upgrade without settings", installed, kNone, installed + L"\\", L"", L"5.0.0.4", "kept"},
      {"upgrade with settings", installed, kProperties, installed, L"", L"5.0.0.4", "written"},
      {"both a file and a property", fresh, kFileAndProperty, L"", L"", L"",
       "Give the settings either in a file (SETTINGS=) or as properties, not both. Setup made "
       "no changes."},
      {"a newer version installed", installed, kNone, installed, L"", L"5.0.0.6",
       "Quillmark 5.0.0.6 is installed, newer than this package's 5.0.0.5: uninstall it first "
       "to install an older version. Setup made no changes."},
      {"an upgrade into another folder", fresh, kProperties, installed, L"", L"5.0.0.4",
       "Quillmark is installed in " + Utf8(installed) +
           " and an upgrade stays there: to move it "
           "to " +
           Utf8(fresh) + ", uninstall it first. Setup made no changes."},
      {"installed by the setup program", fresh, kProperties, L"", L"C:\\Quillmark", L"",
       "Quillmark is installed by its setup program in C:\\Quillmark: uninstall it first "
       "(\"C:\\Quillmark\\uninstall.exe\" /S), then install this package. Setup made no "
       "changes."},
      {"a folder of other files", foreign, kProperties, L"", L"", L"",
       "The folder " + Utf8(foreign) +
           " holds files that are not Quillmark's: choose a new or "
           "empty folder (INSTALLDIR=). Setup made no changes."},
  };
  for (const Case& c : cases) {
    setup::InstallRequest request;
    request.folder = c.folder + L"\\";
    request.previousFolder = c.previousFolder;
    request.setupProgramFolder = c.setupProgramFolder;
    request.version = L"5.0.0.5";
    if (!c.installedVersion.empty()) request.installedVersions = {c.installedVersion};
    if (c.settings == kProperties) request.settings = CompleteTestSettings();
    if (c.settings == kFile || c.settings == kFileAndProperty) request.settingsFile = file;
    if (c.settings == kFileAndProperty) request.settings.proxy = L"http://proxy.example";

    setup::InstallPlan plan;
    const std::string problem = Utf8(setup::PlanInstall(request, plan));
    if (c.expected == "written" || c.expected == "kept") {
      EXPECT_EQ(problem, "") << c.what;
      EXPECT_EQ(plan.folder, c.folder) << c.what;
      EXPECT_EQ(plan.writeSettings, c.expected == "written") << c.what;
      EXPECT_EQ(plan.firstInstall, c.folder == fresh) << c.what;
    } else {
      EXPECT_EQ(problem, c.expected) << c.what;
    }
    if (c.settings == kFile) {
      EXPECT_EQ(plan.settings.urlD, L"https://file.example") << c.what;
    }
  }
}

}  // namespace
