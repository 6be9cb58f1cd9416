// Lays out a box tree: block flow, lines, floats, lists, tables, inline-blocks,
// positioned boxes and flex containers, writing geometry into the tree's boxes, lines
// and fragments.
#pragma once

#include "platform/engine/box_tree.h"
#include "platform/engine/text_metrics.h"

namespace engine {

struct LayoutOptions {
    float viewport_width = 800; // the initial containing block, px
    float viewport_height = 600;
    TextMeasurer* measurer = nullptr;  // required
    ReplacedSizer* replaced = nullptr; // images and controls; without one they are 0x0
    // When set, counts the boxes laid out in a formatting context of their own (every
    // flex item, float, inline-block, cell, ...), once per time each is laid out: what a
    // page costs to lay out, for tests and benches.
    uint64_t* contained_layouts = nullptr;
};

// Lays out the whole tree from its root. May be called again (after a resize or when an
// image's size arrives): every result is recomputed.
void LayoutTree(BoxTree& tree, const LayoutOptions& options);

} // namespace engine
