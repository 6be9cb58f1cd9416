// Reading UTF-8 one code point at a time, as the text code needs it: a byte that does not
// start a whole, well-formed sequence reads as itself, one byte long, so that any text,
// however damaged, is walked to its end.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The code point of `utf8` starting at byte `at` (< size); `*length` gets its byte length.
inline char32_t DecodeUtf8(std::string_view utf8, size_t at, size_t* length) {
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || at + n > utf8.size()) {
        *length = 1;
        return c;
    }
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = 1; i < n; ++i) {
        const unsigned char k = static_cast<unsigned char>(utf8[at + i]);
        if ((k & 0xC0) != 0x80) {
            *length = 1;
            return c;
        }
        v = (v << 6) | (k & 0x3F);
    }
    *length = n;
    return v;
}

// The same over the bytes from `p` to `end` (p < end).
inline char32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, size_t* length) {
    return DecodeUtf8(std::string_view(reinterpret_cast<const char*>(p), size_t(end - p)), 0,
                      length);
}

} // namespace text
