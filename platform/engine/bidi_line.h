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
#include <unordered_map>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/text_metrics.h"

namespace engine {

// The inline content of a block in logical order, as the bidirectional algorithm reads
// it: text (with the run its first line is measured in, if another), the opening and
// closing of inline boxes, atomic inlines and markers (one object character each), and
// line breaks (<br>, a line separator that does not end the paragraph).
struct BidiItem {
    enum Kind : uint8_t { kText, kOpen, kClose, kObject, kLineBreak };
    Kind kind;
    BoxId box;
    uint32_t first_line_run = 0xffffffffu; // kText
};

// Embedding levels resolved over whole paragraphs of a block's inline content (the
// paragraphs end at preserved newlines), for the lines to reorder their parts by: the
// characters a line holds take the levels their paragraph gave them.
struct ParagraphLevels {
    std::vector<uint8_t> levels;                       // per character of the content
    std::unordered_map<uint32_t, uint32_t> word_start; // word index: its first character
    std::unordered_map<BoxId, uint32_t> object_at;     // atomic inline, marker: its character
};
void ResolveParagraphLevels(const BoxTree& tree, bool rtl, const std::vector<BidiItem>& items,
                            ParagraphLevels& out);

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
// both are rewritten for the line's fragments as they are now. With `paragraph`, the
// characters take the levels resolved over their paragraph; without, over the line alone.
uint32_t ReorderLine(BoxTree& tree, TextMeasurer& measurer, bool rtl, uint32_t first,
                     uint32_t count, float start, std::vector<uint8_t>& gap_space,
                     std::vector<uint32_t>& close_at, const ParagraphLevels* paragraph = nullptr);

} // namespace engine
