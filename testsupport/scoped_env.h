// Sets or clears one environment variable for the life of the object, then restores it.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

class ScopedEnvironmentVariable {
 public:
  // Sets `name` to `*value`, or removes it when `value` is nullptr.
  ScopedEnvironmentVariable(std::string name, const std::string* value) : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str())) {
      hadPrevious_ = true;
      previous_ = previous;
    }
    Set(value);
  }
  ~ScopedEnvironmentVariable() { Set(hadPrevious_ ? &previous_ : nullptr); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  void Set(const std::string* value) {
#ifndef _WIN32
    if (value == nullptr) {
      unsetenv(name_.c_str());
    } else {
      setenv(name_.c_str(), value->c_str(), 1);
    }
#else
    _putenv_s(name_.c_str(), value == nullptr ? "" : value->c_str());
#endif
  }

  std::string name_;
  bool hadPrevious_ = false;
  std::string previous_;
};
