// The HTML pane's context menu on FLTK: the items its parent gave for what lies under the
// pointer, enabled by the rules of their commands, shown as a pop-up at the pointer.
#pragma once

class Menu;
class Window;

// Asks `pane`'s parent for the items over a link (`link`, absolute; "" for none) and a
// picture (`image`), shows them at (x, y) of the toolkit window and posts the picked
// command to the top window. Answers whether a menu was shown.
bool FltkPaneContextMenu(Window& pane, const char* link, const char* image, int x, int y);
