// Collects the diagnostic lines written while it exists.
#pragma once

#include <string>
#include <vector>

#include "diag/aprintf.h"

class LogCapture {
 public:
  LogCapture() {
    SetDiagnosticLineObserver([this](const std::string& line) { lines_.push_back(line); });
  }
  ~LogCapture() { SetDiagnosticLineObserver({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};
