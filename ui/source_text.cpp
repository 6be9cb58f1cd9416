// Decoding and encoding a page's source for the source editor.
#include "ui/source_text.h"


#include "platform/page_charset.h"
#include "platform/text.h"

namespace {
// Turns a page's bytes into UTF-16 for the editor and edited text back into bytes. DecodeSource
// picks the charset and records it in the SourceText it returns, along with how NUL bytes were
// replaced; EncodeSource needs that same object to reverse both choices. One table serves both
// directions of the Windows-1252 mapping.
constexpr char16_t kNulSymbol = 0x2400;

// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined bytes.
const char16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t From1252(unsigned char c) {
    if (c >= 0x80 && c < 0xA0 && kHigh1252[c - 0x80])
        return kHigh1252[c - 0x80];
    return c; // ASCII, Latin-1, and the undefined bytes as C1 controls
}

// The Windows-1252 byte of a character; -1 when the code page has none.
int To1252(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<int>(ch);
    for (int i = 0; i < 32; ++i) {
        // A zero slot matches the control character of its own value, mirroring From1252: U+0081
        // gives 0x81. U+0080 gives -1, because slot 0 holds U+20AC.
        if (kHigh1252[i] ? kHigh1252[i] == ch : ch == static_cast<char32_t>(0x80 + i))
            return 0x80 + i;
    }
    return -1;
}

void AppendReference(std::string& out, char32_t ch) {
    out += "&#" + std::to_string(static_cast<unsigned long>(ch)) + ";";
}
} // namespace

SourceText DecodeSource(std::string_view bytes) {
    SourceText form;
    bool use1252 = PageReadsAsWindows1252(bytes);
    form.charset = use1252 ? SourceText::Charset::Windows1252 : SourceText::Charset::Utf8;
    if (use1252) {
        form.text.reserve(bytes.size());
        for (char c : bytes)
            form.text += From1252(static_cast<unsigned char>(c));
    } else {
        form.text = AnsiToWide(bytes);
    }
    if (form.text.find(u'\0') != std::u16string::npos) {
        // With a real U+2400 in the page, NULs become U+FFFD instead and stay so on encoding;
        // otherwise the page's own symbol would be written back as a NUL.
        bool ownSymbol = form.text.find(kNulSymbol) != std::u16string::npos;
        form.nulAsSymbol = !ownSymbol;
        for (char16_t& c : form.text)
            if (c == u'\0')
                c = ownSymbol ? char16_t(0xFFFD) : kNulSymbol;
    }
    return form;
}

std::string EncodeSource(std::u16string_view text, const SourceText& form) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment
            // skips the low half just consumed.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            ch = 0xFFFD; // half a pair stands for nothing
        }
        // Tested before the charset, since Windows-1252 has no U+2400 and would write "&#9216;"
        // for it.
        if (ch == kNulSymbol && form.nulAsSymbol) {
            out += '\0';
        } else if (form.charset == SourceText::Charset::Utf8) {
            AppendUtf8(out, ch);
        } else if (int b = To1252(ch); b >= 0) {
            out += static_cast<char>(b);
        } else {
            AppendReference(out, ch);
        }
    }
    return out;
}
