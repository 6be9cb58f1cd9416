// Drawing of CSS borders with the toolkit: each side in its style (solid, double,
// dotted, dashed and the four 3D styles), sides of different colours meeting on the
// diagonals of the corners.
#pragma once

#include "platform/engine/computed_style.h"

// One side as the pane draws it: its width in whole pixels.
struct FltkBorderSide {
    int width = 0;
    engine::BorderStyle style = engine::BorderStyle::None;
    engine::Color color;
};

// Draws the border of the border box (x, y, w, h) in window pixels; sides top, right,
// bottom, left.
void FltkPaintBorder(int x, int y, int w, int h, const FltkBorderSide (&sides)[4]);
