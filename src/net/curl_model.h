// The agent's HTTP client: one blocking POST at a time over libcurl's easy interface.
#pragma once

#include <cstdint>
#include <string>

struct TCUrlOptions {
  int32_t proxyType = 0;        // 0 none, 1 HTTP, other SOCKS5
  int32_t connectTimeout = 10;  // seconds; 0 switches off both time-outs
  int32_t timeout = 120;        // seconds, whole transfer
  std::string proxy;
  std::string url;
  std::string proxyUser;
  std::string proxyPassword;
};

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

  static const char* CurlErrorText(int code);

  // ... private members and the internal operations as the transport needs them.
};

// Call once at process start, before any thread sends.
void GlobalTransportInit();
