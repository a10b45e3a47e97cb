// A quillmark.ini with freshly generated test keys, in a temporary folder that ModuleDirectory()
// reports for the lifetime of the object. Key texts are secrets: tests compare them, never print
// them.
#pragma once

#include <map>
#include <string>

#include "testsupport/temp_dir.h"

class TestDeploySettings {
 public:
  // Writes a complete, valid settings file (mode 0600) and points ModuleDirectory() at its folder.
  TestDeploySettings();
  // Restores the real module folder; the temporary folder goes with the object.
  ~TestDeploySettings();
  TestDeploySettings(const TestDeploySettings&) = delete;
  TestDeploySettings& operator=(const TestDeploySettings&) = delete;

  // Rewrites the file with the generated values, changed by `overrides` (key -> value); a key
  // whose override is the text "<absent>" is left out of the file.
  void Write(const std::map<std::string, std::string>& overrides = {});

  const std::string& directory() const { return folder_.path(); }  // ends with the separator
  std::string path() const { return folder_.File("quillmark.ini"); }
  const std::string& collectKeyText() const { return values_.at("COLLECT_KEY"); }
  const std::string& logKeyText() const { return values_.at("LOG_KEY"); }
  const std::string& infoQueryAppId() const { return values_.at("INFOQRY_APPID"); }

 private:
  TempDir folder_;
  std::map<std::string, std::string> values_;
};

inline constexpr const char kAbsentSetting[] = "<absent>";
