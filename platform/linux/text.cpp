// UTF-16 <-> UTF-8 conversion, bounded copies and wide formatting.
#include "platform/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Converts between UTF-16 and UTF-8 and offers comparison, cutting and formatting helpers on top.
// Both directions work one code point at a time: Utf8SequenceLength decodes and checks a sequence
// for AnsiToWide and IsValidUtf8, while WideToUtf8 joins surrogate pairs and hands the result to
// AppendUtf8Char. Bytes that are not valid UTF-8 travel through UTF-16 as escape units, which
// WideToAnsi turns back into bytes and WideToValidUtf8 replaces. The functions share no changing
// state.
constexpr char32_t kReplacement = 0xFFFD;
// A byte that does not belong to valid UTF-8 (always 0x80..0xFF) stands in UTF-16 as the
// lone low surrogate kByteEscape + byte. Valid UTF-8 never yields a lone surrogate, so the
// mapping is lossless both ways and valid text is left exactly as it is.
constexpr char16_t kByteEscape = 0xDC00;

// Covers 0xDC80 to 0xDCFF; lower units cannot be escapes, because bytes below 0x80 are always
// valid by themselves.
bool IsByteEscape(char16_t unit) {
    return unit >= kByteEscape + 0x80 && unit <= kByteEscape + 0xFF;
}

// Puts six bits in each continuation byte: U+20AC becomes E2 82 AC. The value is not checked, so
// the caller must pass a code point up to 0x10FFFF that is no surrogate.
void AppendUtf8Char(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and whose lower ten bits give
        // 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// Length of the UTF-8 sequence starting at `s[i]`, 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, char32_t* value) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t c;
    if (b < 0x80) {
        *value = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, and this test keeps the loop
    // below inside the view.
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (t & 0x3F);
    }
    // Indexed by length, the smallest value that needs so many bytes. It refuses overlong forms:
    // C0 AF decodes to 0x2F, below 0x80. Encoded surrogates such as ED A0 80 are refused as well,
    // so they cannot be confused with byte escapes.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *value = c;
    return len;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, or its byte with `bytes`.
std::string WideToUtf8(std::u16string_view text, bool bytes) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Pairs are tested before escapes because a low surrogate may lie in the escape range:
        // 0xD83D 0xDC80 is U+1F480, not a stray byte 0x80.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (bytes && IsByteEscape(text[i])) {
            out += static_cast<char>(text[i] - kByteEscape);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8Char(out, c);
    }
    return out;
}

} // namespace

std::string WideToAnsi(std::u16string_view text) {
    return WideToUtf8(text, true);
}

std::string WideToValidUtf8(std::u16string_view text) {
    return WideToUtf8(text, false);
}

std::u16string AnsiToWide(std::string_view text) {
    std::u16string out;
    // Enough for any input: an escaped byte gives one unit, and even a four-byte sequence gives
    // only two.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        std::size_t len = Utf8SequenceLength(text, i, &c);
        if (len == 0) {
            // Only one byte is consumed, and decoding resumes at the next. E2 82 41 therefore
            // becomes 0xDCE2, 0xDC82 and "A".
            out += static_cast<char16_t>(kByteEscape + static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            AppendUtf16(out, c);
            i += len;
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    AppendUtf8Char(out, codePoint);
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, most of a page, eight bytes at a time.
        uint64_t eight;
        // The mask picks the top bit of each byte, so zero means eight ASCII bytes whatever the
        // byte order. memcpy allows reading from an unaligned position.
        while (i + 8 <= text.size() &&
               (std::memcpy(&eight, text.data() + i, 8), (eight & 0x8080808080808080ull) == 0))
            i += 8;
        // Passes the fewer than eight ASCII bytes before the next other byte or the end.
        while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
            ++i;
        if (i == text.size())
            break;
        char32_t c;
        std::size_t len = Utf8SequenceLength(text, i, &c);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool CopyToBuffer(char16_t* buffer, std::size_t capacity, std::u16string_view text) {
    if (capacity == 0)
        return false;
    // The terminator needs a place too: a capacity of 4 holds 3 units. Text that does not fit
    // leaves an empty string, not a shortened one.
    if (text.size() + 1 > capacity) {
        buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    return true;
}

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte left out. Cutting 61 C3 A9 to 2 bytes finds A9 there, steps back
    // to C3 and keeps only 61.
    std::size_t end = maxBytes;
    // Step back over continuation bytes so no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Folds ASCII letters only, so "Ä" and "ä" stay different in all the comparisons below, and in
// registry value names deleted through EqualsNoCase.
char16_t FoldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + 32 : c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

bool EqualsNoCaseAnsi(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Orders by folded UTF-16 units, with a prefix before the longer text. Neither of two texts is
// less exactly when EqualsNoCase holds, so it can serve as a sorting order.
bool LessNoCase(std::u16string_view a, std::u16string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// Understands %s, %hs, %d, %i, %u, %x, %X and %%, with l for long numbers, but no width or
// precision. Arguments must match the format in type and order, as va_arg cannot check them.
std::u16string FormatWide(const char16_t* format, ...) {
    std::u16string out;
    va_list args;
    va_start(args, format);
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        bool narrow = false;
        int longs = 0;
        while (*p == u'h' || *p == u'l') {
            if (*p == u'h')
                narrow = true;
            else
                ++longs;
            ++p;
        }
        // The longest number, -9223372036854775808, takes 20 characters and a terminator.
        char buf[32];
        switch (*p) {
        case u's':
            if (narrow) {
                const char* s = va_arg(args, const char*);
                out += AnsiToWide(s ? s : "(null)");
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                out += s ? s : u"(null)";
            }
            break;
        case u'd':
        case u'i':
            std::snprintf(buf, sizeof buf, "%lld",
                          longs ? static_cast<long long>(va_arg(args, long))
                                : static_cast<long long>(va_arg(args, int)));
            out += AnsiToWide(buf);
            break;
        case u'u':
        case u'x':
        case u'X': {
            unsigned long long v = longs ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            std::snprintf(buf, sizeof buf, *p == u'u' ? "%llu" : (*p == u'x' ? "%llx" : "%llX"), v);
            out += AnsiToWide(buf);
            break;
        }
        case 0:
            // The format ended after a percent sign; stepping back lets the loop's ++p land on the
            // terminator instead of passing it.
            --p;
            break;
        default:
            // An unknown letter is copied with its percent sign and takes no argument.
            out += u'%';
            out += *p;
        }
    }
    va_end(args);
    return out;
}

bool HasControlCharacter(std::string_view text) {
    // Read as unsigned so that bytes from 0x80 up, the parts of UTF-8 characters, do not count as
    // below 0x20. Tab is allowed; line breaks are not.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return true;
    return false;
}
