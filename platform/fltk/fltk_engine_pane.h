// The HTML pane on FLTK: the page laid out by platform/engine, its paint list drawn for
// the visible region, scroll bars both ways, link clicks by hit test, forms with the
// toolkit's widgets, the find bar; messages and notifications as html_pane.h has them.
// FltkWindowSystem::CreateHtmlPane makes one.
#pragma once
#include <memory>
#include <string>

#include "platform/window.h"

class Fl_Group;
class Fl_Widget;

std::unique_ptr<Window> CreateFltkEnginePane(Window& parent, unsigned id,
                                             const std::u16string& name, const Rect& rect);

// For the display tests: whether `pane` is one, its scroll positions, whether its
// horizontal bar shows, and the rectangle
// (pane client coordinates) of the element with id `id` (empty when none).
bool IsFltkEnginePane(Window& pane);
int FltkEnginePaneScroll(Window& pane);
int FltkEnginePaneScrollX(Window& pane);
bool FltkEnginePaneHorizontalBar(Window& pane);
Fl_Group* FltkEnginePaneWidget(Window& pane);
// What its find bar says ("" while the bar is closed).
std::string FltkEnginePaneFindResult(Window& pane);
// Its text zoom in percent.
int FltkEnginePaneZoom(Window& pane);
Rect FltkEnginePaneElementRect(Window& pane, const std::string& id);
// What its status line shows ("" while it is hidden), and how far its page scrolls down.
std::string FltkEnginePaneStatus(Window& pane);
int FltkEnginePaneMaxScroll(Window& pane);
// The text its selection holds; whether a mouse button is held down on its page.
std::string FltkEnginePaneSelection(Window& pane);
bool FltkEnginePanePressed(Window& pane);
// Its form widgets in document order (hidden fields have none): how many, and the one at `i`
// (nullptr past the end).
size_t FltkEnginePaneFormWidgetCount(Window& pane);
Fl_Widget* FltkEnginePaneFormWidget(Window& pane, size_t i);
