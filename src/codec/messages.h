// Texts shared by several codec operations.
#pragma once

// Memory shortage of a codec work buffer.
inline constexpr const char kOutOfMemoryText[] = "申请内存失败，请检查内存是否足够或减少数据量";
