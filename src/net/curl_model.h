// The agent's HTTP client: one blocking POST at a time over libcurl's easy interface.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Post counts the request body in 32 bits: a larger body is refused before anything is sent, with
// this text.
inline constexpr size_t kMaxPostBodyBytes = INT32_MAX;
inline constexpr const char kRequestTooLargeText[] = "请求数据过大";

// Values of TCUrlOptions::proxyType.
inline constexpr int32_t kProxyNone = 0;
inline constexpr int32_t kProxyHttp = 1;
// Any value but 0 and 1 is SOCKS5; kProxySocks5EmptyCredentials alone also sends empty
// credentials when no user is set.
inline constexpr int32_t kProxySocks5EmptyCredentials = 2;
inline constexpr int32_t kProxySocks5 = 5;

struct TCUrlOptions {
  // Without a proxy here there is none: proxy variables of the environment (NO_PROXY included)
  // are never used.
  int32_t proxyType = kProxyNone;  // 0 none, 1 HTTP, other SOCKS5
  int32_t connectTimeout = 10;     // seconds; 0 switches off both time-outs
  int32_t timeout = 120;           // seconds, whole transfer
  std::string proxy;
  std::string url;
  std::string proxyUser;
  std::string proxyPassword;
  // Trusted CAs for HTTPS: the PEM bytes of CA_BUNDLE as the settings read them (libcurl never
  // opens the file itself). Null: the system's store. Peers are verified either way.
  std::shared_ptr<const std::string> caBundlePem;
  // Plain HTTP only and never through a proxy (the local client on the loopback interface): an
  // https URL fails as an unsupported protocol.
  bool plainHttpOnly = false;
};

struct HttpProbe;

class TCUrlModel {
 public:
  TCUrlModel();
  virtual ~TCUrlModel();
  TCUrlModel(const TCUrlModel&) = delete;
  TCUrlModel& operator=(const TCUrlModel&) = delete;

  void SetOptions(TCUrlOptions options);

  // 0 with body/bodyLength pointing at the NUL-terminated response body (owned by the model until
  // the next request or its destruction) and errorText holding the status text; -1 with the
  // Chinese error text.
  int Post(const char* data, int32_t dataLength, const char*& body, int32_t& bodyLength,
           std::string& errorText);

  // Connects to options.url as Post would (protocols, proxy, time-outs, TLS with verification and
  // the same CA choice), then closes the connection without sending a request. 0, or -1 with the
  // Chinese error text and, in `detail`, libcurl's own description of the failure.
  int Connect(std::string& errorText, std::string& detail);

  // Sends "OPTIONS * HTTP/1.1" to options.url as Connect would reach it (ProbeHttpServer): true
  // when any HTTP status line came back.
  bool Probe(HttpProbe& probe);

  // After a Post whose TLS handshake failed: the likely cause where it is the system's TLS (the
  // Windows version, what the service must offer), to be logged beside the error text; else "".
  const std::string& TlsHint() const { return tlsHint; }

  static const char* CurlErrorText(int code);

  // Test seam: a body longer than `maxBytes` ends the transfer with a write error, as a body over
  // the 32-bit length limit does.
  void SetResponseLimitForTesting(int32_t maxBytes) { responseLimit = maxBytes; }

 private:
  // Read cursor over the caller's request body; the body is not copied.
  struct PostBody {
    const char* next = nullptr;
    int32_t remaining = 0;
  };

  void Reset();
  // A fresh easy handle; false with the error text when libcurl has none to give.
  bool OpenHandle(std::string& errorText);
  int PrepareRequest(std::string& errorText, PostBody& cursor);
  void ApplyConnectionOptions();
  int CheckResult(std::string& errorText, CURLcode code);
  bool AppendResponse(const char* chunk, size_t n);

  static size_t WriteToBuffer(char* chunk, size_t size, size_t count, void* model);
  static size_t ReadFromBody(char* destination, size_t size, size_t count, void* cursor);

  CURL* handle = nullptr;
  curl_slist* headers = nullptr;
  TCUrlOptions options;
  char* responseData = nullptr;  // always followed by one uncounted NUL byte
  int32_t responseLength = 0;
  size_t responseCapacity = 0;       // bytes allocated for responseData, NUL included
  size_t responsePrefaulted = 0;     // leading bytes of responseData already asked for
  bool responseSized = false;        // responseData was sized to an announced Content-Length
  bool responseReserved = false;     // responseData is a ReserveGrowableBlock of responseCapacity
  bool responseOutOfMemory = false;  // the body outgrew the memory the process could get
  char transferError[CURL_ERROR_SIZE] = "";  // libcurl's own description of a failed transfer
  std::string tlsHint;
  int32_t responseLimit = INT32_MAX;
};

// Initialises libcurl once per process; call at start before any thread sends. Post calls it too,
// so forgetting it is harmless.
void GlobalTransportInit();
