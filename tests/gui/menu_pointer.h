// The program's menus picked with the real pointer (xdotool), each step once the screen
// shows it: the menu bar's title clicked, then each row rested on until it is drawn
// highlighted, the submenu entered from the right of the highlighted row, the last row
// clicked.
#pragma once
#include <cstdint>
#include <vector>

// The colour of a highlighted menu row (also the text selection's).
constexpr uint32_t kMenuSelection = 0x000080;
// Where the first row of a menu opened from the menu bar lies below the window's top,
// and the height of a row.
constexpr int kMenuFirstRow = 36, kMenuRow = 21;
// Where the menu bar's titles are, from the window's left.
constexpr int kFileMenu = 18, kEditMenu = 63, kFavMenu = 155, kHelpMenu = 198;

// The rightmost pixel of the highlighted menu row through (x, y) right of x, in screen
// coordinates; 0 when the row there is not highlighted.
int MenuHighlightRight(int x, int y);
// Opens the menu whose title is at `titleX` of the menu bar of the window at
// (windowX, windowY), rests on row rows[0], on each further row of the submenu that opens
// to the right of the highlighted row, and clicks the last; false when a row did not show
// highlighted within four seconds (the menu is then left as it is).
bool PickMenuAt(int windowX, int windowY, int titleX, const std::vector<int>& rows);
