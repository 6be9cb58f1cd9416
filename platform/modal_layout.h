// Where a dialog or a message box comes up, and how a message's text is broken into lines
// that fit the screen. No toolkit here: the window system measures the text and asks.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

// The work area a window opened over `owner` goes on: the screen that holds the owner's
// centre, else the one it overlaps most, else the primary one (screens[0]); the primary one
// without an owner. Empty without screens.
Rect WorkAreaFor(const std::optional<Rect>& owner, const std::vector<Rect>& screens);

// The place of a `width` x `height` window opened over `owner` (screen coordinates; none
// when the main window is not shown): centred over it, and moved onto the owner's work area
// (WorkAreaFor) as far as it fits there. Without an owner, centred on the
// primary screen. A window larger than the work area keeps its top left corner, with the
// title bar, on it. Without screens, centred over the owner (or at 0, 0).
Rect CentredOver(int width, int height, const std::optional<Rect>& owner,
                 const std::vector<Rect>& screens);

// The lines of `text` (UTF-8) as wide as `maxWidth` at most by `width` (the width of a run
// of text as it is drawn). Each line of the text is broken at blanks, the blanks at a break
// dropped; a word wider than `maxWidth` alone is broken between characters, never inside
// one. At most `maxLines` lines (at least one): when more are needed, the last one kept
// ends with "..." so the cut is seen.
std::vector<std::string> WrapText(std::string_view text, int maxWidth, std::size_t maxLines,
                                  const std::function<int(std::string_view)>& width);
