// Reachability items of `--check`: connections only, through the run's own transport settings.
#include "app/check_items.h"
#include "cloud/cloud_client.h"
#include "net/curl_model.h"
#include "platform/tls.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

void CheckConnection(CheckList& items, const char* name, TCUrlOptions options,
                     const std::string& made) {
  const std::string url = options.url;
  TCUrlModel model;
  model.SetOptions(std::move(options));
  std::string errorText, detail;
  if (model.Connect(errorText, detail) == 0) {
    AddCheckItem(items, "reachability", name, true, url + ": " + made);
  } else {
    const std::string hint = TlsHandshakeHint(detail);
    AddCheckItem(items, "reachability", name, false,
                 url + ": " + errorText + (detail.empty() ? "" : " (" + detail + ")") +
                     (hint.empty() ? "" : "; " + hint));
  }
}

// A cloud service as the cloud clients reach it: their options, CA choice and proxy.
void CheckService(CheckList& items, const char* name, const std::string& url,
                  const DeploySettings& settings, bool caBundleUsable) {
  if (url.empty()) {
    AddCheckItem(items, "reachability", name, false, "no address to try");
    return;
  }
  // The run does not start with a CA bundle it cannot use (and a pipe would stall libcurl).
  if (!caBundleUsable) {
    AddCheckItem(items, "reachability", name, false, "not tried: CA_BUNDLE cannot be used");
    return;
  }
  const std::string trusted = settings.caBundle.empty() ? "the system's CA store" : "CA_BUNDLE";
  const std::string route = settings.proxy.empty() ? "" : " through the proxy";
  CheckConnection(items, name, CloudTransportOptions(settings, url),
                  StartsWith(url, "https://")
                      ? "TLS handshake done" + route + ", certificate verified against " + trusted
                      : "TCP connection made" + route + " (plain HTTP, no TLS)");
}

}  // namespace

void CheckReachability(CheckList& items, const DeploySettings& settings,
                       const std::string& collectUrl, const std::string& logUrl) {
  TCUrlOptions local;
  local.url = settings.localClientUrl;
  local.plainHttpOnly = true;
  if (local.url.empty()) {
    AddCheckItem(items, "reachability", "local client", false, "no address to try");
  } else {
    CheckConnection(items, "local client", local, "TCP connection made");
  }
  std::string reason;  // the settings items report it
  const bool caBundleUsable = CaBundleUsable(settings.caBundle, &reason);
  CheckService(items, "collection service", collectUrl, settings, caBundleUsable);
  CheckService(items, "log service", logUrl, settings, caBundleUsable);
}
