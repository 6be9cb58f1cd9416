// Bidirectional text: the embedding levels of a piece of text (the Unicode bidirectional
// algorithm, through FriBidi) and the visual order of items at given levels.
//
// Text with no right-to-left character and no direction control needs none of it: callers
// ask NeedsBidi first and keep such text in its logical order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace text {

// Whether `c` is a right-to-left letter (Hebrew, Arabic, Syriac, Thaana, N'Ko, ...), or
// an explicit direction mark, embedding, override or isolate.
bool NeedsBidi(char32_t c);

// The direction a strong character gives a paragraph (rules P2 and P3): 1 for a
// left-to-right letter, -1 for a right-to-left one, 0 for anything else.
int StrongDirection(char32_t c);

// The resolved embedding level of each of `n` characters of one paragraph whose base
// direction is right-to-left when `rtl` (levels 0 and 1 are the two base levels).
void BidiLevels(const char32_t* chars, size_t n, bool rtl, std::vector<uint8_t>& levels);

// Rule L2: from the highest level down to the lowest odd one, every maximal sequence at
// that level or higher is reversed. order[i] is the logical index of the i-th item from
// the left.
void VisualOrder(const uint8_t* levels, size_t n, std::vector<uint32_t>& order);

} // namespace text
