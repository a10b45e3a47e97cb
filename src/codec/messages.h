// Texts shared by several codec operations.
#pragma once

#include <exception>
#include <string>
#include <new>
#include <stdexcept>

// Memory shortage of a codec work buffer.
inline constexpr const char kOutOfMemoryText[] = "申请内存失败，请检查内存是否足够或减少数据量";

// A memory shortage as the C++ library reports one: no memory left (bad_alloc), or a text longer
// than a string may be (length_error: 1 GiB on 32 bits).
inline bool IsMemoryShortage(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
         dynamic_cast<const std::length_error*>(&e) != nullptr;
}

// An error text that tells of a memory shortage: the text itself, or it behind a step's name
// ("压缩:" + it), or zlib's Z_MEM_ERROR.
inline bool IsMemoryShortageText(const std::string& text) {
  return text.find(kOutOfMemoryText) != std::string::npos ||
         text.find("Z_MEM_ERROR") != std::string::npos;
}
