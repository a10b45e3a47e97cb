// The lines of the run summary, in the ANSI code page. Each line ends with its own separator.
#pragma once

#include <cstdint>
#include <string>

std::string ConfigQueryFailedLine(const std::string& taxNo, const std::string& errorText);
std::string TaxpayerLimitLine(int32_t taxCount);
std::string MemoryInsufficientLine(double memory);
std::string NotAuthorisedLine(const std::string& taxNo, const std::string& authData);
std::string FetchDecisionFailedLine(const std::string& taxNo, const std::string& errorText);
std::string LocalRequestFailedLine(const std::string& taxNo, const std::string& errorText);
std::string UploadFailedLine(const std::string& taxNo, const std::string& errorText);

// Fixed-point text with exactly six decimals and "." as decimal point, whatever the locale.
std::string FixedSixDecimals(double value);
