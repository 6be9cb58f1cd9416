// Page bytes to UTF-8: <meta charset>, valid UTF-8, and the Windows-1252 fallback.
#include <algorithm>
#include <cctype>

#include "platform/html/page_text.h"
#include "platform/page_charset.h"
#include "platform/text.h"

namespace {
// Windows-1252 bytes 0x80-0x9F; the rest of the upper half is Latin-1.
const char16_t kHigh1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

// Bytes below 0x80 stay as they are, 0x80 to 0x9F go through kHigh1252, and from 0xA0 up the byte
// value is the code point itself. So 0x93 looks up index 0x13 and becomes U+201C, while 0xE9
// becomes U+00E9. Each byte value has a mapping, so no input is rejected.
std::string Windows1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kHigh1252[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

namespace {
// The match is exact and in lower case, which works because FindMetaCharset returns lowered names.
// An empty name, from a page that declares nothing, matches none of these.
bool IsWesternSingleByte(const std::string& cs) {
    return cs == "windows-1252" || cs == "cp1252" || cs == "iso-8859-1" || cs == "latin1" ||
           cs == "iso8859-1" || cs == "iso-8859-15" || cs == "us-ascii" || cs == "ascii" ||
           cs == "x-cp1252" || cs == "l1";
}
} // namespace

// Searches a lowered copy of the first 4096 bytes and answers empty when no meta tag there names a
// charset. The word is looked for anywhere in the tag, so both charset="utf-8" and
// content="text/html; charset=utf-8" give utf-8.
std::string FindMetaCharset(std::string_view bytes) {
    std::string head(bytes.substr(0, 4096));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t pos = 0;
    while ((pos = head.find("<meta", pos)) != std::string::npos) {
        size_t end = head.find('>', pos);
        if (end == std::string::npos)
            end = head.size();
        std::string tag = head.substr(pos, end - pos);
        size_t cs = tag.find("charset");
        if (cs != std::string::npos) {
            size_t i = cs + 7;
            while (i < tag.size() && (tag[i] == ' ' || tag[i] == '='))
                ++i;
            while (i < tag.size() && (tag[i] == '"' || tag[i] == '\''))
                ++i;
            size_t j = i;
            while (j < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[j])) ||
                                      tag[j] == '-' || tag[j] == '_' || tag[j] == '.'))
                ++j;
            if (j > i)
                return tag.substr(i, j - i);
        }
        // The next search starts at this tag's end, past its own "<meta", so the loop moves
        // forward on each turn.
        pos = end;
    }
    return {};
}

bool MetaNamesWindows1252(std::string_view bytes) {
    return IsWesternSingleByte(FindMetaCharset(bytes));
}

// A Western name in the meta tag decides even when the bytes are valid UTF-8. With another name,
// or none, the validity of the bytes decides.
bool PageReadsAsWindows1252(std::string_view bytes) {
    return IsWesternSingleByte(FindMetaCharset(bytes)) || !IsValidUtf8(bytes);
}

std::string DecodePageText(std::string_view bytes, bool* wasWindows1252) {
    bool use1252 = PageReadsAsWindows1252(bytes);
    if (wasWindows1252)
        *wasWindows1252 = use1252;
    // A byte-order mark is no text of the page.
    if (!use1252 && bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return use1252 ? Windows1252ToUtf8(bytes) : std::string(bytes);
}
