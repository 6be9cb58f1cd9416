/*
 * Gathers, for each box with many children, running extents that let a walk jump to the children
 * near a band by binary search. Build fills flat arrays shared by all indexed boxes, and a Span
 * marks each box's slice of them. Find locates the span, and ForChildren searches within its
 * slice. The index copies extents from the tree, so it must be built again once they change.
 */
#include "platform/engine/paint_index.h"

#include <algorithm>

namespace engine {

void PaintIndex::Clear() {
    parents_.clear();
    children_.clear();
    reach_down_.clear();
    reach_up_.clear();
    positioned_.clear();
}

void PaintIndex::Build(const BoxTree& tree) {
    Clear();
    for (BoxId id = 0; id < tree.size(); ++id) {
        const Box& b = tree.box(id);
        // Boxes painted against the window move their extents by the scroll: walked
        // child by child.
        if (b.first_child == kNoBox || (b.flags & Box::kFixedSubtree))
            continue;
        // Counting stops at kMinChildren, so a long list of children is walked in full only when
        // it gets indexed.
        uint32_t count = 0;
        for (BoxId c = b.first_child; c != kNoBox && count < kMinChildren;
             c = tree.box(c).next_sibling)
            ++count;
        if (count < kMinChildren)
            continue;
        Span span;
        span.parent = id;
        span.first = uint32_t(children_.size());
        span.first_positioned = uint32_t(positioned_.size());
        float down = -1e30f;
        for (BoxId c = b.first_child; c != kNoBox; c = tree.box(c).next_sibling) {
            const Box& k = tree.box(c);
            // A positioned child paints where it is placed, whatever its extent says.
            if (!k.anonymous() && k.style->position != Position::Static) {
                // Taken before the child is pushed, so this is the child's own position within the
                // span, not in children_.
                positioned_.push_back(uint32_t(children_.size()) - span.first);
                ++span.positioned_count;
            }
            children_.push_back(c);
            // Running maximum from the front: bottoms 10, 40, 30 store 10, 40, 40. The stored
            // values never fall, which the binary search in ForChildren needs.
            down = std::max(down, k.extent_bottom);
            reach_down_.push_back(down);
        }
        span.count = uint32_t(children_.size()) - span.first;
        reach_up_.resize(children_.size());
        float up = 1e30f;
        // Running minimum from the back: tops 0, 20, 15 store 0, 15, 15, which also never fall
        // from front to back.
        for (uint32_t i = span.count; i-- > 0;) {
            up = std::min(up, tree.box(children_[span.first + i]).extent_top);
            reach_up_[span.first + i] = up;
        }
        parents_.push_back(span);
    }
}

const PaintIndex::Span* PaintIndex::Find(BoxId parent) const {
    // The search relies on Build visiting ids in ascending order. The pointer returned is good
    // only until the next Build or Clear.
    auto it = std::lower_bound(parents_.begin(), parents_.end(), parent,
                               [](const Span& s, BoxId p) { return s.parent < p; });
    return it != parents_.end() && it->parent == parent ? &*it : nullptr;
}

size_t PaintIndex::memory_bytes() const {
    // Counts capacity, not size, since clearing a vector keeps its storage.
    return parents_.capacity() * sizeof(Span) + children_.capacity() * sizeof(BoxId) +
           (reach_down_.capacity() + reach_up_.capacity()) * sizeof(float) +
           positioned_.capacity() * sizeof(uint32_t);
}

} // namespace engine
