// Transport faults a simulator can serve in place of a clean answer: what a peer that crashes,
// hangs or floods does to the agent in the middle of an exchange.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace sandbox {

enum class ConnectionFault {
  kNone,
  kResetMidBody,        // headers and half the body, then a TCP reset
  kShortBody,           // a Content-Length for the whole body, half of it, then a clean close
  kEndlessBody,         // a chunked body that never ends: a blank every 100 ms
  kHugeBody,            // a body of many bytes, streamed, never held in memory
  kCloseWithoutAnswer,  // the connection is closed before anything is sent
};

// Names as scenario files spell them: "resetMidBody", "shortBody", "endlessBody", "hugeBody",
// "closeWithoutAnswer". False for any other name.
bool ConnectionFaultFromName(const std::string& name, ConnectionFault& fault);

// Bytes of a kHugeBody when nothing else is said: several hundred MiB.
inline constexpr size_t kDefaultHugeBodyBytes = size_t{384} << 20;

// Sets up `res` to serve `fault` for `req` with status 200. `body` is the clean answer whose
// beginning is sent where the fault sends a part of it. An endless or huge body ends early when
// the peer goes away or `stopping` becomes true.
void ServeConnectionFault(ConnectionFault fault, const httplib::Request& req,
                          httplib::Response& res, const std::string& body, size_t hugeBytes,
                          const std::atomic<bool>& stopping);

}  // namespace sandbox
