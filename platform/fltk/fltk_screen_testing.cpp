// Screen positions of the main frame's parts and screenshots for display tests.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl_Button.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Tree.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <functional>

#include "platform/fltk/fltk_bars.h"
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_screen_testing.h"

namespace {
// Works out where widgets are on the screen and reads pixels back from the X server. The widget
// lookups go from a window's peer to a widget and then through one shared conversion to root
// coordinates; a missing peer or widget gives an empty Rect. Menu entries are not widgets, so
// their places are computed from the menu's layout instead.
Rect ScreenRectOf(Fl_Widget* w) {
    if (!w)
        return {};
    Fl_Window* top = w->as_window() ? w->as_window() : w->window();
    // A widget's x and y count from its enclosing window; a window starts at 0 because the loop
    // adds its own offset. A button at (10, 5) in a subwindow at (0, 30) of a top window at (100,
    // 200) ends at (110, 235).
    int x = w->as_window() ? 0 : w->x(), y = w->as_window() ? 0 : w->y();
    // Nested windows add their own offsets.
    for (Fl_Window* win = top; win; win = win->window()) {
        x += win->x();
        y += win->y();
        if (!win->window())
            break;
    }
    return Rect{x, y, x + w->w(), y + w->h()};
}

// The top-level window titled `title` that is shown.
Fl_Window* ShownWindow(const std::string& title) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->shown() && w->label() && title == w->label())
            return w;
    return nullptr;
}

// Calls `each` for the widgets of `group` and of the groups in it, in order, until it
// answers true; answers whether it did.
bool FindInside(Fl_Group* group, const std::function<bool(Fl_Widget*)>& each) {
    for (int i = 0; group && i < group->children(); ++i) {
        Fl_Widget* w = group->child(i);
        if (each(w) || (w->as_group() && FindInside(w->as_group(), each)))
            return true;
    }
    return false;
}

FltkFramePeer* FramePeerOf(Window& frame) {
    return dynamic_cast<FltkFramePeer*>(frame.Peer());
}
} // namespace

Rect FltkScreenRect(Window& window) {
    auto* peer = dynamic_cast<FltkPeerBase*>(window.Peer());
    return peer ? ScreenRectOf(peer->Group()) : Rect{};
}

Rect FltkUrlBoxScreenRect(Window& frame) {
    FltkFramePeer* peer = FramePeerOf(frame);
    return peer && peer->UrlBoxWidget() ? ScreenRectOf(peer->UrlBoxWidget()->Input()) : Rect{};
}

Rect FltkToolButtonScreenRect(Window& frame, size_t index) {
    FltkFramePeer* peer = FramePeerOf(frame);
    return peer && peer->ToolBarWidget() ? ScreenRectOf(peer->ToolBarWidget()->Button(index))
                                         : Rect{};
}

Rect FltkMenuTitleScreenRect(Window& frame, const std::string& title) {
    FltkFramePeer* peer = FramePeerOf(frame);
    FltkMenuBar* bar = peer ? peer->MenuBarWidget() : nullptr;
    if (!bar || !bar->menu())
        return {};
    // The titles are laid out as the menu bar draws them: 6 pixels in, each as wide
    // as its label plus 16.
    Rect barRect = ScreenRectOf(bar);
    int x = barRect.left + 6;
    // next() steps over the items inside a submenu, so only the titles add to x. With the bar at
    // 100 and a first label measuring 30, the first title spans 106 to 152 and the second starts
    // at 152.
    for (const Fl_Menu_Item* m = bar->menu(); m && m->text; m = m->next()) {
        int w = m->measure(nullptr, bar) + 16;
        std::string label;
        // The & marks a shortcut letter and is not part of the visible title: "&Fav" matches
        // "Fav".
        for (const char* c = m->text; *c; ++c)
            if (*c != '&')
                label += *c;
        if (label == title)
            return Rect{x, barRect.top, x + w, barRect.bottom};
        x += w;
    }
    return {};
}

Rect FltkOpenMenuItemScreenRect(size_t index, size_t count) {
    // The open pop-up is the tallest menu window (a menu bar's pull-down also shows its
    // title as a small menu window of its own).
    Fl_Window* menu = nullptr;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->menu_window() && w->shown() && (!menu || w->h() > menu->h()))
            menu = w;
    if (Fl_Window* w = menu; w && count > 0) {
        int border = 3;
        int inner = w->h() - 2 * border;
        // Items are taken as equally high. A menu 106 high has 100 inside the borders, so item 1
        // of 4 spans 28 to 53 below its top. The index is not checked here and must be below
        // count.
        int top = w->y() + border + static_cast<int>(inner * index / count);
        int bottom = w->y() + border + static_cast<int>(inner * (index + 1) / count);
        return Rect{w->x(), top, w->x() + w->w(), bottom};
    }
    return {};
}

Rect FltkDialogTreeItemScreenRect(const std::string& title, const std::string& label) {
    Rect found;
    FindInside(ShownWindow(title), [&](Fl_Widget* w) {
        auto* tree = dynamic_cast<Fl_Tree*>(w);
        if (!tree || !tree->visible_r())
            return false;
        // Items are placed in the window's coordinates, as the tree's own widget is.
        const Rect area = ScreenRectOf(tree);
        const int dx = area.left - tree->x(), dy = area.top - tree->y();
        for (Fl_Tree_Item* item = tree->first(); item; item = tree->next(item)) {
            if (!item->label() || label != item->label() || !item->visible_r() || item->h() <= 0)
                continue;
            found = Rect{dx + item->label_x(), dy + item->y(),
                         dx + item->label_x() + std::max(item->label_w(), 8),
                         dy + item->y() + item->h()};
            return true;
        }
        return false;
    });
    return found;
}

Rect FltkDialogFieldScreenRect(const std::string& title, size_t index) {
    Rect found;
    FindInside(ShownWindow(title), [&](Fl_Widget* w) {
        auto* field = dynamic_cast<Fl_Input_*>(w);
        if (!field || field->readonly() || !field->visible_r() || index-- > 0)
            return false;
        found = ScreenRectOf(field);
        return true;
    });
    return found;
}

bool FltkReadScreen(const Rect& rect, Bitmap& out) {
    if (!fl_display || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    // Drawing requests still in the connection's buffer must reach the server before the read, or
    // the picture would lack them.
    XSync(fl_display, False);
    XImage* image = XGetImage(fl_display, RootWindow(fl_display, fl_screen), rect.left, rect.top,
                              rect.Width(), rect.Height(), AllPlanes, ZPixmap);
    if (!image)
        return false;
    out.width = rect.Width();
    out.height = rect.Height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            // The mask picks the channel and its trailing zero bits give the shift: with red_mask
            // 0xFF0000, 0x123456 moves down 16 bits to 0x12.
            uint32_t r = (p & image->red_mask) >> __builtin_ctzl(image->red_mask);
            uint32_t g = (p & image->green_mask) >> __builtin_ctzl(image->green_mask);
            uint32_t b = (p & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                0xFF000000u | (r << 16) | (g << 8) | b;
        }
    XDestroyImage(image);
    return true;
}
