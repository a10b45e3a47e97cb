// Base64 (RFC 4648 alphabet, "=" fill, no line breaks) in place and on strings.
#pragma once

#include <cstddef>
#include <string>

// `buffer` holds n bytes at its start, zero-filled behind them, and has room for 4*ceil(n/3)
// characters and a terminator. Afterwards it holds the NUL-terminated Base64 text.
void Base64EncodeInPlace(unsigned char* buffer, size_t n);

// `buffer` holds a NUL-terminated text. Afterwards its start holds the decoded bytes and `count`
// their number. Decoding stops silently at the first group it does not accept.
void Base64DecodeInPlace(unsigned char* buffer, size_t& count);

// Decodes the first `length` characters of `text` and replaces `text` by the decoded bytes.
// False (and a log line) only when the work buffer cannot be allocated.
bool Base64Decode(std::string& text, size_t length);

// Encoded length of n bytes, 4*ceil(n/3); false when that does not fit in size_t.
bool Base64EncodedLength(size_t n, size_t& length);

// Decodes the NUL-terminated `text` into `out` by the rules of Base64DecodeInPlace and returns
// the count; `out` needs room for 3/4 of the text's length and a terminator. `out` may be `text`.
size_t Base64DecodeText(const unsigned char* text, unsigned char* out);
