// UTF-16 texts in a narrow code page (UTF-8 for logs and output, the ANSI code page for messages).
#pragma once

#include <windows.h>

#include <string>

namespace setup {

// Characters the code page lacks become its default character.
std::string Narrow(const std::wstring& text, UINT codePage);

}  // namespace setup
