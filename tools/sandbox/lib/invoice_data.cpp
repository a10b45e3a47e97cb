#include "sandbox/lib/invoice_data.h"

#include <cstdio>
#include <random>

#include "sandbox/lib/cloud_wire.h"

namespace sandbox {
namespace {

constexpr const char* kCompanies[] = {
    "杭州云栖数据科技有限公司",     "上海浦江机电设备有限公司", "深圳南山智能制造有限公司",
    "北京海淀软件服务有限公司",     "广州天河商贸有限公司",     "成都锦江餐饮管理有限公司",
    "苏州工业园区精密模具有限公司", "武汉光谷生物医药有限公司", "南京江宁物流有限公司",
    "青岛崂山食品有限公司",         "西安高新电子科技有限公司", "宁波北仑港口服务有限公司",
};

struct Item {
  const char* name;
  const char* unit;
  int taxRatePercent;
  int minPriceCents;
  int maxPriceCents;
};

constexpr Item kItems[] = {
    {"*信息技术服务*软件维护费", "次", 6, 50000, 2000000},
    {"*电子计算机*笔记本电脑", "台", 13, 350000, 1200000},
    {"*纸制品*A4复印纸", "箱", 13, 12000, 26000},
    {"*餐饮服务*餐费", "次", 6, 8000, 300000},
    {"*运输服务*国内道路货物运输服务", "次", 9, 50000, 800000},
    {"*现代服务*咨询服务费", "项", 6, 100000, 5000000},
    {"*通用设备*数控机床配件", "件", 13, 2000, 90000},
    {"*谷物*大米", "千克", 9, 400, 1200},
    {"*建筑服务*装修工程", "项", 9, 500000, 20000000},
    {"*劳务*保洁服务", "月", 3, 200000, 1500000},
};

constexpr const char* kDrawers[] = {"张敏", "李华", "王芳", "陈静", "刘洋", "赵磊"};

uint32_t Fnv1a(const std::string& text, uint32_t hash = 2166136261u) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  // Uniform enough for sample data; mt19937's output sequence is the same everywhere.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
  int Between(int low, int high) { return low + static_cast<int>(Below(high - low + 1)); }

 private:
  std::mt19937 engine_;
};

std::string Yuan(int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>((cents < 0 ? -cents : cents) / 100),
                static_cast<long long>((cents < 0 ? -cents : cents) % 100));
  return text;
}

std::string Digits(Dice& dice, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + dice.Below(10));
  return text;
}

// Unified social credit code: 18 characters of digits and upper-case letters.
std::string TaxNumber(Dice& dice) {
  static const char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRTUWXY";
  std::string text = "91" + Digits(dice, 6);
  while (text.size() < 18) text += kAlphabet[dice.Below(sizeof kAlphabet - 1)];
  return text;
}

Json::Value Invoice(Dice& dice, int index, const std::string& taxNo, bool purchase,
                    const std::string& month) {
  Json::Value invoice(Json::objectValue);
  const uint32_t companies = sizeof kCompanies / sizeof *kCompanies;
  uint32_t own = Fnv1a(taxNo) % companies;
  std::string ownName = kCompanies[own];
  std::string otherName = kCompanies[(own + 1 + dice.Below(companies - 1)) % companies];
  std::string otherTaxNo = TaxNumber(dice);
  std::string ownTaxNo = taxNo.empty() ? TaxNumber(dice) : taxNo;
  bool special = dice.Below(3) == 0;
  invoice["invoiceType"] = special ? "数电票（增值税专用发票）" : "数电票（普通发票）";
  invoice["invoiceNo"] = "24" + Digits(dice, 18);
  invoice["issueDate"] = month + "-" + (index % 28 < 9 ? "0" : "") + std::to_string(index % 28 + 1);
  invoice["sellerName"] = purchase ? otherName : ownName;
  invoice["sellerTaxNo"] = purchase ? otherTaxNo : ownTaxNo;
  invoice["buyerName"] = purchase ? ownName : otherName;
  invoice["buyerTaxNo"] = purchase ? ownTaxNo : otherTaxNo;

  Json::Value lines(Json::arrayValue);
  int64_t totalAmount = 0;
  int64_t totalTax = 0;
  int lineCount = 1 + static_cast<int>(dice.Below(4));
  for (int n = 1; n <= lineCount; ++n) {
    const Item& item = kItems[dice.Below(sizeof kItems / sizeof *kItems)];
    int quantity = 1 + static_cast<int>(dice.Below(20));
    int64_t price = dice.Between(item.minPriceCents, item.maxPriceCents);
    int64_t amount = price * quantity;
    int64_t tax = (amount * item.taxRatePercent + 50) / 100;
    Json::Value line(Json::objectValue);
    line["lineNo"] = n;
    line["itemName"] = item.name;
    line["unit"] = item.unit;
    line["quantity"] = std::to_string(quantity);
    line["unitPrice"] = Yuan(price);
    line["amount"] = Yuan(amount);
    line["taxRate"] = std::to_string(item.taxRatePercent) + "%";
    line["taxAmount"] = Yuan(tax);
    lines.append(line);
    totalAmount += amount;
    totalTax += tax;
  }
  invoice["lines"] = lines;
  invoice["totalAmount"] = Yuan(totalAmount);
  invoice["totalTax"] = Yuan(totalTax);
  invoice["totalWithTax"] = Yuan(totalAmount + totalTax);
  invoice["drawer"] = kDrawers[dice.Below(sizeof kDrawers / sizeof *kDrawers)];
  invoice["remarks"] = dice.Below(4) == 0 ? "项目编号：" + Digits(dice, 6) : "";
  invoice["status"] = dice.Below(20) == 0 ? "已红冲" : "正常";
  return invoice;
}

}  // namespace

Json::Value MakeInvoiceAnswer(uint32_t seed, const std::string& path, const Json::Value& request,
                              const InvoiceAnswerShape& shape) {
  Dice dice(seed ^ Fnv1a(WireJsonText(request), Fnv1a(path)));
  const Json::Value* member = request.isObject() ? &request["taxNo"] : nullptr;
  std::string taxNo = member && member->isString() ? member->asString() : std::string();
  member = request.isObject() ? &request["direction"] : nullptr;
  bool purchase = path.find("purchase") != std::string::npos ||
                  (member && member->isString() && member->asString() == "purchase");
  member = request.isObject() ? &request["month"] : nullptr;
  std::string month = member && member->isString() && member->asString().size() == 7
                          ? member->asString()
                          : "2024-05";

  int count = shape.invoiceCount;
  member = request.isObject() ? &request["pageSize"] : nullptr;
  if (member && member->isInt() && member->asInt() >= 1 && member->asInt() <= 5000) {
    count = member->asInt();
  }

  Json::Value invoices(Json::arrayValue);
  size_t bytes = 0;
  for (int i = 0; i < count || (bytes < shape.minBytes && i < 100000); ++i) {
    Json::Value invoice = Invoice(dice, i, taxNo, purchase, month);
    bytes += WireJsonText(invoice).size();
    invoices.append(invoice);
  }

  Json::Value answer(Json::objectValue);
  answer["code"] = "0";
  answer["message"] = "查询成功";
  Json::Value data(Json::objectValue);
  data["taxNo"] = taxNo;
  data["direction"] = purchase ? "purchase" : "sales";
  data["pageNo"] = 1;
  data["total"] = invoices.size();
  data["invoices"] = invoices;
  answer["data"] = data;
  return answer;
}

}  // namespace sandbox
