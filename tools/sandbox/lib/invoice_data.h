// Realistic invoice data for the local middle-platform client's answers.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sandbox {

// What an answer should hold. A request member "pageSize" (1..5000) overrides `invoiceCount`;
// invoices are added until the compact text reaches `minBytes`.
struct InvoiceAnswerShape {
  int invoiceCount = 3;
  size_t minBytes = 0;
};

// An answer {"code":"0","message":"查询成功","data":{...,"invoices":[...]}}: invoices with lines,
// amounts in yuan as texts, tax rates, seller and buyer names in Chinese. The taxpayer of the
// request ("taxNo") is the seller, or the buyer when the path or "direction" says purchase.
// Deterministic: the same seed, path and request give the same answer.
Json::Value MakeInvoiceAnswer(uint32_t seed, const std::string& path, const Json::Value& request,
                              const InvoiceAnswerShape& shape);

}  // namespace sandbox
