// Text conversion between the UTF-16 strings of the user interface and 8-bit text.
// The device's 8-bit code page is UTF-8. Conversion keeps every byte: a byte that is not
// part of valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF and turns back into the
// same byte, so names from the network and from store files that differ in such a byte
// stay distinct. Other lone surrogates become U+FFFD.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

std::string WideToAnsi(std::u16string_view text);
std::u16string AnsiToWide(std::string_view text);
// Always valid UTF-8, for text handed to a parser or a display that needs it: every lone
// surrogate, escaped bytes included, becomes U+FFFD.
std::string WideToValidUtf8(std::u16string_view text);

// True when 8-bit text holds a control character other than tab (0x00-0x08, 0x0A-0x1F,
// 0x7F): such text may not go into a header line or a cookie.
bool HasControlCharacter(std::string_view text);

// Copies `text` into a UTF-16 buffer of `capacity` units, always terminated; answers
// false (and leaves an empty string) when the text plus terminator does not fit.
bool CopyToBuffer(char16_t* buffer, std::size_t capacity, std::u16string_view text);

// Cuts 8-bit UTF-8 text to at most `maxBytes` bytes without splitting a character.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

// UTF-8 helpers: whether bytes are valid UTF-8, and one code point appended as UTF-8.
bool IsValidUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);

// ASCII-only case folding, as the device's name comparisons do.
char16_t FoldCase(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// The same for 8-bit text such as header names.
bool EqualsNoCaseAnsi(std::string_view a, std::string_view b);
// Case-insensitive order (ASCII folding); a shorter prefix sorts first.
bool LessNoCase(std::u16string_view a, std::u16string_view b);

// printf-style formatting into UTF-16; %s takes a const char16_t*, %hs a const char*,
// %d/%ld/%u/%lu/%x/%lx take integers as in printf.
std::u16string FormatWide(const char16_t* format, ...);
