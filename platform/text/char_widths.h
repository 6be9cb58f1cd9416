// How many columns of half an em a character takes where no font is at hand (the
// headless pane's fixed metrics): East Asian wide characters (ideographs, kana, Hangul
// syllables, full-width forms, CJK punctuation) two, combining marks and invisible
// format characters none, everything else one.
#pragma once

#include <cstdint>
#include <string_view>

namespace text {

// 0, 1 or 2 for one code point.
int CharColumns(char32_t c);

// The sum of CharColumns over the code points of `utf8` (a byte that does not start a
// valid sequence counts as one column).
uint32_t TextColumns(std::string_view utf8);

} // namespace text
