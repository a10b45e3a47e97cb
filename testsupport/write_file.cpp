#include "testsupport/write_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::error_code error;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}
