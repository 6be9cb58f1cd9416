// Display test helpers over the FLTK backend.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

// Lets display tests inspect and drive windows from inside the process. Pixels and rectangles are
// worked out from the FLTK widgets behind a window's peer, while input is imitated by setting
// FLTK's event variables and calling a widget's handler or callback directly, which bypasses the
// application's event dispatch and its input filter. Form widgets are addressed by index through
// one lookup. Work that such input posts to the queue waits until the pump runs, so a test pumps
// before it looks at the effects.
#define Window XlibWindow
#include <FL/Fl_Image_Surface.H>
#undef Window

#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <memory>

#include "platform/fltk/fltk_bars.h"
#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_system.h"
#include "platform/fltk/fltk_testing.h"

// Stands in for the message loop for a limited time. The body runs before the clock is checked, so
// even 0 seconds gives one full pass of events, queued tasks and redrawing.
void FltkPump(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The cast is unchecked: a current window system, if there is one, must be the FLTK one.
    auto* system = static_cast<FltkWindowSystem*>(CurrentWindowSystem());
    do {
        Fl::wait(0.02);
        if (system)
            system->Drain();
        Fl::flush();
    } while (std::chrono::steady_clock::now() < end);
}

// Repaints the window's group into an offscreen surface and converts the result to opaque
// 0xFFRRGGBB words. The window must be shown, and `out` is left untouched on failure.
bool FltkReadPixels(Window& window, Bitmap& out) {
    auto* peer = dynamic_cast<FltkPeerBase*>(window.Peer());
    if (!peer)
        return false;
    Fl_Group* g = peer->Group();
    Fl_Window* top = g->as_window() ? g->as_window() : g->window();
    if (!top || !top->shown() || !g->visible())
        return false;
    // Only what lies inside the top window is on the screen.
    int x = g->as_window() ? 0 : g->x(), y = g->as_window() ? 0 : g->y();
    // Clips at the right and bottom edges: a group 200 wide at x 700 in a window 800 wide gives
    // 100 columns.
    int w = std::min(g->w(), top->w() - x), h = std::min(g->h(), top->h() - y);
    if (w <= 0 || h <= 0)
        return false;
    Fl::flush();
    // Drawn into an image of its own, so other windows on the display cannot cover it.
    Fl_Image_Surface surface(w, h);
    // Redirects all FLTK drawing until the display device is made current again, which must happen
    // before any return below.
    surface.set_current();
    // Whatever the group leaves unpainted then reads as black.
    fl_color(FL_BLACK);
    fl_rectf(0, 0, w, h);
    surface.draw(g, 0, 0);
    std::unique_ptr<Fl_RGB_Image> image(surface.image());
    Fl_Display_Device::display_device()->set_current();
    if (!image || image->d() < 3 || !image->data() || !image->data()[0])
        return false;
    const uchar* data = reinterpret_cast<const uchar*>(image->data()[0]);
    // A line size of 0 means packed rows: 100 pixels of depth 3 take 300 bytes.
    int depth = image->d(), line = image->ld() ? image->ld() : image->w() * depth;
    out.width = image->w();
    out.height = image->h();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int row = 0; row < out.height; ++row)
        for (int col = 0; col < out.width; ++col) {
            const uchar* p = data + row * line + col * depth;
            out.pixels[static_cast<size_t>(row) * out.width + col] =
                0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    return true;
}

// Sums offsets outwards through the enclosing windows. A widget at (10, 20) in a subwindow at (5,
// 30) of a top window at (100, 200) starts at (115, 250).
Rect FltkScreenRectOf(Window& window) {
    auto* peer = dynamic_cast<FltkPeerBase*>(window.Peer());
    if (!peer)
        return {};
    Fl_Group* g = peer->Group();
    Fl_Window* top = g->as_window() ? g->as_window() : g->top_window();
    if (!top || !top->shown())
        return {};
    // A widget's place is in its window; a subwindow's in its parent window; the top
    // window's on the screen.
    int x = g->as_window() ? 0 : g->x(), y = g->as_window() ? 0 : g->y();
    for (Fl_Window* w = g->as_window() ? g->as_window() : g->window(); w; w = w->window()) {
        x += w->x();
        y += w->y();
    }
    return Rect{x, y, x + g->w(), y + g->h()};
}

// Takes x and y from the pane's top left corner. True means that the pane has a widget, not that
// the click was used.
bool FltkClickPane(Window& pane, int x, int y) {
    Fl_Group* widget = FltkEnginePaneWidget(pane);
    if (!widget)
        return false;
    Fl::e_x = widget->x() + x;
    Fl::e_y = widget->y() + y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = FL_BUTTON1;
    widget->handle(FL_PUSH);
    Fl::e_state = 0;
    widget->handle(FL_RELEASE);
    return true;
}

Rect FltkPaneElementRect(Window& pane, const std::string& id) {
    return FltkEnginePaneElementRect(pane, id);
}

namespace {
// Form widget `i` of the pane, nullptr past the end.
Fl_Widget* FormWidget(Window& pane, size_t i) {
    return FltkEnginePaneFormWidget(pane, i);
}
} // namespace

size_t FltkPaneFormWidgetCount(Window& pane) {
    return FltkEnginePaneFormWidgetCount(pane);
}

// Replaces the whole text, then runs the callback by hand, since setting a value in code does not
// trigger it.
bool FltkPaneTypeInto(Window& pane, size_t widget, const std::string& text) {
    auto* input = dynamic_cast<Fl_Input*>(FormWidget(pane, widget));
    if (!input)
        return false;
    input->value(text.c_str());
    input->do_callback();
    return true;
}

// Runs only the callback, without a push or release, so a check button is not toggled by this call
// itself.
bool FltkPanePress(Window& pane, size_t widget) {
    Fl_Widget* w = FormWidget(pane, widget);
    if (!w)
        return false;
    w->do_callback();
    return true;
}

Rect FltkPaneFormWidgetRect(Window& pane, size_t widget) {
    Fl_Widget* w = FormWidget(pane, widget);
    Fl_Group* page = FltkEnginePaneWidget(pane);
    if (!w || !page || !w->visible())
        return {};
    return Rect{w->x() - page->x(), w->y() - page->y(), w->x() - page->x() + w->w(),
                w->y() - page->y() + w->h()};
}

// Gives the state as text: a list with rows 2 and 4 selected yields "2,4", counted from 1. An
// index past the end fails every cast and yields an empty string.
std::string FltkPaneFormWidgetValue(Window& pane, size_t widget) {
    Fl_Widget* w = FormWidget(pane, widget);
    if (auto* in = dynamic_cast<Fl_Input_*>(w))
        return in->value() ? in->value() : "";
    if (auto* choice = dynamic_cast<Fl_Choice*>(w))
        return choice->text() ? choice->text() : "";
    if (auto* list = dynamic_cast<Fl_Browser*>(w)) {
        std::string rows;
        for (int i = 1; i <= list->size(); ++i)
            if (list->selected(i))
                rows += (rows.empty() ? "" : ",") + std::to_string(i);
        return rows;
    }
    if (auto* button = dynamic_cast<Fl_Button*>(w))
        return button->value() ? "1" : "0";
    return {};
}

int FltkPaneFocusedFormWidget(Window& pane) {
    // A focused child counts as its form widget, because inside() accepts the widget itself and
    // its descendants.
    for (size_t i = 0; Fl_Widget* w = FormWidget(pane, i); ++i)
        if (Fl::focus() && Fl::focus()->inside(w))
            return static_cast<int>(i);
    return -1;
}

int FltkPaneScroll(Window& pane) {
    return FltkEnginePaneScroll(pane);
}
std::string FltkPaneFindResult(Window& pane) {
    return FltkEnginePaneFindResult(pane);
}
int FltkPaneZoom(Window& pane) {
    return FltkEnginePaneZoom(pane);
}
bool FltkDisplayOpened() {
    return fl_display != nullptr;
}

int FltkPaneScrollX(Window& pane) {
    return FltkEnginePaneScrollX(pane);
}
bool FltkPaneHorizontalBar(Window& pane) {
    return FltkEnginePaneHorizontalBar(pane);
}

bool FltkUrlBoxTypeEnter(Window& frame, const std::string& text) {
    auto* peer = dynamic_cast<FltkFramePeer*>(frame.Peer());
    if (!peer || !peer->UrlBoxWidget())
        return false;
    Fl_Input* input = peer->UrlBoxWidget()->Input();
    input->value(text.c_str());
    // The callback must find Enter as the current event; the old values are put back so that later
    // code does not see it.
    int oldEvent = Fl::e_number, oldKey = Fl::e_keysym;
    Fl::e_number = FL_KEYBOARD;
    Fl::e_keysym = FL_Enter;
    input->do_callback();
    Fl::e_number = oldEvent;
    Fl::e_keysym = oldKey;
    return true;
}

std::string FltkUrlBoxShown(Window& frame) {
    auto* peer = dynamic_cast<FltkFramePeer*>(frame.Peer());
    if (!peer || !peer->UrlBoxWidget())
        return {};
    return peer->UrlBoxWidget()->Input()->value();
}

bool FltkPaneKey(Window& pane, const std::string& key) {
    Fl_Group* widget = FltkEnginePaneWidget(pane);
    if (!widget)
        return false;
    int code = key == "Down"        ? FL_Down
               : key == "Up"        ? FL_Up
               : key == "Page_Down" ? FL_Page_Down
               : key == "Page_Up"   ? FL_Page_Up
               : key == "Home"      ? FL_Home
               : key == "End"       ? FL_End
               : key == "space"     ? ' '
                                    : 0;
    // An unknown key name ends here, before the focus is moved.
    if (!code)
        return false;
    Fl::focus(widget);
    int oldKey = Fl::e_keysym, oldState = Fl::e_state;
    Fl::e_keysym = code;
    Fl::e_state = 0;
    int handled = widget->handle(FL_KEYBOARD);
    Fl::e_keysym = oldKey;
    Fl::e_state = oldState;
    return handled != 0;
}

bool FltkPaneWheel(Window& pane, int steps) {
    Fl_Group* widget = FltkEnginePaneWidget(pane);
    if (!widget)
        return false;
    // Places the pointer just within the pane, for handlers that look at its position. Positive
    // steps scroll down.
    Fl::e_x = widget->x() + 10;
    Fl::e_y = widget->y() + 10;
    Fl::e_dx = 0;
    Fl::e_dy = steps;
    int handled = widget->handle(FL_MOUSEWHEEL);
    Fl::e_dy = 0;
    return handled != 0;
}
