// Selecting the text of a laid-out page: the place between two characters nearest to a
// point, the word and the paragraph around a place, the text between two places as it
// reads (the page's line breaks kept) and the rectangles to highlight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/hit_test.h"
#include "platform/engine/text_metrics.h"

namespace engine {

// A place in the text: before byte `offset` of Text box `box`'s text (the bytes its
// words count from). A <br> box is a place too, at offset 0.
struct TextPoint {
    BoxId box = kNoBox;
    uint32_t offset = 0;
    bool valid() const { return box != kNoBox; }
    bool operator==(const TextPoint&) const = default;
};

// From `begin` to `end` in reading order; empty when they are the same place.
struct TextSpan {
    TextPoint begin, end;
    bool empty() const { return !begin.valid() || begin == end; }
};

// The text and line-break boxes of one laid-out tree in reading order (the tree's own
// order, which its box ids are not after anonymous boxes were put in). Holds a reference
// to the tree: made again when the tree is built again.
class TextSelection {
  public:
    static constexpr uint32_t kEnd = 0xffffffffu; // an offset past a box's last byte

    explicit TextSelection(const BoxTree& tree);

    // The place nearest to page point (x, y): on the line under it (or the nearest line),
    // between the characters nearest to x. Invalid when the page has no text. The page
    // scrolled to (scroll_x, scroll_y) places the lines of position:fixed boxes.
    TextPoint PointAt(float x, float y, TextMeasurer& measurer, float scroll_x = 0,
                      float scroll_y = 0) const;
    // The two places in reading order.
    TextSpan Between(TextPoint a, TextPoint b) const;
    // The word at `p`: letters and digits together, or else a run of other marks; a
    // place just after a word takes that word.
    TextSpan WordAt(TextPoint p) const;
    // The text of the block that holds `p` (a paragraph, a list item, a cell).
    TextSpan BlockAt(TextPoint p) const;
    // The whole page's text.
    TextSpan All() const;

    // The text of `range` as it reads: words with their spaces, a line break where a
    // line is broken by <br> or preformatted text and between blocks, a tab between the
    // cells of a table row.
    std::string Text(TextSpan range) const;
    // The rectangles `range` covers on the lines between page y `top` and `bottom` (page
    // coordinates, fixed boxes placed by the scroll position as in PointAt).
    std::vector<NodeRect> Rects(TextSpan range, float top, float bottom, TextMeasurer& measurer,
                                float scroll_x = 0, float scroll_y = 0) const;

    size_t size() const { return m_order.size(); }

    // Where `p` stands in the page's text: the bytes of the text boxes before it in
    // reading order (a line break counts one) and its own offset. A tree built again
    // from the same document (a restyle, a zoom) finds the same place by it. kNoOffset
    // for an invalid place.
    static constexpr uint64_t kNoOffset = ~uint64_t(0);
    uint64_t OffsetOf(TextPoint p) const;
    // The place at `offset` (past the end: the end of the text); invalid for kNoOffset
    // or a page without text.
    TextPoint PointAtOffset(uint64_t offset) const;

  private:
    uint32_t Rank(BoxId box) const { return box < m_rank.size() ? m_rank[box] : kEnd; }
    bool Less(TextPoint a, TextPoint b) const;
    // The box's part of `range` as byte offsets [from, to); false when it has none.
    bool Part(TextSpan range, BoxId box, uint32_t& from, uint32_t& to) const;
    BoxId BlockOf(BoxId box) const;
    uint32_t Length(BoxId box) const;

    const BoxTree& m_tree;
    std::vector<BoxId> m_order;   // text and line-break boxes in reading order
    std::vector<uint32_t> m_rank; // by box id: the place in m_order, or kEnd
};

} // namespace engine
