// Compiled only in the MinGW-w64 check build: the library headers the agent uses, taken from the
// host's header-only trees, compile against the Windows headers.
#include <curl/curl.h>
#include <json/json.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>
#include <zlib.h>

#include <string>

std::string WindowsShimProbe() {
  Json::Value value(Json::objectValue);
  value["zlib"] = zlibVersion();
  value["curl"] = curl_version();
  spdlog::info("{}", value.toStyledString());
  return Json::FastWriter().write(value);
}
