/*
 * Tracks the space taken by floats as two lists of margin-box rectangles, one per side. Place
 * steps down from one float bottom to the next, using At and NextBottom, until the width fits,
 * then records the rectangle that later queries see, so the order of Place calls affects the
 * result.
 */
#include "platform/engine/float_layout.h"

#include <algorithm>

namespace engine {

FloatContext::Band FloatContext::At(float y, float height, float left, float right) const {
    // A zero-height query at y = 20 still meets a float spanning 20 to 50, since 20 < 20.01.
    const float y1 = y + std::max(height, 0.01f);
    Band band{left, right};
    for (const Rect& r : left_)
        if (r.y0 < y1 && r.y1 > y && r.x1 > r.x0)
            band.left = std::max(band.left, r.x1);
    for (const Rect& r : right_)
        if (r.y0 < y1 && r.y1 > y && r.x1 > r.x0)
            band.right = std::min(band.right, r.x0);
    return band;
}

float FloatContext::NextBottom(float y) const {
    float next = -1;
    for (const auto* list : {&left_, &right_})
        for (const Rect& r : *list)
            if (r.y1 > y && (next < 0 || r.y1 < next))
                next = r.y1;
    return next < 0 ? y : next;
}

float FloatContext::ClearY(Clear clear) const {
    // With no float to clear, this very low value leaves a caller's max() unchanged.
    float y = -1e30f;
    if (clear == Clear::Left || clear == Clear::Both)
        for (const Rect& r : left_)
            y = std::max(y, r.y1);
    if (clear == Clear::Right || clear == Clear::Both)
        for (const Rect& r : right_)
            y = std::max(y, r.y1);
    return y;
}

float FloatContext::Place(Float side, float width, float height, float& y, float left,
                          float right) {
    // A float goes no higher than an earlier one.
    for (const auto* list : {&left_, &right_})
        if (!list->empty())
            y = std::max(y, list->back().y0);
    float x = left;
    for (int guard = 0; guard < 10000; ++guard) {
        Band band = At(y, height, left, right);
        const bool narrowed = band.left > left || band.right < right;
        // An oversized float stops once nothing narrows the band: width 300 in [0, 200] overflows,
        // at x = 0 on the left or -100 on the right.
        if (band.right - band.left >= width || !narrowed) {
            x = side == Float::Left ? band.left : band.right - width;
            break;
        }
        float next = NextBottom(y);
        if (next <= y)
            break;
        y = next;
    }
    Rect r{x, y, x + width, y + height};
    (side == Float::Left ? left_ : right_).push_back(r);
    // A later, shorter float may end above an earlier one.
    bottom_ = std::max(bottom_, y + height);
    return x;
}

} // namespace engine
