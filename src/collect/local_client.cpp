// The call to the local middle-platform client.
#include <cstdint>
#include <cstring>
#include <new>

#include "codec/messages.h"
#include "collect/collect_worker.h"
#include "diag/aprintf.h"
#include "net/curl_model.h"
#include "platform/test_override.h"

namespace {

constexpr int32_t kLocalConnectTimeoutSeconds = 30;
constexpr int32_t kLocalTransferTimeoutSeconds = 1800;

}  // namespace

bool RequestLocalClient(const std::string& url, const std::string& requestText, std::string& answer,
                        std::string& errorText) {
  TCUrlOptions options;
  options.proxyType = kProxyNone;
  options.connectTimeout = kLocalConnectTimeoutSeconds;
  options.timeout =
      static_cast<int32_t>(TestOverride(kTestLocalTimeoutS, kLocalTransferTimeoutSeconds));
  options.url = url;
  // Loopback traffic in the clear by design; nothing else may be spoken (redirects are never
  // followed by the transport).
  options.plainHttpOnly = true;

  int result = -1;
  const char* body = nullptr;
  int32_t bodyLength = 0;
  if (requestText.size() > kMaxPostBodyBytes) {
    errorText = kRequestTooLargeText;
  } else {
    TCUrlModel model;
    model.SetOptions(options);
    model.SetResponseLimitForTesting(
        static_cast<int32_t>(TestOverride(kTestLocalAnswerLimit, INT32_MAX)));
    result = model.Post(requestText.data(), static_cast<int32_t>(requestText.size()), body,
                        bodyLength, errorText);
    if (result == 0) {
      try {
        answer.assign(body, strnlen(body, static_cast<size_t>(bodyLength)));
      } catch (const std::exception&) {
        // The answer arrived but a copy of it does not fit: no memory, or longer than a string
        // may be (32-bit address space).
        errorText = kOutOfMemoryText;
        result = -1;
      }
    }
  }
  if (result != 0) {
    aprintf1("rq ztclt err: %s", errorText.c_str());
    aprintf1("\n");
    return false;
  }
  return true;
}
