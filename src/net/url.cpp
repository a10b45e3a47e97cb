#include "net/url.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>

std::string JoinBaseAndPath(const std::string& base, const std::string& path) {
  if (path.empty()) return base;
  size_t end = base.size();
  while (end > 0 && base[end - 1] == '/') --end;
  if (end == 0) return path[0] == '/' ? path : "/" + path;
  return base.substr(0, end) + (path[0] == '/' ? "" : "/") + path;
}

bool UrlHostAndPort(const std::string& url, std::string& host, unsigned& port) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  char* scheme = nullptr;
  char* hostPart = nullptr;
  char* portPart = nullptr;
  const bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                  (std::string(scheme) == "http" || std::string(scheme) == "https") &&
                  curl_url_get(parsed, CURLUPART_HOST, &hostPart, 0) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_PORT, &portPart, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    host = hostPart;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    port = static_cast<unsigned>(std::strtoul(portPart, nullptr, 10));
  }
  curl_free(scheme);
  curl_free(hostPart);
  curl_free(portPart);
  curl_url_cleanup(parsed);
  return ok;
}
