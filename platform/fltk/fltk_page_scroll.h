// What the HTML panes share of scrolling a page on FLTK, whichever engine lays it out:
// the two scroll bars' places and values, the scroll a wheel step and a key ask for.
#pragma once

class Fl_Scrollbar;

// The page's extent and the view on it, in pixels.
struct FltkPageExtent {
    int contentWidth = 0, contentHeight = 0; // the laid-out page
    int viewWidth = 1, viewHeight = 1;       // the page area of the pane
};

// Places the vertical bar along the right edge of the pane (x, y, w, h) and the
// horizontal one along its bottom, shown only when `wide`, and sets both to the scroll
// position (sx, sy) and the share of the page in view.
void FltkPlaceScrollBars(Fl_Scrollbar& vertical, Fl_Scrollbar& horizontal, int x, int y, int w,
                         int h, int barSize, bool wide, const FltkPageExtent& extent, int sx,
                         int sy);

// How far the current FL_MOUSEWHEEL event scrolls, `step` pixels a notch: Shift turns
// the wheel sideways, and a sideways wheel (buttons 6 and 7) scrolls sideways.
void FltkWheelScroll(int step, int& dx, int& dy);

// Where the current FL_KEYBOARD key moves the scroll position (sx, sy), `line` pixels for
// an arrow and `page` for a page; false for a key that does not scroll. The arrows
// Left and Right scroll sideways; Home goes to the top left (with Shift, to the top).
bool FltkKeyScroll(int line, int page, int maxScrollY, int& sx, int& sy);
