#include "net/http_probe.h"

#include <curl/curl.h>

#include "net/curl_model.h"

namespace {

// The answer's body is not wanted; a few bytes of it are enough to know it came.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

bool ProbeHttpServer(const std::string& url, long timeoutSeconds, HttpProbe& probe) {
  probe = HttpProbe();
  GlobalTransportInit();
  CURL* handle = curl_easy_init();
  if (handle == nullptr) {
    probe.errorText = "CURL初始化失败!";
    return false;
  }
  char curlError[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
#else
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP));
#endif
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "OPTIONS");
  curl_easy_setopt(handle, CURLOPT_REQUEST_TARGET, "*");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);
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
    probe.errorText = TCUrlModel::CurlErrorText(code);
    probe.detail = curlError[0] != '\0' ? curlError : curl_easy_strerror(code);
  }
  curl_easy_cleanup(handle);
  return code == CURLE_OK && probe.status != 0;
}
