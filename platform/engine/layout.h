// Lays out a box tree: block flow, lines, floats, lists, tables, inline-blocks,
// positioned boxes and flex containers, writing geometry into the tree's boxes, lines
// and fragments.
#pragma once

#include "platform/engine/box_tree.h"
#include "platform/engine/text_metrics.h"

#include <cstdint>
#include <vector>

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
    // When set, counts by box how often each block-level box was laid out (resized to
    // the tree): what a page laid out as it arrives lays out again, for tests.
    std::vector<uint32_t>* box_layouts = nullptr;
};

// Lays out the whole tree from its root. May be called again (after a resize or when an
// image's size arrives): every result is recomputed.
void LayoutTree(BoxTree& tree, const LayoutOptions& options);

// Lays out a tree that grew at its end since it was last laid out (GrowingBoxTree):
// boxes added since are laid out, and `grown` (the boxes that received them) again; of
// the children of a grown box that were laid out before, those its memo covers (every
// child before the one that was open) keep their places when the flow reaches them as
// it did then. Where that cannot be known (floats or positioned boxes in the way, a
// grown box that floats or is positioned) the whole tree is laid out. The boxes in
// `resumable` get memos for the next growth.
void LayoutGrownTree(BoxTree& tree, const LayoutOptions& options, const std::vector<BoxId>& grown,
                     const std::vector<BoxId>& resumable);

} // namespace engine
