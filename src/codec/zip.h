// zlib one-shot compression combined with Base64.
#pragma once

#include <cstddef>
#include <string>

// Output: Base64 of the zlib stream of `input` (default level).
bool ZipCompress(const std::string& input, std::string& output, std::string& error);

// `input` is Base64 of a zlib stream; `announcedLength` the sender's count of uncompressed bytes.
// Output: the uncompressed bytes up to their first NUL byte.
bool ZipUncompress(const std::string& input, int announcedLength, std::string& output,
                   std::string& error);

// Size of the output buffer for `decodedLength` bytes of zlib stream announced to hold
// `announcedLength` (> 0) bytes: announced + 1, but no more than the stream can possibly inflate
// to plus one. Deflate yields at most 1032 bytes per input byte, so the cap changes no result; it
// only keeps an answer that announces far more than it carries from claiming that much memory.
size_t UncompressBufferSize(size_t decodedLength, int announcedLength);
