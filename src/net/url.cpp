#include "net/url.h"

std::string JoinBaseAndPath(const std::string& base, const std::string& path) {
  if (path.empty()) return base;
  size_t end = base.size();
  while (end > 0 && base[end - 1] == '/') --end;
  if (end == 0) return path[0] == '/' ? path : "/" + path;
  return base.substr(0, end) + (path[0] == '/' ? "" : "/") + path;
}
