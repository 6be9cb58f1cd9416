// The bidirectional order of a line: its fragments, laid out in logical order, moved to
// their visual places (the Unicode bidirectional algorithm over the line's text, through
// platform/text/bidi.h).
//
// A line that needs it holds one text fragment per word, so each word can move on its
// own; a word's own characters are put in order when it is drawn (right-to-left words
// are marked Fragment::kRtl). Inline boxes with unicode-bidi embed, override or isolate
// what they hold; their fragments then span what they hold.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/text_metrics.h"

namespace engine {

// Whether the inline content of `block` needs the bidirectional order: a right-to-left
// base direction, a right-to-left letter or direction control in its text, or an inline
// box with a unicode-bidi of its own. Only text that may hold such letters is decoded.
bool NeedsBidiOrder(const BoxTree& tree, BoxId block);

// Reorders fragments [first, first + count) of `tree`, laid out from `start` (the line's
// left edge: an indent is room before the first fragment, which goes to the start side)
// in logical order, and returns how many fragments the line has now: a word whose
// characters lie at different levels is cut into pieces (measured with `measurer`).
// `gap_space[i]` tells whether a collapsed space lies before fragment i, `close_at[i]`
// (for an inline box fragment) the index past its last fragment, relative to `first`;
// both are rewritten for the line's fragments as they are now.
uint32_t ReorderLine(BoxTree& tree, TextMeasurer& measurer, bool rtl, uint32_t first,
                     uint32_t count, float start, std::vector<uint8_t>& gap_space,
                     std::vector<uint32_t>& close_at);

} // namespace engine
