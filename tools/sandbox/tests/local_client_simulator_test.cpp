#include "sandbox/lib/local_client_simulator.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include "http_post.h"
#include "sandbox/lib/cloud_wire.h"

namespace sandbox {
namespace {

int64_t Cents(const Json::Value& yuan) {
  std::string text = yuan.asString();
  size_t dot = text.find('.');
  return std::stoll(text.substr(0, dot)) * 100 + std::stoll(text.substr(dot + 1));
}

Json::Value Request(const std::string& taxNo, int pageSize) {
  Json::Value request;
  request["taxNo"] = taxNo;
  request["pageSize"] = pageSize;
  return request;
}

TEST(InvoiceDataTest, InvoicesAddUpAndNameTheTaxpayer) {
  const std::string taxNo = "91330106MA2H3K7Q5X";
  struct Case {
    const char* path;
    const char* ownSide;
  };
  for (const Case& c :
       {Case{"/api/invoice/sales", "sellerTaxNo"}, Case{"/api/invoice/purchase", "buyerTaxNo"}}) {
    Json::Value answer = MakeInvoiceAnswer(7, c.path, Request(taxNo, 5), InvoiceAnswerShape());
    const Json::Value& invoices = answer["data"]["invoices"];
    ASSERT_EQ(invoices.size(), 5u);
    for (const Json::Value& invoice : invoices) {
      EXPECT_EQ(invoice[c.ownSide].asString(), taxNo);
      EXPECT_GT(invoice["sellerName"].asString().size(), 12u);  // Chinese names, UTF-8
      int64_t amount = 0;
      int64_t tax = 0;
      ASSERT_GE(invoice["lines"].size(), 1u);
      for (const Json::Value& line : invoice["lines"]) {
        int rate = std::stoi(line["taxRate"].asString());
        EXPECT_EQ(Cents(line["amount"]),
                  Cents(line["unitPrice"]) * std::stoll(line["quantity"].asString()));
        EXPECT_EQ(Cents(line["taxAmount"]), (Cents(line["amount"]) * rate + 50) / 100);
        amount += Cents(line["amount"]);
        tax += Cents(line["taxAmount"]);
      }
      EXPECT_EQ(Cents(invoice["totalAmount"]), amount);
      EXPECT_EQ(Cents(invoice["totalTax"]), tax);
      EXPECT_EQ(Cents(invoice["totalWithTax"]), amount + tax);
    }
  }
}

TEST(InvoiceDataTest, DeterministicPerSeedAndSizeable) {
  const Json::Value request = Request("91330106MA2H3K7Q5X", 3);
  const std::string path = "/api/invoice/sales";
  EXPECT_EQ(MakeInvoiceAnswer(7, path, request, {}), MakeInvoiceAnswer(7, path, request, {}));
  EXPECT_NE(MakeInvoiceAnswer(7, path, request, {}), MakeInvoiceAnswer(8, path, request, {}));
  EXPECT_NE(MakeInvoiceAnswer(7, path, request, {}), MakeInvoiceAnswer(7, "/other", request, {}));

  InvoiceAnswerShape large;
  large.minBytes = 50000;
  EXPECT_GE(WireJsonText(MakeInvoiceAnswer(7, path, Json::Value(), large)).size(), 50000u);
  // No pageSize: the shape's count.
  large.minBytes = 0;
  large.invoiceCount = 2;
  EXPECT_EQ(MakeInvoiceAnswer(7, path, Json::Value(), large)["data"]["invoices"].size(), 2u);
}

TEST(LocalClientSimulatorTest, AnswersFailsAndRecords) {
  LocalClientSimulator client(LocalClientOptions{});
  client.FailPath("/api/invoice/redletter", 500);
  client.SetAnswer("/api/plain", 200, "不是JSON");
  std::string error;
  ASSERT_TRUE(client.Start(error)) << error;

  PostResult ok = PostBody(client.BaseUrl(), "/api/invoice/sales",
                           WireJsonText(Request("91330106MA2H3K7Q5X", 4)));
  EXPECT_EQ(ok.status, 200);
  Json::Value answer;
  ASSERT_TRUE(Json::Reader().parse(ok.body, answer));
  EXPECT_EQ(answer["data"]["invoices"].size(), 4u);
  EXPECT_EQ(PostBody(client.BaseUrl(), "/api/invoice/redletter", "{}").status, 500);
  EXPECT_EQ(PostBody(client.BaseUrl(), "/api/plain", "null\n").body, "不是JSON");

  std::vector<LocalRequest> requests = client.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/api/invoice/sales");
  EXPECT_EQ(requests[0].invoiceCount, 4);
  EXPECT_EQ(requests[1].status, 500);
  EXPECT_EQ(requests[2].body, "null\n");
  client.Stop();
  client.Stop();
}

}  // namespace
}  // namespace sandbox
