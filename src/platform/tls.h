// What the system's TLS may have to do with a failed handshake.
#pragma once

#include <string>

#include "lang/message.h"

// The likely cause of a TLS handshake that failed with libcurl's description `detail`, where the
// system's own TLS offers less than current services may require (Windows 7 and 8: fewer TLS 1.2
// cipher suites, no TLS 1.3, no X25519): the Windows version and what the service must offer.
// Empty where the failure does not point that way, or the system's TLS is not the cause.
Message TlsHandshakeHint(const std::string& detail);
