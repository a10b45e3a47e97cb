#include "local/setting_forms.h"

#include <initializer_list>

#include "codec/text.h"

namespace {

constexpr size_t kContentKeyTextLength = 39;
constexpr size_t kAppIdLength = 32;

bool IsBase64AlphabetChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

bool IsHostChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// host, [IPv6 address] or either followed by :port (1 to 65535), and at most one closing "/". No
// user name or password: they would stand in the clear in the file and in curl's errors.
bool IsHostAndPort(std::string text) {
  if (!text.empty() && text.back() == '/') text.pop_back();
  size_t hostEnd = 0;
  if (!text.empty() && text[0] == '[') {
    hostEnd = text.find(']');
    if (hostEnd == std::string::npos || hostEnd < 2) return false;
    for (size_t i = 1; i < hostEnd; ++i) {
      const char c = text[i];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
            c == ':' || c == '.')) {
        return false;
      }
    }
    ++hostEnd;
  } else {
    while (hostEnd < text.size() && IsHostChar(text[hostEnd])) ++hostEnd;
    if (hostEnd == 0) return false;
  }
  if (hostEnd == text.size()) return true;
  if (text[hostEnd] != ':' || hostEnd + 1 == text.size() || text.size() - hostEnd - 1 > 5) {
    return false;
  }
  long port = 0;
  for (size_t i = hostEnd + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    port = port * 10 + (text[i] - '0');
  }
  return port >= 1 && port <= 65535;
}

}  // namespace

bool IsContentKeyText(const std::string& text) {
  if (text.size() != kContentKeyTextLength) return false;
  for (char c : text) {
    if (!IsBase64AlphabetChar(c)) return false;
  }
  return true;
}

bool IsLowerHexAppId(const std::string& text) {
  if (text.size() != kAppIdLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsServiceUrl(const std::string& text) { return StartsWith(text, "https://"); }

bool IsLocalClientUrl(const std::string& text) { return StartsWith(text, "http://"); }

bool IsProxyAddress(const std::string& text) {
  for (const char* scheme : {"http://", "socks5://", "socks5h://"}) {
    if (StartsWith(text, scheme)) return IsHostAndPort(text.substr(std::string(scheme).size()));
  }
  return false;
}

bool ProxyNamesPort(const std::string& text) {
  std::string address =
      text.substr(text.find("://") == std::string::npos ? 0 : text.find("://") + 3);
  if (!address.empty() && address.back() == '/') address.pop_back();
  const size_t hostEnd = !address.empty() && address[0] == '[' ? address.find(']') : 0;
  return hostEnd != std::string::npos && address.find(':', hostEnd) != std::string::npos;
}
