#include "platform/tls.h"

// OpenSSL on Linux offers every current suite and curve: a failure is the service's or the path's.
Message TlsHandshakeHint(const std::string&) { return Message(); }
