// Posts a body to a simulator with a plain client, as the tests need it.
#pragma once

#include <httplib.h>

#include <string>

namespace sandbox {

struct PostResult {
  int status = 0;  // 0 when no answer came
  std::string body;
};

inline PostResult PostBody(const std::string& baseUrl, const std::string& path,
                           const std::string& body) {
  httplib::Client client(baseUrl);
  auto result = client.Post(path.c_str(), body, "application/json");
  PostResult out;
  if (result) {
    out.status = result->status;
    out.body = result->body;
  }
  return out;
}

}  // namespace sandbox
