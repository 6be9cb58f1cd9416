// List markers and counter values as text: decimal, alphabetic, roman, greek, bullets.
#pragma once

#include <string>

#include "platform/engine/computed_style.h"

namespace engine {

// The counter value in a list style ("iv", "AB", "07"); "" for none. Values an
// alphabetic or roman style cannot show fall back to decimal, as browsers do.
std::string CounterText(ListStyleType type, int value);

// The marker of a list item: "3. " for numbered styles, a bullet and a space for
// disc, circle and square; "" for none.
std::string MarkerText(ListStyleType type, int value);

} // namespace engine
