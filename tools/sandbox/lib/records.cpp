#include "sandbox/lib/records.h"

#include <json/reader.h>
#include <json/writer.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace sandbox {
namespace {

const char* KindName(CloudAnswer::Kind kind) {
  switch (kind) {
    case CloudAnswer::Kind::kSuccess:
      return "success";
    case CloudAnswer::Kind::kRefusal:
      return "refusal";
    case CloudAnswer::Kind::kRawBody:
      return "rawBody";
    case CloudAnswer::Kind::kHttpStatus:
      return "httpStatus";
  }
  return "";
}

std::string Compact(const Json::Value& value) {
  std::string text = WireJsonText(value);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool IsRunLog(const std::string& interfaceCode) {
  return interfaceCode == InterfaceCode(CloudInterface::kRunLog);
}

}  // namespace

std::string Excerpt(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string JsonLine(const Json::Value& value) { return Compact(value); }

Json::Value CloudExchangeRecord(const CloudExchange& e) {
  Json::Value r(Json::objectValue);
  r["seq"] = e.sequence;
  r["interface"] = e.interfaceCode;
  r["path"] = e.path;
  r["taxNo"] = e.taxNo;
  Json::Value headers(Json::objectValue);
  for (const auto& h : e.headers) headers[h.first] = h.second;
  r["headers"] = headers;
  r["bodyBytes"] = static_cast<Json::UInt64>(e.body.size());
  r["decoded"] = e.request.ok;
  r["error"] = e.request.error;
  r["appid"] = e.request.appid;
  r["zipCode"] = e.request.zipCode;
  r["encryptCode"] = e.request.encryptCode;
  r["contentChars"] = static_cast<Json::UInt64>(e.request.contentChars);
  r["innerBytes"] = static_cast<Json::UInt64>(e.request.innerBytes);
  r["inner"] = e.request.inner;
  Json::Value a(Json::objectValue);
  a["kind"] = KindName(e.answer.kind);
  a["status"] = e.sent.status;
  switch (e.answer.kind) {
    case CloudAnswer::Kind::kSuccess:
      a["code"] = IsRunLog(e.interfaceCode) ? "0000" : "0";
      a["content"] = e.answer.content;
      break;
    case CloudAnswer::Kind::kRefusal:
      a["code"] = e.answer.code;
      a["message"] = e.answer.message;
      break;
    case CloudAnswer::Kind::kRawBody:
    case CloudAnswer::Kind::kHttpStatus:
      a["body"] = Excerpt(e.sent.body, 2000);
      break;
  }
  a["compressed"] = e.sent.compressed;
  a["innerBytes"] = static_cast<Json::UInt64>(e.sent.innerBytes);
  a["bodyBytes"] = static_cast<Json::UInt64>(e.sent.body.size());
  r["answer"] = a;
  return r;
}

Json::Value LocalRequestRecord(const LocalRequest& request) {
  Json::Value r(Json::objectValue);
  r["seq"] = request.sequence;
  r["path"] = request.path;
  r["requestBytes"] = static_cast<Json::UInt64>(request.body.size());
  r["request"] = Excerpt(request.body, 2000);
  r["status"] = request.status;
  r["answerBytes"] = static_cast<Json::UInt64>(request.answer.size());
  r["invoices"] = request.invoiceCount;
  return r;
}

std::string DescribeCloudExchange(const CloudExchange& e, size_t limit) {
  std::ostringstream out;
  out << "[" << e.sequence << "] " << (e.interfaceCode.empty() ? "?" : e.interfaceCode);
  if (!e.taxNo.empty()) out << "  taxNo " << e.taxNo;
  out << "  (POST " << e.path << ", " << e.body.size() << " bytes";
  std::string version = HeaderValue(e, "ZTCltVersion");
  if (!version.empty()) out << ", ZTCltVersion " << version;
  out << ")\n";
  if (!e.request.ok) {
    out << "    request did not decode: " << e.request.error << "\n";
  } else {
    out << "    packet   ";
    if (!IsRunLog(e.interfaceCode)) out << "appid " << e.request.appid << "  ";
    out << "zipCode " << e.request.zipCode << "  encryptCode " << e.request.encryptCode
        << "  content " << e.request.contentChars << " chars\n";
    if (IsRunLog(e.interfaceCode)) {
      out << "    topic    " << e.request.inner["topic"].asString() << "\n";
      out << "    errMsg   ";
      std::vector<std::string> lines = SummaryLines(e.request.inner["errMsg"].asString());
      if (lines.empty()) out << "\n";
      for (size_t i = 0; i < lines.size(); ++i) {
        out << (i == 0 ? "" : "             ") << lines[i] << "\n";
      }
    } else {
      out << "    inner    " << Excerpt(Compact(e.request.inner), limit) << "\n";
    }
  }
  out << "    answer   " << e.sent.status;
  switch (e.answer.kind) {
    case CloudAnswer::Kind::kSuccess:
      out << "  code " << (IsRunLog(e.interfaceCode) ? "0000" : "0");
      if (!IsRunLog(e.interfaceCode)) {
        out << (e.sent.compressed
                    ? "  zipCode 1 (" + std::to_string(e.sent.innerBytes) + " bytes compressed)"
                    : "  zipCode 0")
            << "  content " << Excerpt(Compact(e.answer.content), limit);
      }
      break;
    case CloudAnswer::Kind::kRefusal:
      out << "  code " << e.answer.code << "  message " << e.answer.message;
      break;
    case CloudAnswer::Kind::kRawBody:
    case CloudAnswer::Kind::kHttpStatus:
      out << "  body " << Excerpt(e.sent.body, limit);
      break;
  }
  out << "\n";
  return out.str();
}

std::string DescribeLocalRequest(const LocalRequest& r, size_t limit) {
  std::ostringstream out;
  out << "[" << r.sequence << "] POST " << r.path << "  " << r.body.size() << " bytes  "
      << Excerpt(r.body, limit);
  if (!r.body.empty() && r.body.back() != '\n') out << "\n";
  out << "    answer " << r.status << "  " << r.answer.size() << " bytes";
  if (r.invoiceCount > 0) out << "  " << r.invoiceCount << " invoices";
  out << "\n";
  return out.str();
}

std::vector<std::string> SummaryLines(const std::string& summary) {
  const std::string separator = "；";
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < summary.size()) {
    size_t end = summary.find(separator, start);
    end = end == std::string::npos ? summary.size() : end + separator.size();
    // The not-authorised row carries one blank after its separator.
    if (end < summary.size() && summary[end] == ' ') ++end;
    lines.push_back(summary.substr(start, end - start));
    start = end;
  }
  return lines;
}

bool ReadJsonLines(const std::string& path, std::vector<Json::Value>& values, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json::Value value;
    Json::String errors;
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors)) {
      error = path + ":" + std::to_string(number) + " is not JSON: " + errors;
      return false;
    }
    values.push_back(value);
  }
  return true;
}

}  // namespace sandbox
