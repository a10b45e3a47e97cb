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
#include "platform/tls.h"

namespace {

constexpr long kLocalProbeTimeoutSeconds = 10;

// The transport's Chinese text with libcurl's own description, when there is one.
Message FailureText(const std::string& errorText, const std::string& detail) {
  return detail.empty() ? AnsiValue(errorText)
                        : Message(TextId::kWithDetail, AnsiValue(errorText), AnsiValue(detail));
}

void CheckConnection(CheckList& items, TextId name, TCUrlOptions options, TextId made) {
  const Message url = AnsiValue(options.url);
  TCUrlModel model;
  model.SetOptions(std::move(options));
  std::string errorText, detail;
  if (model.Connect(errorText, detail) == 0) {
    AddCheckItem(items, "reachability", name, true,
                 Message(TextId::kWhyAndWhere, url, Message(made)));
  } else {
    const Message hint = TlsHandshakeHint(detail);
    const Message failure = FailureText(errorText, detail);
    AddCheckItem(items, "reachability", name, false,
                 Message(TextId::kWhyAndWhere, url,
                         hint.empty() ? failure : Message(TextId::kWithHint, failure, hint)));
  }
}

// A cloud service as the cloud clients reach it: their options, CA choice and proxy. Never
// through a proxy or with CAs the run would refuse.
void CheckService(CheckList& items, TextId name, const std::string& url,
                  const DeploySettings& settings) {
  if (url.empty()) {
    AddCheckItem(items, "reachability", name, false, Message(TextId::kNoAddressToTry));
    return;
  }
  if (!settings.proxy.empty() && !IsProxyAddress(settings.proxy)) {
    AddCheckItem(items, "reachability", name, false, Message(TextId::kProxyMalformedNotTried));
    return;
  }
  if (!settings.caBundle.empty() && settings.caBundlePem == nullptr) {
    AddCheckItem(items, "reachability", name, false, Message(TextId::kCaBundleUnusableNotTried));
    return;
  }
  const bool bundle = !settings.caBundle.empty();
  const bool direct = settings.proxy.empty();
  const TextId made =
      !StartsWith(url, "https://")
          ? (direct ? TextId::kTcpPlainHttp : TextId::kTcpPlainHttpViaProxy)
      : direct
          ? (bundle ? TextId::kTlsVerifiedByBundle : TextId::kTlsVerifiedBySystem)
          : (bundle ? TextId::kTlsVerifiedByBundleViaProxy : TextId::kTlsVerifiedBySystemViaProxy);
  CheckConnection(items, name, CloudTransportOptions(settings, url), made);
}

// Whether it speaks HTTP at all: a listener that closes at once or sends another protocol's
// banner accepts TCP, yet fails every task of the run.
void CheckLocalClientAnswer(CheckList& items, const std::string& url) {
  HttpProbe probe;
  if (ProbeHttpServer(url, kLocalProbeTimeoutSeconds, probe)) {
    AddCheckItem(items, "reachability", TextId::kItemLocalClient, true,
                 Message(TextId::kAnswersHttp, AnsiValue(url), probe.status));
    return;
  }
  const Message failure = FailureText(probe.errorText, probe.detail);
  AddCheckItem(items, "reachability", TextId::kItemLocalClient, false,
               probe.connected ? Message(TextId::kNoHttpAnswer, AnsiValue(url), failure)
                               : Message(TextId::kWhyAndWhere, AnsiValue(url), failure));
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

Message ListenerText(const TcpListener& listener, unsigned port) {
  const std::string where =
      (listener.address.find(':') != std::string::npos ? "[" + listener.address + "]"
                                                       : listener.address) +
      ":" + std::to_string(port);
  const Message account =
      listener.account.empty() ? Message(TextId::kUnknownAccount) : AnsiValue(listener.account);
  const Message held = listener.processId == 0
                           ? Message(TextId::kListenerHeldBy, where, account)
                           : Message(TextId::kListenerHeldByProcess, where, account,
                                     listener.processName.empty() ? Message(TextId::kNoProcessName)
                                                                  : AnsiValue(listener.processName),
                                     listener.processId);
  return listener.unknown.empty() ? held : Message(TextId::kWithDetail, held, listener.unknown);
}

// Who serves the local client: any local account can listen on its port first. Nothing tells
// which account the local client should run as, so this is reported, never judged.
void CheckLocalClientListener(CheckList& items, const std::string& url) {
  std::string host;
  unsigned port = 0;
  if (!UrlHostAndPort(url, host, port)) {
    AddCheckItem(items, "reachability", TextId::kItemLocalClientListener, false,
                 Message(TextId::kLocalClientUrlNoHostPort));
    return;
  }
  std::vector<TcpListener> listeners;
  Message error;
  if (!ListTcpListeners(static_cast<uint16_t>(port), listeners, error)) {
    AddCheckItem(items, "reachability", TextId::kItemLocalClientListener, false, error);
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
    const Message at = AnsiValue(host + ":" + std::to_string(port));
    AddCheckItem(items, "reachability", TextId::kItemLocalClientListener, false,
                 listeners.empty() ? Message(TextId::kNothingListens, at)
                                   : Message(TextId::kNothingListensPortElsewhere, at, port,
                                             ListenerText(listeners.front(), port)));
    return;
  }
  Message text = ListenerText(serving.front(), port);
  for (size_t i = 1; i < serving.size(); ++i) {
    text = Message(TextId::kAlsoListener, text, ListenerText(serving[i], port));
  }
  AddCheckItem(items, "reachability", TextId::kItemLocalClientListener, true, text);
}

}  // namespace

void CheckReachability(CheckList& items, const DeploySettings& settings,
                       const std::string& collectUrl, const std::string& logUrl) {
  if (settings.localClientUrl.empty()) {
    AddCheckItem(items, "reachability", TextId::kItemLocalClient, false,
                 Message(TextId::kNoAddressToTry));
  } else {
    CheckLocalClientAnswer(items, settings.localClientUrl);
    CheckLocalClientListener(items, settings.localClientUrl);
  }
  CheckService(items, TextId::kItemCollectionService, collectUrl, settings);
  CheckService(items, TextId::kItemLogService, logUrl, settings);
}
