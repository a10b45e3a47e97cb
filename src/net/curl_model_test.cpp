#include "net/curl_model.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "local/discovery.h"
#include "testsupport/connect_proxy.h"
#include "testsupport/loopback_server.h"
#include "testsupport/registry_file.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_ca.h"
#include "testsupport/write_file.h"

namespace {

const std::string kSuffix = ",请检查网络设置并重新连接!";
const std::string kStatus200 = "200-成功，行为被成功地接受、理解和采纳";

struct PostResult {
  int result = 0;
  std::string body;
  std::string errorText;
};

PostResult PostWith(TCUrlModel& model, const TCUrlOptions& options, const std::string& data) {
  model.SetOptions(options);
  PostResult out;
  const char* body = nullptr;
  int32_t bodyLength = -1;
  out.result =
      model.Post(data.data(), static_cast<int32_t>(data.size()), body, bodyLength, out.errorText);
  if (out.result == 0) {
    EXPECT_NE(body, nullptr);
    EXPECT_EQ(body[bodyLength], '\0');
    out.body.assign(body, static_cast<size_t>(bodyLength));
  }
  return out;
}

PostResult PostTo(const std::string& url, const std::string& data = "{}") {
  TCUrlModel model;
  TCUrlOptions options;
  options.url = url;
  return PostWith(model, options, data);
}

std::string Base64(const std::string& text) {
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::shared_ptr<const std::string> Pem(const TestIdentity& identity) {
  return std::make_shared<const std::string>(identity.CertificatePem());
}

class SuiteVersionGuard {
 public:
  explicit SuiteVersionGuard(const std::string& version) : saved_(SuiteVersionText()) {
    SuiteVersionText() = version;
  }
  ~SuiteVersionGuard() { SuiteVersionText() = saved_; }

 private:
  std::string saved_;
};

TEST(CurlModel, StatusesAndBodiesOnOneReusedModel) {
  LoopbackServer server;
  auto& s = server.server();
  s.Post("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"code\":\"0\"}", "application/json");
  });
  s.Post("/nocontent", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  s.Post("/redirect", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/ok", 302);
    res.set_content("moved", "text/plain");
  });
  s.Post("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no", "text/plain");
  });
  s.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("boom", "text/plain");
  });
  s.Post("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  s.Post("/nul", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string("ab\0cd", 5), "application/octet-stream");
  });
  ASSERT_TRUE(server.Start());

  struct Case {
    const char* path;
    int result;
    std::string body;
    std::string errorText;
  };
  const Case cases[] = {
      {"/ok", 0, "{\"code\":\"0\"}", kStatus200},
      {"/nocontent", -1, "", "204-成功，行为被成功地接受、理解和采纳" + kSuffix},
      {"/redirect", -1, "", "302-重定向，为了完成请求，必须进一步执行的动作" + kSuffix},
      {"/missing", -1, "", "404-客户端错误，请求包含语法错误或者请求无法实现" + kSuffix},
      {"/fail", -1, "", "500-服务器错误，服务器不能实现一种明显无效的请求" + kSuffix},
      {"/empty", -1, "", "接收数据长度为空!"},
      {"/nul", 0, std::string("ab\0cd", 5), kStatus200},
      {"/ok", 0, "{\"code\":\"0\"}", kStatus200},
  };
  // One model for all: each request must first drop what the previous one left.
  TCUrlModel model;
  TCUrlOptions options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    options.url = server.Url(c.path);
    const PostResult r = PostWith(model, options, "{}");
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.errorText, c.errorText);
  }
}

TEST(CurlModel, TransferFailuresCarryTheirTexts) {
  const int closedPort = LoopbackServer::UnusedPort();
  ASSERT_NE(closedPort, 0);
  struct Case {
    std::string url;
    std::string errorText;
  };
  const Case cases[] = {
      {"", "URL不能为空!"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", "无法连接到服务器" + kSuffix},
      {"ftp://127.0.0.1:" + std::to_string(closedPort) + "/x", "不支持的协议" + kSuffix},
      {"http://[127.0.0.1/x", "网址格式非法" + kSuffix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const PostResult r = PostTo(c.url);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.errorText, c.errorText);
  }
}

TEST(CurlModel, CodesOutsideTheTableUseTheLibraryText) {
  EXPECT_STREQ(TCUrlModel::CurlErrorText(CURLE_SSL_CONNECT_ERROR),
               curl_easy_strerror(CURLE_SSL_CONNECT_ERROR));
  EXPECT_STREQ(TCUrlModel::CurlErrorText(CURLE_OK), "无错误");
  EXPECT_STREQ(TCUrlModel::CurlErrorText(CURLE_AGAIN), "Socket没有准备好发送/接收");
}

// A handler that holds its answer until the test lets it go (or a deadline passes).
class HeldAnswer {
 public:
  void Wait(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait_for(lock, deadline, [this] { return open_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
};

TEST(CurlModel, TimeOutsApplyOnlyWithAConnectTimeout) {
  HeldAnswer held;
  HeldAnswer never;
  LoopbackServer server;
  server.server().Post("/held", [&](const httplib::Request&, httplib::Response& res) {
    held.Wait(std::chrono::seconds(10));
    res.set_content("late", "text/plain");
  });
  server.server().Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
    never.Wait(std::chrono::milliseconds(1200));
    res.set_content("late", "text/plain");
  });
  ASSERT_TRUE(server.Start());

  TCUrlModel model;
  TCUrlOptions options;
  options.url = server.Url("/held");
  options.connectTimeout = 1;
  options.timeout = 1;
  PostResult r = PostWith(model, options, "{}");
  held.Release();
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.errorText, "超时" + kSuffix);

  // connectTimeout 0 switches off the whole-transfer limit too: the 1.2 s answer arrives.
  options.url = server.Url("/slow");
  options.connectTimeout = 0;
  r = PostWith(model, options, "{}");
  EXPECT_EQ(r.result, 0) << r.errorText;
  EXPECT_EQ(r.body, "late");
}

TEST(CurlModel, RequestAsTheServerSeesIt) {
  std::vector<httplib::Request> seen;
  std::mutex seenMutex;
  LoopbackServer server;
  server.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(seenMutex);
    seen.push_back(req);
    res.set_content("ok", "text/plain");
  });
  ASSERT_TRUE(server.Start());

  // Over 1 MiB, so sent in many read-callback pieces and large enough for 100-continue.
  std::string data(3 << 19, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  SuiteVersionGuard version("6.1.0.12");
  ASSERT_EQ(PostTo(server.Url("/echo"), data).result, 0);
  ASSERT_EQ(PostTo(server.Url("/echo"), "{\"a\":1}").result, 0);

  ASSERT_EQ(seen.size(), 2u);
  for (const httplib::Request& req : seen) {
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.get_header_value("Content-Type"), "application/json");
    EXPECT_FALSE(req.has_header("Expect"));
    EXPECT_EQ(req.get_header_value("Content-Length"), std::to_string(req.body.size()));
    EXPECT_FALSE(req.has_header("Transfer-Encoding"));
    EXPECT_EQ(req.get_header_value("ZTCltVersion"), "6.1.0.12");
  }
  EXPECT_EQ(seen[0].body, data);
  EXPECT_EQ(seen[1].body, "{\"a\":1}");
}

// While the suite version is unknown every request looks it up again and sends no header; once
// found it is sent on every request without another lookup.
TEST(CurlModel, SuiteVersionHeader) {
  if (!ScopedRegistryFile::Supported()) GTEST_SKIP() << "needs a registry file";
  std::vector<std::string> versions;
  std::mutex versionsMutex;
  LoopbackServer server;
  server.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(versionsMutex);
    versions.push_back(req.has_header("ZTCltVersion") ? req.get_header_value("ZTCltVersion")
                                                      : "<none>");
    res.set_content("ok", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  TempDir dir;
  const std::string registry = dir.File("registry.reg");
  ScopedRegistryFile useRegistry(registry);
  SuiteVersionGuard version("");
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvalith]"
      "\r\n";

  ASSERT_TRUE(WriteFileBytes(registry, header));  // suite not installed
  ASSERT_EQ(PostTo(server.Url("/echo")).result, 0);
  ASSERT_TRUE(WriteFileBytes(registry, header + key + "\"DisplayName\"=\"Suite\"\r\n"));
  ASSERT_EQ(PostTo(server.Url("/echo")).result, 0);
  ASSERT_TRUE(WriteFileBytes(registry, header + key + "\"DisplayVersion\"=\"V2.0.45\"\r\n"));
  ASSERT_EQ(PostTo(server.Url("/echo")).result, 0);
  ASSERT_TRUE(WriteFileBytes(registry, header + key + "\"DisplayVersion\"=\"V9.9\"\r\n"));
  ASSERT_EQ(PostTo(server.Url("/echo")).result, 0);
  EXPECT_EQ(versions, (std::vector<std::string>{"<none>", "<none>", "V2.0.45", "V2.0.45"}));
}

TEST(CurlModel, LargeBodiesArriveWholeAndOversizedOnesFailCleanly) {
  std::string big(5 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 2654435761u >> 24);
  LoopbackServer server;
  server.server().Post("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/octet-stream");
  });
  server.server().Post("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [&](size_t offset, httplib::DataSink& sink) {
                                       const size_t n = std::min<size_t>(4000, big.size() - offset);
                                       sink.write(big.data() + offset, n);
                                       if (offset + n == big.size()) sink.done();
                                       return true;
                                     });
  });
  ASSERT_TRUE(server.Start());

  TCUrlModel model;
  TCUrlOptions options;
  for (const char* path : {"/big", "/chunked"}) {
    SCOPED_TRACE(path);
    options.url = server.Url(path);
    model.SetResponseLimitForTesting(INT32_MAX);
    PostResult r = PostWith(model, options, "{}");
    EXPECT_EQ(r.result, 0) << r.errorText;
    EXPECT_TRUE(r.body == big);

    // A body of exactly the limit fits; one byte more ends the transfer as a write error.
    model.SetResponseLimitForTesting(static_cast<int32_t>(big.size()));
    EXPECT_EQ(PostWith(model, options, "{}").result, 0);
    model.SetResponseLimitForTesting(static_cast<int32_t>(big.size() - 1));
    r = PostWith(model, options, "{}");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.errorText, "没有收到的数据写入到磁盘/应用" + kSuffix);
  }
}

TEST(CurlModel, ProxyOptions) {
  LoopbackServer origin;
  origin.server().Post("/direct", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("origin", "text/plain");
  });
  ASSERT_TRUE(origin.Start());
  std::string proxyAuthorization;
  std::string proxyTarget;
  LoopbackServer proxy;
  proxy.server().Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
    proxyAuthorization = req.get_header_value("Proxy-Authorization");
    proxyTarget = req.target;
    res.set_content("proxy", "text/plain");
  });
  ASSERT_TRUE(proxy.Start());
  const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
  const std::string longUser(600, 'u');

  struct Case {
    const char* name;
    int32_t proxyType;
    std::string proxy;
    std::string user;
    std::string password;
    std::string answeredBy;
    std::string authorization;
  };
  const Case cases[] = {
      {"http proxy with credentials", 1, proxyAddress, "user", "pa:ss", "proxy",
       "Basic " + Base64("user:pa:ss")},
      {"credentials beyond 510 characters", 1, proxyAddress, longUser, "p", "proxy",
       "Basic " + Base64(longUser + ":p")},
      {"http proxy without user", 1, proxyAddress, "", "ignored", "proxy", ""},
      {"type 0 ignores the proxy", 0, proxyAddress, "user", "p", "origin", ""},
      {"empty proxy ignores the type", 1, "", "user", "p", "origin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxyAuthorization = "unset";
    proxyTarget.clear();
    TCUrlModel model;
    TCUrlOptions options;
    options.url = origin.Url("/direct");
    options.proxyType = c.proxyType;
    options.proxy = c.proxy;
    options.proxyUser = c.user;
    options.proxyPassword = c.password;
    const PostResult r = PostWith(model, options, "{}");
    ASSERT_EQ(r.result, 0) << r.errorText;
    EXPECT_EQ(r.body, c.answeredBy);
    if (c.answeredBy == "proxy") {
      EXPECT_EQ(proxyTarget, options.url);
      EXPECT_EQ(proxyAuthorization, c.authorization);
    }
  }
}

TEST(CurlModel, ProxyVariablesOfTheEnvironmentAreNeverUsed) {
  if (!ConnectProxy::Supported()) GTEST_SKIP() << "the test proxy is built for Linux";
  TestCa ca;
  LoopbackServer plain;
  LoopbackServer secure(ca.IssueServer({"127.0.0.1"}));
  for (LoopbackServer* server : {&plain, &secure}) {
    server->server().Post("/x", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("origin", "text/plain");
    });
    ASSERT_TRUE(server->Start());
  }
  ConnectProxy proxy;
  ASSERT_TRUE(proxy.Start());
  {
    ScopedProxyEnvironment environment(proxy.Url());
    struct Case {
      const char* name;
      std::string url;
      int32_t proxyType;
      bool plainHttpOnly;
    } cases[] = {
        {"http, no proxy set", plain.Url("/x"), kProxyNone, false},
        {"https, no proxy set", secure.Url("/x"), kProxyNone, false},
        {"the local client, even with a proxy set", plain.Url("/x"), kProxyHttp, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TCUrlModel model;
      TCUrlOptions options;
      options.url = c.url;
      options.caBundlePem = Pem(ca.identity());
      options.proxyType = c.proxyType;
      if (c.proxyType != kProxyNone) options.proxy = proxy.Url();
      options.plainHttpOnly = c.plainHttpOnly;
      const PostResult r = PostWith(model, options, "{}");
      EXPECT_EQ(r.result, 0) << r.errorText;
      EXPECT_EQ(r.body, "origin");
    }
    EXPECT_TRUE(proxy.Requests().empty()) << proxy.Requests().front();
  }

  // The proxy named in the options carries HTTPS as a tunnel, and NO_PROXY or no_proxy, whatever
  // they list, send nothing past it: a run by hand goes the way the scheduled run goes.
  const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(secure.port()) + " HTTP/1.1";
  const struct {
    const char* variable;
    const char* value;
  } bypasses[] = {
      {nullptr, nullptr},
      {"NO_PROXY", "*"},
      {"no_proxy", "*"},
      {"NO_PROXY", "127.0.0.1"},
      {"no_proxy", "127.0.0.1,localhost"},
  };
  size_t expected = 0;
  for (const auto& bypass : bypasses) {
    SCOPED_TRACE(bypass.variable == nullptr ? "no bypass list" : bypass.variable);
    const std::string value = bypass.value == nullptr ? "" : bypass.value;
    ScopedEnvironmentVariable variable(bypass.variable == nullptr ? "QM_UNUSED" : bypass.variable,
                                       bypass.value == nullptr ? nullptr : &value);
    TCUrlModel model;
    TCUrlOptions options;
    options.url = secure.Url("/x");
    options.caBundlePem = Pem(ca.identity());
    options.proxyType = kProxyHttp;
    options.proxy = proxy.Url();
    const PostResult r = PostWith(model, options, "{}");
    EXPECT_EQ(r.result, 0) << r.errorText;
    EXPECT_EQ(r.body, "origin");
    EXPECT_EQ(proxy.Requests(), std::vector<std::string>(++expected, tunnel));
  }
}

class CurlModelTls : public ::testing::Test {
 protected:
  PostResult PostOverTls(const TestIdentity& serverIdentity,
                         std::shared_ptr<const std::string> caBundle) {
    LoopbackServer server(serverIdentity);
    server.server().Post("/secure", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secret", "text/plain");
    });
    EXPECT_TRUE(server.Start());
    TCUrlModel model;
    TCUrlOptions options;
    options.url = server.Url("/secure");
    options.caBundlePem = std::move(caBundle);
    return PostWith(model, options, "{}");
  }

  TestCa ca_;
  std::shared_ptr<const std::string> caPem_ = Pem(ca_.identity());
};

TEST_F(CurlModelTls, TrustedChainAndHostPass) {
  const PostResult r = PostOverTls(ca_.IssueServer({"localhost", "127.0.0.1"}), caPem_);
  EXPECT_EQ(r.result, 0) << r.errorText;
  EXPECT_EQ(r.body, "secret");
  EXPECT_EQ(r.errorText, kStatus200);
}

TEST_F(CurlModelTls, PeersAreVerified) {
  const std::string rejected =
      std::string(curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)) + kSuffix;
  TestCa stranger("Stranger CA");
  struct Case {
    const char* name;
    TestIdentity identity;
    std::shared_ptr<const std::string> caBundle;
  };
  Case cases[] = {
      {"certificate of another CA", stranger.IssueServer({"127.0.0.1"}), caPem_},
      {"certificate for another host", ca_.IssueServer({"other.invalid"}), caPem_},
      {"test CA unknown to the system store", ca_.IssueServer({"127.0.0.1"}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PostResult r = PostOverTls(c.identity, c.caBundle);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.errorText, rejected);
  }
  // An empty bundle is no bundle at all: it trusts nothing, not the system's store.
  const PostResult r =
      PostOverTls(ca_.IssueServer({"127.0.0.1"}), std::make_shared<const std::string>());
  EXPECT_EQ(r.result, -1);
}

}  // namespace
