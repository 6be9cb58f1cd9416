// Helpers for the display tests: drive and read the FLTK backend without toolkit types.
#pragma once
#include <string>

#include "platform/bitmap.h"
#include "platform/window.h"

// Runs the FLTK loop (and our queue) for about `seconds`.
void FltkPump(double seconds);
// The pixels of `window`'s client area as they are on the screen.
bool FltkReadPixels(Window& window, Bitmap& out);
// A press and release of the left button at client point (x, y) of an HTML pane.
bool FltkClickPane(Window& pane, int x, int y);
// The rectangle (pane client coordinates) of the element with id `id`; empty when none.
Rect FltkPaneElementRect(Window& pane, const std::string& id);
// Form widgets of an HTML pane in page order: type into a text field, press a button.
size_t FltkPaneFormWidgetCount(Window& pane);
bool FltkPaneTypeInto(Window& pane, size_t widget, const std::string& text);
bool FltkPanePress(Window& pane, size_t widget);
// Where form widget `widget` is (pane client coordinates; empty while it is hidden), and
// the index of the one with the keyboard (-1 for none).
Rect FltkPaneFormWidgetRect(Window& pane, size_t widget);
int FltkPaneFocusedFormWidget(Window& pane);
// What form widget `widget` shows: a field's text, "1" or "0" for a check box or radio
// button, the chosen item of a drop-down, the chosen rows of a list ("2,3"; from 1).
std::string FltkPaneFormWidgetValue(Window& pane, size_t widget);
// Types `text` into the main frame's URL box and presses Enter there.
bool FltkUrlBoxTypeEnter(Window& frame, const std::string& text);
// The text the URL box shows.
std::string FltkUrlBoxShown(Window& frame);
// A key press in a pane that has the focus: "Down", "Up", "Page_Down", "Page_Up", "Home",
// "End" or "space"; and a turn of the mouse wheel by `steps`.
bool FltkPaneKey(Window& pane, const std::string& key);
bool FltkPaneWheel(Window& pane, int steps);
// The scroll position of a pane.
int FltkPaneScroll(Window& pane);
// What a pane's find bar says ("3 of 7", "not found"); "" while it has none or is closed.
std::string FltkPaneFindResult(Window& pane);
// The pane's text zoom in percent.
int FltkPaneZoom(Window& pane);
// Saves the screen rectangle (root window coordinates; a zero width or height means the
// whole screen) as a PNG file (none when `pngPath` is empty), whoever owns the windows on
// it; `pixels`, when given, receives the same picture.
bool FltkScreenShot(const std::string& pngPath, Bitmap* pixels = nullptr, int x = 0, int y = 0,
                    int width = 0, int height = 0);
// Where `window` is on the screen (root window coordinates); empty when it is not shown.
Rect FltkScreenRectOf(Window& window);
// True once this process has opened its display connection (it keeps it to the end).
bool FltkDisplayOpened();
// The pane's sideways scroll, and whether its horizontal scroll bar shows.
int FltkPaneScrollX(Window& pane);
bool FltkPaneHorizontalBar(Window& pane);
