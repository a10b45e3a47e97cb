#include "net/url.h"

#include <gtest/gtest.h>

namespace {

TEST(Url, BaseAndPathAreJoinedWithExactlyOneSlash) {
  const struct {
    const char* base;
    const char* path;
    const char* url;
  } cases[] = {
      {"https://cloud.example", "/clientservice/a", "https://cloud.example/clientservice/a"},
      {"https://cloud.example/", "/clientservice/a", "https://cloud.example/clientservice/a"},
      {"https://cloud.example//", "/clientservice/a", "https://cloud.example/clientservice/a"},
      {"http://127.0.0.1:8100/api/", "/invoice", "http://127.0.0.1:8100/api/invoice"},
      {"http://127.0.0.1:8100", "invoice", "http://127.0.0.1:8100/invoice"},
      {"http://127.0.0.1:8100/", "", "http://127.0.0.1:8100/"},  // no path: the base as it is
      {"", "/Zelykp/pzsrzxx", "/Zelykp/pzsrzxx"},                // an empty setting
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinBaseAndPath(c.base, c.path), c.url) << c.base << " + " << c.path;
  }
}

}  // namespace
