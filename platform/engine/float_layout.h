// Floats of one block formatting context, and the room they leave for lines and blocks.
#pragma once

#include <vector>

#include "platform/engine/computed_style.h"

namespace engine {

class FloatContext {
  public:
    struct Band {
        float left, right;
    };

    // The room [left, right] leaves beside the floats over the rows [y, y + height).
    // Floats are margin boxes; one of negative width narrows nothing.
    Band At(float y, float height, float left, float right) const;
    // The lowest float bottom above which the band at y is narrowed, or y if none is:
    // where to move down to when nothing fits at y.
    float NextBottom(float y) const;
    // The y below the floats that `clear` clears.
    float ClearY(Clear clear) const;
    // Places a float's margin box (width, height) at or below y, as far left (or right)
    // as it fits within [left, right]; returns the margin box's x and sets y.
    float Place(Float side, float width, float height, float& y, float left, float right);
    float Bottom() const { return bottom_; }
    bool empty() const { return left_.empty() && right_.empty(); }

  private:
    struct Rect {
        float x0, y0, x1, y1;
    };
    std::vector<Rect> left_, right_;
    float bottom_ = 0;
};

} // namespace engine
