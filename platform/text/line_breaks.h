// Where a line may break inside a run of text without spaces, by the Unicode line
// breaking rules (libunibreak): between two ideographs or kana, after a dash, never
// before closing punctuation or a small kana, never after opening punctuation; and
// between the words of Thai text, which has no spaces (libthai's word list).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

// Whether text needs the rules at all: only characters from U+0800 on (Thai, general
// punctuation, CJK, kana, Hangul, ...) give breaks that spaces alone would not.
bool NeedsLineBreakRules(std::string_view utf8);

// The byte offsets inside `utf8` (neither 0 nor its size) before which a line may break.
void LineBreakOffsets(std::string_view utf8, std::vector<uint32_t>& out);

} // namespace text
