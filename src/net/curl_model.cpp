#include "net/curl_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "codec/messages.h"
#include "local/discovery.h"
#include "net/http_probe.h"
#include "net/transport_texts.h"
#include "platform/memory.h"
#include "platform/tls.h"

namespace {

// First block of a response of unknown length; later blocks grow by half, so a body of n bytes
// costs O(n) copying and at most 1.5 n bytes of address space.
constexpr size_t kFirstBlockSize = 16 * 1024;
// A body of unknown length asks for its pages this far ahead of the bytes written, a few system
// calls instead of a fault per page, and never much more resident memory than it has bytes.
constexpr size_t kPrefaultStep = 1u << 20;
// An announced Content-Length is trusted for the first block up to this size; a larger body then
// grows like one of unknown length, so a lying server cannot make us reserve gigabytes.
constexpr size_t kMaxAnnouncedBlockSize = 256u << 20;
// Receive buffer of libcurl (its default is 16 KiB): fewer system calls for large bodies.
constexpr long kReceiveBufferSize = 128 * 1024;

// The answer's body of a probe is not wanted; a few bytes of it are enough to know it came.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

void GlobalTransportInit() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
}

TCUrlModel::TCUrlModel() = default;

TCUrlModel::~TCUrlModel() { Reset(); }

void TCUrlModel::SetOptions(TCUrlOptions newOptions) { options = std::move(newOptions); }

void TCUrlModel::Reset() {
  if (responseReserved) {
    ReleaseGrowableBlock(responseData, responseCapacity);
  } else {
    std::free(responseData);
  }
  responseData = nullptr;
  responseReserved = false;
  responseOutOfMemory = false;
  responseLength = 0;
  responseCapacity = 0;
  responsePrefaulted = 0;
  responseSized = false;
  if (headers != nullptr) {
    curl_slist_free_all(headers);
    headers = nullptr;
  }
  if (handle != nullptr) {
    curl_easy_cleanup(handle);
    handle = nullptr;
  }
}

bool TCUrlModel::OpenHandle(std::string& errorText) {
  errorText.clear();
  Reset();
  GlobalTransportInit();
  handle = curl_easy_init();
  if (handle == nullptr) {
    errorText = "CURL初始化失败!";
    return false;
  }
  return true;
}

int TCUrlModel::Post(const char* data, int32_t dataLength, const char*& body, int32_t& bodyLength,
                     std::string& errorText) {
  if (!OpenHandle(errorText)) return -1;
  PostBody cursor;
  cursor.next = data;
  cursor.remaining = data != nullptr && dataLength > 0 ? dataLength : 0;
  if (PrepareRequest(errorText, cursor) != 0) {
    Reset();
    return -1;
  }
  tlsHint.clear();
  transferError[0] = '\0';
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transferError);
  const CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_SSL_CONNECT_ERROR) tlsHint = TlsHandshakeHint(transferError).English();
  if (code == CURLE_WRITE_ERROR && responseOutOfMemory) {
    // Not the network's fault: a body larger than the address space (32-bit Windows) allows.
    errorText = kOutOfMemoryText;
    Reset();
    return -1;
  }
  if (CheckResult(errorText, code) != 0) {
    errorText += kCheckNetworkSuffix;
    Reset();
    return -1;
  }
  if (responseLength == 0) {
    errorText = "接收数据长度为空!";
    Reset();
    return -1;
  }
  body = responseData;
  bodyLength = responseLength;
  return 0;
}

int TCUrlModel::PrepareRequest(std::string& errorText, PostBody& cursor) {
  if (options.url.empty()) {
    errorText = "URL不能为空!";
    return -1;
  }
  ApplyConnectionOptions();
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, &TCUrlModel::ReadFromBody);
  curl_easy_setopt(handle, CURLOPT_READDATA, &cursor);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(cursor.remaining));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TCUrlModel::WriteToBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);

  std::string& suiteVersion = SuiteVersionText();
  if (suiteVersion.empty() && GetSuiteVersion() != 0) suiteVersion.clear();
  const std::string versionLine = "ZTCltVersion:" + suiteVersion;
  for (const char* line : {"Content-Type:application/json", "Expect:", versionLine.c_str()}) {
    curl_slist* appended = curl_slist_append(headers, line);
    if (appended == nullptr) {
      errorText = CurlErrorText(CURLE_OUT_OF_MEMORY);
      return -1;
    }
    headers = appended;
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  return 0;
}

void TCUrlModel::ApplyConnectionOptions() {
  curl_easy_setopt(handle, CURLOPT_URL, options.url.c_str());
  // An HTTP client only: a URL of another scheme fails as an unsupported protocol.
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, options.plainHttpOnly ? "http" : "http,https");
#else
  curl_easy_setopt(
      handle, CURLOPT_PROTOCOLS,
      static_cast<long>(options.plainHttpOnly ? CURLPROTO_HTTP : CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  // Worker threads must not get signals from name resolution time-outs.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferSize);

  // An empty list of hosts to reach directly overrides NO_PROXY and no_proxy of the environment,
  // which would otherwise send a run by hand past the proxy that the scheduled run uses.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
  if (options.proxy.empty() || options.proxyType == kProxyNone || options.plainHttpOnly) {
    // An empty proxy also overrides http_proxy, https_proxy and ALL_PROXY of the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
  } else {
    curl_easy_setopt(handle, CURLOPT_PROXY, options.proxy.c_str());
    curl_easy_setopt(
        handle, CURLOPT_PROXYTYPE,
        static_cast<long>(options.proxyType == kProxyHttp ? CURLPROXY_HTTP : CURLPROXY_SOCKS5));
    // User name and password go separately, so neither length nor a colon in the name matters.
    if (!options.proxyUser.empty()) {
      curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, options.proxyUser.c_str());
      curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, options.proxyPassword.c_str());
    } else if (options.proxyType == kProxySocks5EmptyCredentials) {
      curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, "");
      curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, "");
    }
  }

  if (options.connectTimeout != 0) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.timeout));
  }

  // Peers are always verified. The native-store flag takes effect where libcurl has a native
  // store to offer (Windows) and is ignored elsewhere, where the built-in bundle path applies.
  // Revocation is checked best effort (Schannel only; other TLS back ends check none): a
  // certificate listed as revoked is refused, but one whose revocation lists cannot be reached (a
  // private CA without any, a network that blocks them) is not.
  // TLS 1.2 at least, asked for by name: Windows 7's Schannel enables TLS 1.1 and 1.2 only for
  // a client that requests them (libcurl 8.19 does so for its default too; this keeps it so).
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // A chain is anchored at a root CA only, never at an intermediate of CA_BUNDLE: Windows 7's
  // Schannel cannot do otherwise, so every system follows the same rule (and libcurl then gives
  // Schannel the chain settings that Windows 7 to 11 all accept).
  curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS,
                   static_cast<long>(CURLSSLOPT_NATIVE_CA | CURLSSLOPT_REVOKE_BEST_EFFORT |
                                     CURLSSLOPT_NO_PARTIALCHAIN));
  if (options.caBundlePem != nullptr) {
    // The bytes that were judged, not the path again (Schannel: Windows 7 and later).
    curl_blob blob{const_cast<char*>(options.caBundlePem->data()), options.caBundlePem->size(),
                   CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
  }
}

int TCUrlModel::Connect(std::string& errorText, std::string& detail) {
  detail.clear();
  if (!OpenHandle(errorText)) return -1;
  if (options.url.empty()) {
    errorText = "URL不能为空!";
    Reset();
    return -1;
  }
  ApplyConnectionOptions();
  transferError[0] = '\0';
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transferError);
  // Connection and TLS handshake only: no request is sent.
  curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    errorText = CurlErrorText(code);
    detail = transferError[0] != '\0' ? transferError : curl_easy_strerror(code);
  }
  Reset();
  return code == CURLE_OK ? 0 : -1;
}

bool TCUrlModel::Probe(HttpProbe& probe) {
  probe = HttpProbe();
  if (!OpenHandle(probe.errorText)) return false;
  ApplyConnectionOptions();
  transferError[0] = '\0';
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transferError);
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "OPTIONS");
  curl_easy_setopt(handle, CURLOPT_REQUEST_TARGET, "*");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
  const CURLcode code = curl_easy_perform(handle);
  long localPort = 0;
  curl_off_t connectMicroseconds = 0;
  curl_easy_getinfo(handle, CURLINFO_LOCAL_PORT, &localPort);
  curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectMicroseconds);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &probe.status);
  // A local port alone does not tell: Windows gives one to a socket whose connection was refused.
  // The connect time is only taken once the connection is made.
  probe.connected = localPort != 0 && connectMicroseconds > 0 && code != CURLE_COULDNT_CONNECT;
  if (code != CURLE_OK) {
    probe.errorText = CurlErrorText(code);
    probe.detail = transferError[0] != '\0' ? transferError : curl_easy_strerror(code);
  }
  Reset();
  return code == CURLE_OK && probe.status != 0;
}

int TCUrlModel::CheckResult(std::string& errorText, CURLcode code) {
  if (code != CURLE_OK) {
    errorText = CurlErrorText(code);
    return -1;
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  errorText = HttpStatusText(status);
  return status == 200 ? 0 : -1;
}

bool TCUrlModel::AppendResponse(const char* chunk, size_t n) {
  const size_t length = static_cast<size_t>(responseLength);
  if (n > static_cast<size_t>(responseLimit) - length) return false;
  const size_t needed = length + n + 1;
  if (responseData == nullptr) {
    // Sized to the announced body when there is one; a failure just falls back to growing.
    curl_off_t announced = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && announced <= responseLimit) {
      const size_t size =
          std::max(needed, std::min(static_cast<size_t>(announced) + 1, kMaxAnnouncedBlockSize));
      responseData = static_cast<char*>(AllocateLargeBlock(size));
      if (responseData != nullptr) responseCapacity = size;
      responseSized = responseData != nullptr;
    }
  }
  if (responseData == nullptr) {
    // Unknown length: address space for the largest body allowed, filled as it arrives.
    const size_t capacity = static_cast<size_t>(responseLimit) + 1;
    responseData = static_cast<char*>(ReserveGrowableBlock(capacity));
    if (responseData != nullptr) {
      responseCapacity = capacity;
      responseReserved = true;
    }
  }
  if (needed > responseCapacity) {
    size_t grown = responseCapacity < kFirstBlockSize ? kFirstBlockSize
                                                      : responseCapacity + responseCapacity / 2;
    grown = std::min(std::max(grown, needed), static_cast<size_t>(responseLimit) + 1);
    void* block = std::realloc(responseData, grown);
    if (block == nullptr) {
      responseOutOfMemory = true;
      return false;
    }
    responseData = static_cast<char*>(block);
    responseCapacity = grown;
  }
  if (!responseSized && !responseReserved && needed > responsePrefaulted) {
    const size_t until = std::min(responseCapacity, needed + kPrefaultStep);
    PrefaultRange(responseData + responsePrefaulted, until - responsePrefaulted);
    responsePrefaulted = until;
  }
  if (n != 0) std::memcpy(responseData + length, chunk, n);
  responseLength = static_cast<int32_t>(length + n);
  responseData[responseLength] = '\0';
  return true;
}

size_t TCUrlModel::WriteToBuffer(char* chunk, size_t size, size_t count, void* model) {
  const size_t n = size * count;
  // A short count makes libcurl end the transfer with CURLE_WRITE_ERROR.
  return static_cast<TCUrlModel*>(model)->AppendResponse(chunk, n) ? n : 0;
}

size_t TCUrlModel::ReadFromBody(char* destination, size_t size, size_t count, void* cursor) {
  PostBody& body = *static_cast<PostBody*>(cursor);
  const size_t room = size * count;
  if (room == 0 || body.remaining <= 0) return 0;
  const size_t n = std::min(room, static_cast<size_t>(body.remaining));
  std::memcpy(destination, body.next, n);
  body.next += n;
  body.remaining -= static_cast<int32_t>(n);
  return n;
}
