// Reachability items of `--check`: connections through the run's own transport settings, and the
// local client asked only whether it speaks HTTP.
#include <algorithm>

#include "app/check_items.h"
#include "cloud/cloud_client.h"
#include "codec/text.h"
#include "local/setting_forms.h"
#include "net/curl_model.h"
#include "net/http_probe.h"
#include "net/url.h"
#include "platform/tcp_listeners.h"

namespace {

constexpr long kLocalProbeTimeoutSeconds = 10;

void CheckConnection(CheckList& items, const char* name, TCUrlOptions options,
                     const std::string& made) {
  const std::string url = options.url;
  TCUrlModel model;
  model.SetOptions(std::move(options));
  std::string errorText, detail;
  if (model.Connect(errorText, detail) == 0) {
    AddCheckItem(items, "reachability", name, true, url + ": " + made);
  } else {
    AddCheckItem(items, "reachability", name, false,
                 url + ": " + errorText + (detail.empty() ? "" : " (" + detail + ")"));
  }
}

// A cloud service as the cloud clients reach it: their options, CA choice and proxy. Never
// through a proxy or with CAs the run would refuse.
void CheckService(CheckList& items, const char* name, const std::string& url,
                  const DeploySettings& settings) {
  if (url.empty()) {
    AddCheckItem(items, "reachability", name, false, "no address to try");
    return;
  }
  if (!settings.proxy.empty() && !IsProxyAddress(settings.proxy)) {
    AddCheckItem(items, "reachability", name, false,
                 "not tried: PROXY is malformed, and the run refuses it");
    return;
  }
  if (!settings.caBundle.empty() && settings.caBundlePem == nullptr) {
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

// Whether it speaks HTTP at all: a listener that closes at once or sends another protocol's
// banner accepts TCP, yet fails every task of the run.
void CheckLocalClientAnswer(CheckList& items, const std::string& url) {
  HttpProbe probe;
  if (ProbeHttpServer(url, kLocalProbeTimeoutSeconds, probe)) {
    AddCheckItem(items, "reachability", "local client", true,
                 url + ": answers HTTP (status " + std::to_string(probe.status) + " to OPTIONS *)");
    return;
  }
  const std::string failure =
      probe.errorText + (probe.detail.empty() ? "" : " (" + probe.detail + ")");
  AddCheckItem(
      items, "reachability", "local client", false,
      url + ": " + (probe.connected ? "TCP connection made, but no HTTP answer: " : "") + failure);
}

// Whether a socket bound to `address` takes connections to `host`: the same address, or the
// wildcard of its family (on Linux "::" takes IPv4 too unless the socket is IPv6 only).
bool TakesConnectionsTo(const std::string& address, const std::string& host) {
  const bool ipv4Host = host.find(':') == std::string::npos;
  if (address == host) return true;
  if (host == "localhost")
    return address == "127.0.0.1" || address == "::1" || address == "0.0.0.0" || address == "::";
  return address == "::" || (ipv4Host && address == "0.0.0.0");
}

std::string ListenerText(const TcpListener& listener, unsigned port) {
  const std::string where =
      (listener.address.find(':') != std::string::npos ? "[" + listener.address + "]"
                                                       : listener.address) +
      ":" + std::to_string(port);
  std::string text =
      where + " held by " + (listener.account.empty() ? "an unknown account" : listener.account);
  if (listener.processId != 0) {
    text += ", process " +
            (listener.processName.empty() ? std::string("(no name)") : listener.processName) +
            " (pid " + std::to_string(listener.processId) + ")";
  }
  if (!listener.unknown.empty()) text += " (" + listener.unknown + ")";
  return text;
}

// Who serves the local client: any local account can listen on its port first. Nothing tells
// which account the local client should run as, so this is reported, never judged.
void CheckLocalClientListener(CheckList& items, const std::string& url) {
  std::string host;
  unsigned port = 0;
  if (!UrlHostAndPort(url, host, port)) {
    AddCheckItem(items, "reachability", "local client listener", false,
                 "LOCAL_CLIENT_URL names no host and port");
    return;
  }
  std::vector<TcpListener> listeners;
  std::string error;
  if (!ListTcpListeners(static_cast<uint16_t>(port), listeners, error)) {
    AddCheckItem(items, "reachability", "local client listener", false, error);
    return;
  }
  std::vector<TcpListener> serving;
  for (const TcpListener& listener : listeners) {
    if (TakesConnectionsTo(listener.address, host)) serving.push_back(listener);
  }
  // A socket bound to the address itself takes the connections before a wildcard one.
  std::stable_partition(serving.begin(), serving.end(),
                        [&](const TcpListener& l) { return l.address == host; });
  if (serving.empty()) {
    AddCheckItem(items, "reachability", "local client listener", false,
                 "nothing on this machine listens at " + host + ":" + std::to_string(port) +
                     (listeners.empty()
                          ? ""
                          : " (port " + std::to_string(port) + " is open on another address: " +
                                ListenerText(listeners.front(), port) + ")"));
    return;
  }
  std::string text = ListenerText(serving.front(), port);
  for (size_t i = 1; i < serving.size(); ++i) text += "; also " + ListenerText(serving[i], port);
  AddCheckItem(items, "reachability", "local client listener", true, text);
}

}  // namespace

void CheckReachability(CheckList& items, const DeploySettings& settings,
                       const std::string& collectUrl, const std::string& logUrl) {
  if (settings.localClientUrl.empty()) {
    AddCheckItem(items, "reachability", "local client", false, "no address to try");
  } else {
    CheckLocalClientAnswer(items, settings.localClientUrl);
    CheckLocalClientListener(items, settings.localClientUrl);
  }
  CheckService(items, "collection service", collectUrl, settings);
  CheckService(items, "log service", logUrl, settings);
}
