// Helpers for display tests driven by real X input: where things are on the screen,
// and screenshots of the screen as the X server has it.
#pragma once
#include <string>

#include "platform/bitmap.h"
#include "platform/window.h"

// Screen rectangles (root window coordinates) of a window, of the main frame's URL box,
// of a tool bar button (0-based position), and of a title of the menu bar ("Fav").
Rect FltkScreenRect(Window& window);
Rect FltkUrlBoxScreenRect(Window& frame);
Rect FltkToolButtonScreenRect(Window& frame, size_t index);
Rect FltkMenuTitleScreenRect(Window& frame, const std::string& title);
// The item `index` (0-based) of the pop-up menu that is open now, of `count` items;
// empty when no menu is open.
Rect FltkOpenMenuItemScreenRect(size_t index, size_t count);
// In the window titled `title` that is shown now: the label of the tree item `label`
// (a row the tree shows), and the `index`th text field that can be written (0-based, in
// the window's order); empty when there is none.
Rect FltkDialogTreeItemScreenRect(const std::string& title, const std::string& label);
Rect FltkDialogFieldScreenRect(const std::string& title, size_t index);
// The pixels of `rect` of the screen, as the X server shows them.
bool FltkReadScreen(const Rect& rect, Bitmap& out);
