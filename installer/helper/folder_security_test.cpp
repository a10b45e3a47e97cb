#include <gtest/gtest.h>
#include <windows.h>
// needs the declarations of windows.h first
#include <sddl.h>

#include "file_handles.h"
#include "folder_trust.h"
#include "setup_steps.h"
#include "test_folder.h"

namespace {

const std::string kInstallSddl = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

// A folder that looks like an installation: the programs, its settings and a log.
void WriteInstallation(const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW((folder + L"\\log").c_str(), nullptr);
  for (const wchar_t* name : {L"Quillmark.exe", L"UNINSTALL.EXE", L"uninstall.dat",
                              L"quillmark.ini", L"netcfg.ini", L"ca-bundle.pem", L"log\\x.log"}) {
    TestFolder::Write(folder + L"\\" + name, "x");
  }
}

// The record an uninstall leaves, removed again with the test.
class LeftFolderRecord {
 public:
  explicit LeftFolderRecord(const std::wstring& folder) : folder_(folder) {
    setup::RecordFolderLeftByUninstall(folder, setup::StepLog(L""));
  }
  ~LeftFolderRecord() { setup::ForgetFolderLeftByUninstall(folder_); }

 private:
  std::wstring folder_;
};

TEST(CheckInstallFolder, TakesANewFolderTheRegisteredInstallationOrOneItsUninstallLeft) {
  TestFolder folder;
  WriteInstallation(folder / L"installed");
  // What a standard user can make at the root of C: before an administrator installs there.
  WriteInstallation(folder / L"planted");
  CreateDirectoryW((folder / L"empty").c_str(), nullptr);
  CreateDirectoryW((folder / L"left").c_str(), nullptr);
  CreateDirectoryW((folder / L"left\\log").c_str(), nullptr);
  TestFolder::Write(folder / L"left\\log\\quillmark.log", "x");
  WriteInstallation(folder / L"left with settings");
  const LeftFolderRecord left(folder / L"left");
  CreateDirectoryW((folder / L"foreign").c_str(), nullptr);
  TestFolder::Write(folder / L"foreign\\Quillmark.exe", "x");
  TestFolder::Write(folder / L"foreign\\notes.txt", "x");
  TestFolder::Write(folder / L"a file", "x");

  using Kind = setup::InstallFolderKind;
  const std::wstring registered = folder / L"installed";
  struct Case {
    std::wstring folder;
    DWORD expected;
    Kind kind;
  } cases[] = {
      {folder / L"new\\deeper", ERROR_SUCCESS, Kind::kNew},
      {folder / L"installed\\", ERROR_SUCCESS, Kind::kRegistered},
      {folder / L"left", ERROR_SUCCESS, Kind::kLeftByUninstall},
      {folder / L"planted", ERROR_ALREADY_EXISTS, Kind::kNew},
      {folder / L"empty", ERROR_ALREADY_EXISTS, Kind::kNew},
      {folder / L"foreign", ERROR_DIR_NOT_EMPTY, Kind::kNew},
      {folder / L"a file", ERROR_DIRECTORY, Kind::kNew},
      {L"C:\\", ERROR_BAD_PATHNAME, Kind::kNew},
      {L"C:", ERROR_BAD_PATHNAME, Kind::kNew},
  };
  for (const Case& c : cases) {
    const setup::FolderCheck check = setup::CheckInstallFolder(c.folder, registered);
    EXPECT_EQ(check.error, c.expected) << Utf8(c.folder);
    if (c.expected == ERROR_SUCCESS) {
      EXPECT_EQ(check.kind, c.kind) << Utf8(c.folder);
    }
  }
  // The record names one folder: another one with the same entries is not taken for it.
  EXPECT_EQ(setup::CheckInstallFolder(folder / L"left with settings", L"").error,
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  const std::string refusal = Utf8(setup::FolderProblemText(
      setup::CheckInstallFolder(folder / L"planted", registered), folder / L"planted", L"/D="));
  EXPECT_EQ(refusal, "The folder " + Utf8(folder / L"planted") +
                         " exists already, and it is neither the installation registered on this "
                         "computer nor one its uninstall left: setup takes only a folder it "
                         "creates, since whoever made this one could change what the agent runs "
                         "and reads. Remove it, or choose a folder that does not exist yet (/D=).");
}

// Who may change a folder, judged on its owner and access list as Windows would keep them.
TEST(WhoElseMayChange, OnlyAdministrationMayOwnOrChangeTheFolders) {
  using Use = setup::FolderUse;
  struct Case {
    const wchar_t* sddl;
    Use use;
    std::string problem;  // "": accepted; else a part of the reason
  } cases[] = {
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", Use::kInstallation, ""},
      // C:\ as Windows sets it up: users may add folders, and own what they add.
      {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:PAI(A;OICI;FA;;;BA)"
       L"(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;;0x4;;;AU)(A;OICIIO;SDGXGWGR;;;AU)"
       L"(A;OICIIO;GA;;;CO)",
       Use::kAbove, ""},
      {L"O:BAD:(A;;0x4;;;AU)", Use::kInstallation, "lets Authenticated Users (S-1-5-11) add files"},
      // A folder a standard user made at the root of C:.
      {L"O:S-1-5-21-1-2-3-1001D:(A;ID;FA;;;S-1-5-21-1-2-3-1001)(A;ID;FA;;;BA)", Use::kAbove,
       "its owner is S-1-5-21-1-2-3-1001"},
      {L"O:BAD:(A;OICIID;0x1301bf;;;AU)", Use::kAbove,
       "lets Authenticated Users (S-1-5-11) delete or rename what it holds"},
      {L"O:BAD:(A;;WD;;;BU)", Use::kAbove, "lets Users (S-1-5-32-545) change its access list"},
      {L"O:BA", Use::kAbove, "it has no access list"},
      // A denial, and what the folder passes on only, give no right to the folder itself.
      {L"O:BAD:(D;;FA;;;WD)(A;OICIIO;FA;;;WD)(A;;FA;;;BA)", Use::kInstallation, ""},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr))
        << Utf8(c.sddl);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const std::string problem =
        Utf8(setup::WhoElseMayChange(owner, present ? dacl : nullptr, c.use));
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << Utf8(c.sddl);
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << Utf8(c.sddl) << ": " << problem;
    }
    LocalFree(descriptor);
  }
}

TEST(ProtectInstallFolder, CreatesTheFolderAndThoseAboveItProtectedAndRefusesOthers) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  const std::wstring install = folder / L"Program Files\\Quillmark";
  setup::Handle held;
  std::wstring created;
  ASSERT_EQ(setup::ProtectInstallFolder(install, L"", log, &held, &created), ERROR_SUCCESS);
  EXPECT_TRUE(held.valid());
  EXPECT_EQ(Utf8(created), Utf8(folder / L"Program Files"));
  const std::string steps = ReadStepLog(folder);
  EXPECT_NE(steps.find("folder above it created with " + kInstallSddl + ": " +
                       Utf8(folder / L"Program Files")),
            std::string::npos)
      << steps;
  EXPECT_NE(steps.find("install folder created with " + kInstallSddl + ": " + Utf8(install)),
            std::string::npos)
      << steps;
  // Held without sharing its deletion: no one can move it aside while setup works in it.
  EXPECT_FALSE(MoveFileW(install.c_str(), (folder / L"moved").c_str()));
  held.reset();

  // Not registered: the folder just made is not taken a second time.
  EXPECT_EQ(setup::ProtectInstallFolder(install, L"", log),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  TestFolder::Write(install + L"\\other.dll", "x");
  EXPECT_EQ(setup::ProtectInstallFolder(install, install, log),
            static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_EQ(ReadStepLog(folder).find("given"), std::string::npos) << "nothing was changed";
  EXPECT_NE(ReadStepLog(folder).find("refused: The folder " + Utf8(install)), std::string::npos);
}

// A folder planted after setup's first look is refused when setup begins, with the reason, and
// setup deletes nothing in it: whoever controls it could make any name there lead elsewhere.
TEST(BeginInstall, LeavesAFolderItRefusesAsItWas) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  const std::wstring planted = folder / L"Quillmark";
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  for (const wchar_t* name : {L"setup-new", L"setup-old"}) {
    ASSERT_TRUE(CreateDirectoryW((planted + L"\\" + name).c_str(), nullptr));
    ASSERT_TRUE(TestFolder::Write(planted + L"\\" + name + L"\\planted.txt", "x"));
  }
  setup::Handle held;
  std::wstring created;
  std::wstring failure;
  EXPECT_EQ(setup::BeginInstall(planted, L"", log, held, created, failure),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(Utf8(failure).find("exists already"), std::string::npos) << Utf8(failure);
  EXPECT_NE(Utf8(failure).find("(/D=)"), std::string::npos) << Utf8(failure);
  EXPECT_FALSE(held.valid());
  EXPECT_TRUE(created.empty());
  EXPECT_TRUE(TestFolder::Exists(planted + L"\\setup-new\\planted.txt"));
  EXPECT_TRUE(TestFolder::Exists(planted + L"\\setup-old\\planted.txt"));
}

TEST(ProtectInstallFolder, GivesTheRegisteredInstallationAndItsFilesTheirListsAgain) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  const std::wstring install = folder / L"Quillmark";
  WriteInstallation(install);
  CreateDirectoryW((install + L"\\setup-new").c_str(), nullptr);
  TestFolder::Write(install + L"\\setup-new\\Quillmark.exe", "x");
  ASSERT_EQ(setup::ProtectInstallFolder(install, install, log), ERROR_SUCCESS);
  ASSERT_EQ(setup::ProtectLogFolder(install, log), ERROR_SUCCESS);
  const std::string steps = ReadStepLog(folder);
  for (const std::string& line :
       {"install folder given " + kInstallSddl + ": " + Utf8(install),
        "kept file given O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY): " + Utf8(install + L"\\quillmark.ini"),
        "kept file given O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU): " +
            Utf8(install + L"\\netcfg.ini"),
        "removed what an interrupted setup left: " + Utf8(install + L"\\setup-new"),
        "log folder given O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY): " + Utf8(install + L"\\log"),
        "kept file given O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY): " + Utf8(install + L"\\log\\x.log")}) {
    EXPECT_NE(steps.find(line), std::string::npos) << line << "\n" << steps;
  }
  EXPECT_FALSE(TestFolder::Exists(install + L"\\setup-new"));

  // A log file with another name elsewhere (a hard link) is not taken over.
  ASSERT_TRUE(TestFolder::Write(folder / L"elsewhere.txt", "x"));
  ASSERT_TRUE(CreateHardLinkW((install + L"\\log\\linked.log").c_str(),
                              (folder / L"elsewhere.txt").c_str(), nullptr));
  EXPECT_EQ(setup::ProtectLogFolder(install, log), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
  EXPECT_NE(ReadStepLog(folder).find("not taken over: a link or a file with another name "
                                     "elsewhere: " +
                                     Utf8(install + L"\\log\\linked.log")),
            std::string::npos);
}

TEST(ProtectLogFolder, ANewLogFolderGetsItsProtectedList) {
  TestFolder folder;
  setup::StepLog log(folder / L"steps.log");
  ASSERT_EQ(setup::ProtectLogFolder(folder.path(), log), ERROR_SUCCESS);
  EXPECT_NE(ReadStepLog(folder).find("log folder created with "
                                     "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY): " +
                                     Utf8(folder / L"log")),
            std::string::npos)
      << ReadStepLog(folder);
}

}  // namespace
