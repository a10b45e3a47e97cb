// Whether a server speaks HTTP, asked without touching any of its resources.
#pragma once

#include <string>

struct HttpProbe {
  bool connected = false;  // a TCP connection was made
  long status = 0;         // the HTTP status it answered, when it answered HTTP
  std::string errorText;   // the transport's Chinese text when it did not
  std::string detail;      // libcurl's own description of that failure
};

// Sends "OPTIONS * HTTP/1.1" to the host and port of `url` (plain HTTP, never through a proxy,
// whatever the environment says), which asks about the server itself rather than any path. True
// when any HTTP status line came back; false when no connection was made, or the peer closed it,
// stayed silent past `timeoutSeconds` or answered something other than HTTP.
bool ProbeHttpServer(const std::string& url, long timeoutSeconds, HttpProbe& probe);
