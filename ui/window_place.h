// The main window's size and place: a size fit for a desktop on the first run, and the
// size and place the user left it at on later runs. Kept in values of our own under the
// program key: "WindowX", "WindowY" (signed), "WindowWidth", "WindowHeight" (DWORDs),
// written when the main window closes. Without a display (no screens) nothing is read
// or written and the window keeps its plain size.
#pragma once
#include <optional>
#include <vector>

#include "platform/window.h"

constexpr int kDefaultWindowWidth = 1024, kDefaultWindowHeight = 768;
constexpr int kMinWindowWidth = 200, kMinWindowHeight = 150;
// What the first-run size leaves of the screen for the window manager's borders and title
// bar, which lie outside the window.
constexpr int kDecorationWidth = 16, kDecorationHeight = 48;

struct StoredWindowPlace {
    std::optional<int> x, y;          // both or neither
    std::optional<int> width, height; // both or neither
};

// Where the window comes up, given what was stored and the screens' work areas (primary
// first; not empty). Without a stored size: 1024 x 768, cut to the primary screen less the
// room for the decorations. Without a stored position: centred on the primary screen. A stored
// place whose top edge lies on no screen, or of which less than 64 x 32 pixels show on any screen,
// is moved onto the screen it overlaps most (the primary one when none) and cut to fit it.
Rect FitWindowPlace(const StoredWindowPlace& stored, const std::vector<Rect>& screens);

// The registry's values (absent ones unset).
StoredWindowPlace ReadWindowPlace();
// The place for the main frame on this display; nullopt without screens.
std::optional<Rect> InitialWindowPlace();
// Writes the frame's size and place (screen coordinates) under the program key, when the
// key exists and the display has screens.
void SaveWindowPlace(const Window& frame);
