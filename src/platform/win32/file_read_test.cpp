#include "platform/file_read.h"

#include <gtest/gtest.h>

#include "platform/win32/testing/win32_test_support.h"

namespace {

// A path that leads to a named pipe: the agent connects to it (Windows opens pipes that way), but
// says who it is for identification only, reads nothing from it, and does not wait on it.
TEST(FileRead, ANamedPipeInPlaceOfAFileIsRefusedWithoutReadingIt) {
  const std::wstring name =
      L"\\\\.\\pipe\\quillmark-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::string contents;
  Message reason;
  EXPECT_FALSE(ReadBoundedFile(Ansi(name), kIniFileLimit, contents, FileTrust::kAny, &reason));
  EXPECT_EQ(reason.English(), "not a regular file");
  CloseHandle(pipe);
}

}  // namespace
