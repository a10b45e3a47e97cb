#include "platform/test_override.h"

#ifdef QM_TEST_OVERRIDES

#include <cerrno>
#include <cstdlib>

int64_t TestOverride(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) return fallback;
  return value;
}

#endif
