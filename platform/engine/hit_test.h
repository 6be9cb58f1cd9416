// The hit test: which box, element and link lie under a point of the page.
#pragma once

#include "platform/engine/box_tree.h"
#include "platform/engine/document.h"
#include "platform/engine/text_metrics.h"

#include <vector>

namespace engine {

struct HitResult {
    BoxId box = kNoBox;       // the topmost box drawn at the point
    NodeId node = kNoNode;    // its node: a text node for text, else the nearest element
    NodeId element = kNoNode; // the element holding the point (text's parent)
};

// Hit tests page point (x, y); scroll_x/scroll_y place position:fixed boxes. What is
// clipped away by an ancestor's overflow is not hit. `index`, when given, is the tree's
// paint index as it is laid out now.
class PaintIndex;
HitResult HitTest(const BoxTree& tree, float x, float y, float scroll_x = 0, float scroll_y = 0,
                  const PaintIndex* index = nullptr);

// Where a node is drawn, for anchors and scrolling to an element: the border box of its
// box, or for an inline element or text the union of its fragments. Empty (width and
// height 0 at 0,0) when the node has no box.
struct NodeRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool found = false;
};
NodeRect RectOfNode(const BoxTree& tree, NodeId node);

// The rectangles bytes [begin, end) of a Text box's text cover on the page, one per
// line piece (for find-in-page highlights). Offsets count in the text the box was made
// from; partial words are measured with `measurer`.
std::vector<NodeRect> TextRangeRects(const BoxTree& tree, BoxId text, uint32_t begin, uint32_t end,
                                     TextMeasurer& measurer);

// The nearest element at or above `node` that is a link (an `a` or `area` with href),
// or kNoNode.
NodeId LinkAt(const Document& document, NodeId node);

} // namespace engine
