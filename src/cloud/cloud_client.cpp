#include "cloud/cloud_client.h"

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "cloud/bindings.h"
#include "codec/messages.h"
#include "codec/text.h"
#include "diag/aprintf.h"
#include "local/deploy_settings.h"
#include "net/curl_model.h"
#include "platform/test_override.h"

namespace {

using BuildFunction = bool (*)(const CldReqData&, std::string&, std::string&);
using ParseFunction = bool (*)(const std::string&, CldRspData&, std::string&);

template <class Binding>
bool BuildWith(const CldReqData& request, std::string& packet, std::string& errorText) {
  Binding binding;
  return binding.BuildRequest(request, packet, errorText);
}

template <class Binding>
bool ParseWith(const std::string& text, CldRspData& response, std::string& errorText) {
  Binding binding;
  return binding.ParseResponse(text, response, errorText);
}

struct InterfaceBinding {
  const char* interfaceCode;
  BuildFunction build;
  ParseFunction parse;
  const char* parseFailureLine;  // printf format with the error text
};

const InterfaceBinding kCollectInterfaces[] = {
    {kInterfaceFetchDecision, BuildWith<Json_CloudQspd>, ParseWith<Json_CloudQspd>,
     "Prase qspd errr:%s"},
    {kInterfaceResultUpload, BuildWith<Json_CloudQssc>, ParseWith<Json_CloudQssc>,
     "Prase qssc errr:%s"},
    {kInterfaceInfoQuery, BuildWith<Json_CloudQscx>, ParseWith<Json_CloudQscx>,
     "Prase qscx errr:%s"},
};

const InterfaceBinding kLogInterfaces[] = {
    {kInterfaceRunLog, BuildWith<Json_ZelCloudElkLog>, ParseWith<Json_ZelCloudElkLog>,
     "Prase errlog errr:%s"},
};

template <size_t N>
const InterfaceBinding* FindBinding(const InterfaceBinding (&bindings)[N],
                                    const std::string& interfaceCode) {
  for (const InterfaceBinding& binding : bindings) {
    if (interfaceCode == binding.interfaceCode) return &binding;
  }
  return nullptr;
}

std::function<void()>& TransferHook() {
  static auto* hook = new std::function<void()>();
  return *hook;
}

std::function<void()>& AnswerHook() {
  static auto* hook = new std::function<void()>();
  return *hook;
}

thread_local SentPacket lastSent;

size_t& PacketLimit() {
  static size_t limit = kMaxPostBodyBytes;
  return limit;
}

int Fail(CldRspData& response, std::string& errorText, const std::string& text) {
  if (&errorText != &text) errorText = text;
  response.code = "-1";
  if (&response.message != &errorText) response.message = errorText;
  return -1;
}

// The procedure shared by both clients: check, build, post, convert, parse.
using ServiceUrlFunction = std::string (*)(const DeploySettings&, const std::string&);

template <size_t N>
int Exchange(const InterfaceBinding (&bindings)[N], ServiceUrlFunction serviceUrl,
             const CldReqData* request, CldRspData* response, std::string& errorText) {
  if (request == nullptr || response == nullptr) return -1;
  lastSent = SentPacket();
  if (request->interfaceCode.empty()) return Fail(*response, errorText, "请求业务ID为空");
  if (response->interfaceCode.empty()) return Fail(*response, errorText, "响应业务ID为空");
  // Records of an interface this client does not serve: refused before anything is sent.
  const InterfaceBinding* requestBinding = FindBinding(bindings, request->interfaceCode);
  if (requestBinding == nullptr) {
    return Fail(*response, errorText, "请求业务ID不支持:" + request->interfaceCode);
  }
  const InterfaceBinding* responseBinding = FindBinding(bindings, response->interfaceCode);
  if (responseBinding == nullptr) {
    return Fail(*response, errorText, "响应业务ID不支持:" + response->interfaceCode);
  }

  std::string packet;
  if (!requestBinding->build(*request, packet, errorText)) {
    return Fail(*response, errorText, errorText);
  }

  // Post takes a 32-bit length: a larger packet would go out empty or cut off.
  if (packet.size() > PacketLimit()) {
    errorText = kRequestTooLargeText;
    aprintf1("Receive Cloud err:%s", errorText.c_str());
    aprintf1("\n");
    return Fail(*response, errorText, errorText);
  }

  DeploySettings settings;
  std::string settingsError;
  if (!LoadDeploySettings(settings, settingsError)) {
    aprintf1("Cloud settings err:%s", settingsError.c_str());
    aprintf1("\n");
    return Fail(*response, errorText, settingsError);
  }

  std::string text;
  try {
    TCUrlModel model;
    model.SetOptions(CloudTransportOptions(settings, serviceUrl(settings, request->interfaceCode)));
    errorText.clear();
    if (TransferHook()) TransferHook()();
    const char* body = nullptr;
    int32_t bodyLength = 0;
    lastSent.bytes = packet.size();
    lastSent.compressed = IsCompressedCollectPacket(packet);
    if (model.Post(packet.data(), static_cast<int32_t>(packet.size()), body, bodyLength,
                   errorText) != 0) {
      aprintf1("Receive Cloud err:%s", errorText.c_str());
      aprintf1("\n");
      return Fail(*response, errorText, errorText);
    }
    // The answer is read as a C string: it ends at its first NUL byte.
    text = Utf8ToAnsi(std::string(body));
  } catch (const std::exception& e) {
    aprintf1("Receive Cloud err:[%s] \n", e.what());
    aprintf1("\n");
    return Fail(*response, errorText, "网络异常");
  }

  if (AnswerHook()) AnswerHook()();
  if (!responseBinding->parse(text, *response, errorText)) {
    aprintf1(responseBinding->parseFailureLine, errorText.c_str());
    aprintf1("\n");
    return Fail(*response, errorText, errorText);
  }
  return 0;
}

// No exception may leave the agent's code: anything thrown outside the transfer (a memory
// shortage while building or parsing) fails the exchange like any other error.
template <size_t N>
int GuardedExchange(const InterfaceBinding (&bindings)[N], ServiceUrlFunction serviceUrl,
                    const CldReqData* request, CldRspData* response, std::string& errorText) {
  if (request == nullptr || response == nullptr) return -1;
  // The description only: an exception's text never carries packet content.
  try {
    return Exchange(bindings, serviceUrl, request, response, errorText);
  } catch (const std::bad_alloc& e) {
    aprintf1("Cloud exchange err:[%s]", e.what());
    aprintf1("\n");
    return Fail(*response, errorText, kOutOfMemoryText);
  } catch (const std::exception& e) {
    aprintf1("Cloud exchange err:[%s]", e.what());
    aprintf1("\n");
    return Fail(*response, errorText, e.what());
  }
}

}  // namespace

CloudCollectClient& CloudCollectClient::Instance() {
  static auto* client = new CloudCollectClient();
  return *client;
}

int CloudCollectClient::Send(const CldReqData* request, CldRspData* response,
                             std::string& errorText) {
  return GuardedExchange(kCollectInterfaces, CollectServiceUrl, request, response, errorText);
}

CloudElkLogClient& CloudElkLogClient::Instance() {
  static auto* client = new CloudElkLogClient();
  return *client;
}

int CloudElkLogClient::Send(const CldReqData* request, CldRspData* response,
                            std::string& errorText) {
  return GuardedExchange(kLogInterfaces, ElkLogServiceUrl, request, response, errorText);
}

SentPacket LastSentPacket() { return lastSent; }

TCUrlOptions CloudTransportOptions(const DeploySettings& settings, const std::string& url) {
  TCUrlOptions options;
  options.url = url;
  options.caBundlePem = settings.caBundlePem;
  options.timeout = static_cast<int32_t>(TestOverride(kTestCloudTimeoutS, options.timeout));
  if (!settings.proxy.empty()) {
    // The scheme of the setting (http://, socks5://, socks5h://) tells libcurl the kind.
    options.proxy = settings.proxy;
    if (options.proxy.back() == '/') options.proxy.pop_back();
    options.proxyType = options.proxy.rfind("http://", 0) == 0 ? kProxyHttp : kProxySocks5;
  }
  return options;
}

void SetCloudTransferHookForTesting(std::function<void()> hook) {
  TransferHook() = std::move(hook);
}

void SetCloudAnswerHookForTesting(std::function<void()> hook) { AnswerHook() = std::move(hook); }

void SetCloudPacketLimitForTesting(size_t maxBytes) {
  PacketLimit() = maxBytes == 0 ? kMaxPostBodyBytes : maxBytes;
}
