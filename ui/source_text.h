// A page's bytes as editable text and back. The page is decoded as the HTML pane reads
// it: a <meta> charset naming a Western single-byte code page, or bytes that are not
// valid UTF-8, mean Windows-1252; otherwise UTF-8. Every byte of a Windows-1252 page has
// a character of its own (the five bytes the code page leaves undefined become the C1
// controls of the same value), so such a page's text encodes back to the same bytes.
#pragma once
#include <string>
#include <string_view>

struct SourceText {
    enum class Charset { Utf8, Windows1252 };
    std::u16string text;
    Charset charset = Charset::Utf8;
    // NUL bytes, which a text field cannot hold, are shown as U+2400 (the symbol for
    // NUL) and written back as NUL bytes; only when the page has no U+2400 of its own.
    bool nulAsSymbol = false;
};

SourceText DecodeSource(std::string_view bytes);
// The text in the page's charset; a character the charset cannot hold is written as a
// numeric character reference ("&#8364;"), which an HTML reader shows as that
// character, so nothing typed is lost or cut.
std::string EncodeSource(std::u16string_view text, const SourceText& form);
