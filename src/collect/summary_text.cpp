#include "collect/summary_text.h"

#include <charconv>

#include "codec/text.h"

std::string ConfigQueryFailedLine(const std::string& taxNo, const std::string& errorText) {
  return taxNo + " 基础配置查询接口返回错误: " + errorText + "；";
}

std::string TaxpayerLimitLine(int32_t taxCount) {
  return "税号数超过最大采集数  " + IntToText(taxCount) + " ，程序退出；";
}

std::string MemoryInsufficientLine(double memory) {
  return "电脑内存不满足要求 : " + FixedSixDecimals(memory) + "G ，程序退出；";
}

std::string NotAuthorisedLine(const std::string& taxNo, const std::string& authData) {
  return taxNo + " 未授权: " + authData + "，不能取数； ";
}

std::string FetchDecisionFailedLine(const std::string& taxNo, const std::string& errorText) {
  return taxNo + " 取数判断接口返回错误: " + errorText + "；";
}

std::string LocalRequestFailedLine(const std::string& taxNo, const std::string& errorText) {
  return taxNo + " 请求中台错误： " + errorText + "；";
}

std::string UploadFailedLine(const std::string& taxNo, const std::string& errorText) {
  return taxNo + "取数上传接口返回错误：" + errorText + "；";
}

std::string FixedSixDecimals(double value) {
  // to_chars ignores the global locale, which the registry reads switch to a Chinese one.
  char buffer[400];  // the largest double has 309 integral digits
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer, result.ptr);
}
