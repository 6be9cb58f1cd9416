// Where the lookups of an OpenType layout table (glyph substitution or positioning) can
// start to change a run of glyphs. A lookup acts only at a glyph its coverage names (a
// contextual lookup with coverage tables per position also needs every one of them
// met), so text without such a glyph comes out of that lookup as it went in.
//
// Left out, for the caller to find pair by pair: pair positioning that adjusts only the
// first glyph of a pair (it moves the glyphs of a run by the sum of its pairs), and
// ligatures (shaping a pair alone shows a ligature of two; a longer one is named by its
// first two glyphs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace text {

// Marks in `starts` (indexed by glyph) every glyph of `relevant` at which one of
// `lookups` (indices into the table's lookup list) may act on text made only of
// `relevant` glyphs. `table` is the whole GSUB (`positioning` false) or GPOS table.
// False when the table cannot be read: then nothing is known.
// Glyph pairs that begin a ligature of three or more go into `pairs`: text without
// such a pair is not changed by it.
bool LayoutStarts(const uint8_t* table, size_t size, bool positioning,
                  const std::vector<unsigned>& lookups, const std::vector<bool>& relevant,
                  std::vector<bool>& starts, std::vector<std::pair<unsigned, unsigned>>& pairs);

} // namespace text
