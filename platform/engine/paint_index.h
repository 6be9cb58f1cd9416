// What the paint and hit-test walks need to pass over the children of a box that has
// many (the paragraphs of a long page, the rows of a long table) without looking at
// each: for each such box its children in order, the furthest any of the first k
// reaches down and the highest any from the k-th on reaches up, and which are
// positioned (they paint wherever they are placed). Built from a laid-out tree; a new
// layout asks for a new index.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/engine/box_tree.h"

namespace engine {

class PaintIndex {
  public:
    // Boxes with fewer children are walked child by child.
    static constexpr uint32_t kMinChildren = 16;

    void Build(const BoxTree& tree);
    void Clear();
    bool empty() const { return parents_.empty(); }

    // Calls `visit` in tree order with the children of `parent` whose vertical extent
    // may reach the band [top, bottom) of page coordinates, and with its positioned
    // children wherever they are; false (and no call) when `parent` has no index.
    // A child left out lies wholly above or below the band.
    template <class Visit>
    bool ForChildren(BoxId parent, float top, float bottom, Visit&& visit) const {
        const Span* span = Find(parent);
        if (!span)
            return false;
        const uint32_t first = span->first, count = span->count;
        // Both reaches only grow along the children: the band's children run from the
        // first whose reach down passes the band's top to the first from which on none
        // reaches up into it.
        const float* down = reach_down_.data() + first;
        const float* up = reach_up_.data() + first;
        const uint32_t lo = uint32_t(
            std::partition_point(down, down + count, [top](float v) { return !(v > top); }) - down);
        const uint32_t hi = uint32_t(
            std::partition_point(up + lo, up + count, [bottom](float v) { return v < bottom; }) -
            up);
        // The positioned children before the band, the band's, then those after it.
        uint32_t p = span->first_positioned;
        const uint32_t p_end = p + span->positioned_count;
        for (; p < p_end && positioned_[p] < lo; ++p)
            visit(children_[first + positioned_[p]]);
        for (uint32_t i = lo; i < hi; ++i)
            visit(children_[first + i]);
        for (; p < p_end; ++p)
            if (positioned_[p] >= hi)
                visit(children_[first + positioned_[p]]);
        return true;
    }

    size_t memory_bytes() const;

  private:
    struct Span {
        BoxId parent = kNoBox;
        uint32_t first = 0, count = 0;                       // into children_ and the reaches
        uint32_t first_positioned = 0, positioned_count = 0; // into positioned_
    };
    const Span* Find(BoxId parent) const;

    std::vector<Span> parents_; // in box order
    std::vector<BoxId> children_;
    std::vector<float> reach_down_;    // the largest extent_bottom of the children up to here
    std::vector<float> reach_up_;      // the smallest extent_top of the children from here on
    std::vector<uint32_t> positioned_; // child positions within their span, ascending
};

} // namespace engine
