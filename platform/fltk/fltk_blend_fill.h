// Filling rectangles of the page in colours that may be translucent.
#pragma once

#include "platform/engine/computed_style.h"

// Fills (x, y, w, h) of the current drawing with `colour`, laid over what is drawn there
// by its alpha: opaque colours as a plain fill, transparent ones not at all.
void FltkFillBlended(int x, int y, int w, int h, const engine::Color& colour);
