#include "net/http_probe.h"

#include "net/curl_model.h"

bool ProbeHttpServer(const std::string& url, long timeoutSeconds, HttpProbe& probe) {
  TCUrlOptions options;
  options.url = url;
  options.plainHttpOnly = true;
  options.connectTimeout = static_cast<int32_t>(timeoutSeconds);
  options.timeout = static_cast<int32_t>(timeoutSeconds);
  TCUrlModel model;
  model.SetOptions(std::move(options));
  return model.Probe(probe);
}
