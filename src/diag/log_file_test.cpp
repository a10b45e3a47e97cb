// The diagnostic log file: rotated by size, begun anew when something else stands at its name.
#include "diag/log_file.h"

#include <gtest/gtest.h>
#include <spdlog/details/os.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/paths.h"
#include "testsupport/temp_dir.h"

namespace {

std::shared_ptr<spdlog::logger> Logger(std::shared_ptr<LogFileSink> sink) {
  auto logger = std::make_shared<spdlog::logger>("test", sink);
  logger->set_pattern("%v");
  return logger;
}

// A line's end as the log writes it ("\r\n" on Windows).
const size_t kEol = std::string(spdlog::details::os::default_eol).size();

TEST(LogFile, RotatesAtItsSizeKeepingTheNewestFiles) {
  TempDir dir;
  const std::string path = dir.File("quillmark.log");
  Message error;
  std::string setAside;
  const size_t line = 29 + kEol;
  auto sink = LogFileSink::Open(path, 3 * line + 10, 2, error, setAside);
  ASSERT_TRUE(sink) << error;
  auto logger = Logger(sink);
  for (int i = 0; i < 12; ++i) logger->info("line {:02} of the log, 30 bytes.", i);
  logger->flush();
  // Three lines to a file; the oldest file went.
  EXPECT_EQ(std::filesystem::file_size(path), 3 * line);
  EXPECT_EQ(std::filesystem::file_size(dir.File("quillmark.1.log")), 3 * line);
  EXPECT_EQ(std::filesystem::file_size(dir.File("quillmark.2.log")), 3 * line);
  EXPECT_FALSE(std::filesystem::exists(dir.File("quillmark.3.log")));
  EXPECT_TRUE(sink->Problem().empty()) << sink->Problem();
  EXPECT_EQ(setAside, "");
}

TEST(LogFile, WhatStandsInItsWayIsSetAsideAndANewLogBegun) {
  TempDir dir;
  const std::string path = dir.File("quillmark.log");
  std::filesystem::create_directory(path);
  Message error;
  std::string setAside;
  auto sink = LogFileSink::Open(path, 1 << 20, 5, error, setAside);
  ASSERT_TRUE(sink) << error;
  EXPECT_TRUE(std::filesystem::is_directory(setAside)) << setAside;
  EXPECT_EQ(setAside.rfind(path + ".damaged-", 0), 0u) << setAside;
  Logger(sink)->info("a line");
  EXPECT_EQ(std::filesystem::file_size(path), 6 + kEol);

  // A log folder that is not there: no log file, and why.
  EXPECT_FALSE(LogFileSink::Open(dir.File("missing") + kPathSeparator + "quillmark.log", 1 << 20, 5,
                                 error, setAside));
  EXPECT_FALSE(error.empty());
}

}  // namespace
