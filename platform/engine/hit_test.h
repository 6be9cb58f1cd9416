// The hit test: which box, element and link lie under a point of the page.
#pragma once

#include "platform/engine/box_tree.h"
#include "platform/engine/document.h"

namespace engine {

struct HitResult {
    BoxId box = kNoBox;   // the topmost box drawn at the point
    NodeId node = kNoNode; // its node: a text node for text, else the nearest element
    NodeId element = kNoNode; // the element holding the point (text's parent)
};

// Hit tests page point (x, y); scroll_x/scroll_y place position:fixed boxes. What is
// clipped away by an ancestor's overflow is not hit.
HitResult HitTest(const BoxTree& tree, float x, float y, float scroll_x = 0, float scroll_y = 0);

// The nearest element at or above `node` that is a link (an `a` or `area` with href),
// or kNoNode.
NodeId LinkAt(const Document& document, NodeId node);

} // namespace engine
