#include <gtest/gtest.h>

#include "setup_steps.h"
#include "test_folder.h"

namespace {

// Every "&" starts one of the five entities and no markup character stands in text: the
// definition stays well-formed whatever the folder's name.
TEST(TaskDefinitionXml, EscapesTheFolderInBothKinds) {
  const std::wstring folder = L"C:\\Tom & Jerry's \"<tools>\" \x4E2D\\";
  for (setup::TaskKind kind : {setup::TaskKind::kSystem, setup::TaskKind::kLogon}) {
    const std::wstring xml = setup::TaskDefinitionXml(kind, folder);
    const std::wstring escaped = L"C:\\Tom &amp; Jerry&apos;s &quot;&lt;tools&gt;&quot; \x4E2D";
    EXPECT_NE(xml.find(L"<Command>" + escaped + L"\\Quillmark.exe</Command>"), std::wstring::npos)
        << Utf8(xml);
    EXPECT_NE(xml.find(L"<WorkingDirectory>" + escaped + L"</WorkingDirectory>"),
              std::wstring::npos);
    for (size_t at = xml.find(L'&'); at != std::wstring::npos; at = xml.find(L'&', at + 1)) {
      const std::wstring rest = xml.substr(at, 6);
      EXPECT_TRUE(rest.rfind(L"&amp;", 0) == 0 || rest.rfind(L"&lt;", 0) == 0 ||
                  rest.rfind(L"&gt;", 0) == 0 || rest.rfind(L"&quot;", 0) == 0 ||
                  rest.rfind(L"&apos;", 0) == 0)
          << Utf8(rest);
    }
  }
}

TEST(WriteUtf16, WritesANewFileWithAByteOrderMark) {
  TestFolder folder;
  ASSERT_EQ(setup::WriteUtf16(folder / L"task.xml",
                              setup::TaskDefinitionXml(setup::TaskKind::kSystem,
                                                       L"C:\\Program Files\\Quillmark")),
            ERROR_SUCCESS);
  // A file that exists is never written through: another account may hold it open.
  EXPECT_EQ(setup::WriteUtf16(folder / L"task.xml", L"x"), static_cast<DWORD>(ERROR_FILE_EXISTS));
  const std::string bytes = TestFolder::Read(folder / L"task.xml");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                          (bytes.size() - 2) / 2);
  EXPECT_EQ(text,
            setup::TaskDefinitionXml(setup::TaskKind::kSystem, L"C:\\Program Files\\Quillmark"));
}

}  // namespace
