// zlib one-shot compression combined with Base64.
#pragma once

#include <string>

// Output: Base64 of the zlib stream of `input` (default level).
bool ZipCompress(const std::string& input, std::string& output, std::string& error);

// `input` is Base64 of a zlib stream; `announcedLength` the sender's count of uncompressed bytes.
// Output: the uncompressed bytes up to their first NUL byte.
bool ZipUncompress(const std::string& input, int announcedLength, std::string& output,
                   std::string& error);
