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
  // The registered installation with its settings gone (a repair), and an installation that is
  // not registered (what a standard user may plant at the root of C:).
  const std::wstring gone = folder / L"settings gone";
  CreateDirectoryW(gone.c_str(), nullptr);
  TestFolder::Write(gone + L"\\Quillmark.exe", "x");
  const std::wstring foreign = folder / L"foreign";
  CreateDirectoryW(foreign.c_str(), nullptr);
  TestFolder::Write(foreign + L"\\notes.txt", "x");
  const std::wstring file = folder / L"deploy.ini";
  TestFolder::Write(file, "[DEPLOY]\r\nCOLLECT_KEY=" + Utf8(kTestKey) +
                              "\r\nLOG_KEY=" + Utf8(kTestKey) +
                              "\r\nINFOQRY_APPID=0123456789abcdef0123456789abcdef\r\n"
                              "URL_D=https://file.example\r\nURL_YKP=https://file.example\r\n");

  enum Settings { kNone, kProperties, kFile, kFileAndProperty, kFileInPackageFolder };
  struct Case {
    const char* what;
    std::wstring folder;
    Settings settings;
    bool repair;
    std::wstring previousFolder;
    std::wstring setupProgramFolder;
    std::wstring installedVersion;
    std::string expected;  // "written", "kept" or the refusal
  } cases[] = {
      {"first installation with properties", fresh, kProperties, false, L"", L"", L"", "written"},
      {"first installation with a settings file", fresh, kFile, false, L"", L"", L"", "written"},
      {"first installation without settings", fresh, kNone, false, L"", L"", L"",
       "The setting COLLECT_KEY is missing (COLLECT_KEY=...). Setup made no changes."},
      {"upgrade without settings", installed, kNone, false, installed + L"\\", L"", L"5.0.0.4",
       "kept"},
      {"upgrade with settings", installed, kProperties, false, installed, L"", L"5.0.0.4",
       "written"},
      {"both a file and a property", fresh, kFileAndProperty, false, L"", L"", L"",
       "Give the settings either in a file (SETTINGS=) or as properties, not both. Setup made "
       "no changes."},
      {"a newer version installed", installed, kNone, false, installed, L"", L"5.0.0.6",
       "Quillmark 5.0.0.6 is installed, newer than this package's 5.0.0.5: uninstall it first "
       "to install an older version. Setup made no changes."},
      {"an upgrade into another folder", fresh, kProperties, false, installed, L"", L"5.0.0.4",
       "Quillmark is installed in " + Utf8(installed) +
           " and an upgrade stays there: to move it "
           "to " +
           Utf8(fresh) + ", uninstall it first. Setup made no changes."},
      {"installed by the setup program", fresh, kProperties, false, L"", L"C:\\Quillmark", L"",
       "Quillmark is installed by its setup program in C:\\Quillmark: uninstall it first "
       "(\"C:\\Quillmark\\uninstall.exe\" /S), then install this package. Setup made no "
       "changes."},
      {"a folder of other files", foreign, kProperties, false, L"", L"", L"",
       "The folder " + Utf8(foreign) +
           " holds files that are not Quillmark's: choose a new or "
           "empty folder (INSTALLDIR=). Setup made no changes."},
      {"repair without settings", installed, kNone, true, L"", L"", L"", "kept"},
      {"repair with the settings gone", gone, kNone, true, L"", L"", L"", "kept, missing"},
      {"repair with the folder gone", fresh, kNone, true, L"", L"", L"", "kept, missing"},
      {"an installation that is not registered", installed, kProperties, false, L"", L"", L"",
       "The folder " + Utf8(installed) +
           " exists already, and it is neither the installation registered on this computer nor "
           "one its uninstall left: setup takes only a folder it creates, since whoever made "
           "this one could change what the agent runs and reads. Remove it, or choose a folder "
           "that does not exist yet (INSTALLDIR=). Setup made no changes."},
      {"a settings file named in the package's folder", fresh, kFileInPackageFolder, false, L"",
       L"", L"", "written"},
  };
  for (const Case& c : cases) {
    setup::InstallRequest request;
    request.folder = c.folder + L"\\";
    request.previousFolder = c.previousFolder;
    request.repair = c.repair;
    request.packageFolder = folder.path();
    request.setupProgramFolder = c.setupProgramFolder;
    request.version = L"5.0.0.5";
    if (!c.installedVersion.empty()) request.installedVersions = {c.installedVersion};
    if (c.settings == kProperties) request.settings = CompleteTestSettings();
    if (c.settings == kFile || c.settings == kFileAndProperty) request.settingsFile = file;
    if (c.settings == kFileAndProperty) request.settings.proxy = L"http://proxy.example";
    if (c.settings == kFileInPackageFolder) request.settingsFile = L"deploy.ini";

    setup::InstallPlan plan;
    const std::string problem = Utf8(setup::PlanInstall(request, plan));
    if (c.expected == "written" || c.expected.rfind("kept", 0) == 0) {
      EXPECT_EQ(problem, "") << c.what;
      EXPECT_EQ(plan.folder, c.folder) << c.what;
      EXPECT_EQ(plan.writeSettings, c.expected == "written") << c.what;
      EXPECT_EQ(plan.firstInstall, c.folder != installed) << c.what;
      EXPECT_EQ(plan.settingsMissing, c.expected == "kept, missing") << c.what;
      // What a rollback removes: only a folder the installation creates.
      EXPECT_EQ(plan.created, c.folder == fresh ? fresh : L"") << c.what;
    } else {
      EXPECT_EQ(problem, c.expected) << c.what;
    }
    if (c.settings == kFile || c.settings == kFileInPackageFolder) {
      EXPECT_EQ(plan.settings.urlD, L"https://file.example") << c.what;
    }
  }
}

}  // namespace
