// The pane's FLTK widget: drawing, scrolling in both directions, input.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>

#include <array>

#include "platform/fltk/fltk_page_scroll.h"
#include "platform/fltk/fltk_pane_widget.h"
#include "platform/html/visible_draw.h"

#include <litehtml/el_anchor.h>

namespace {
constexpr int kLine = 20;
constexpr int kWheelStep = 48;

// The link that a click on `el` follows: the nearest anchor around it, when that anchor
// has an address (an anchor without one ends the search, as its click does nothing).
const litehtml::element* LinkOf(litehtml::element::const_ptr el) {
    for (; el; el = el->parent()) {
        if (dynamic_cast<const litehtml::el_anchor*>(el.get()))
            return el->get_attr("href") ? el.get() : nullptr;
    }
    return nullptr;
}

// Whether the keyboard is with a field that edits text: the keys are the field's then.
bool TypingInField() {
    return dynamic_cast<Fl_Input_*>(Fl::focus()) != nullptr;
}
} // namespace

FltkPaneWidget::FltkPaneWidget(FltkPaneDocument& doc, int x, int y, int w, int h)
    : Fl_Group(x, y, w, h), m_doc(doc), m_forms(doc, *this),
      m_find(
          doc, *this, [this] { return std::make_pair(m_scrollX, m_scrollY); },
          [this](int sx, int sy) { ScrollTo(sx, sy); }) {
    box(FL_FLAT_BOX);
    color(FL_WHITE);
    m_scroll = new Fl_Scrollbar(x + w - kBarSize, y, kBarSize, h);
    m_scroll->type(FL_VERTICAL);
    m_scroll->linesize(kLine);
    m_scroll->callback(
        [](Fl_Widget*, void* d) {
            auto* self = static_cast<FltkPaneWidget*>(d);
            self->ScrollTo(self->m_scrollX, self->m_scroll->value());
        },
        this);
    m_hscroll = new Fl_Scrollbar(x, y + h - kBarSize, std::max(1, w - kBarSize), kBarSize);
    m_hscroll->type(FL_HORIZONTAL);
    m_hscroll->linesize(kLine);
    m_hscroll->callback(
        [](Fl_Widget*, void* d) {
            auto* self = static_cast<FltkPaneWidget*>(d);
            self->ScrollTo(self->m_hscroll->value(), self->m_scrollY);
        },
        this);
    m_hscroll->hide();
    // The bars never hold the keyboard: the page keeps it for its keys.
    m_scroll->clear_visible_focus();
    m_hscroll->clear_visible_focus();
    end();
    resizable(nullptr);
    clip_children(1);
    m_forms.onSubmit = [this](const FormSubmission& s) {
        if (onSubmit)
            onSubmit(s);
    };
}

void FltkPaneWidget::PageChanged() {
    m_forms.Build();
    m_find.PageChanged();
    UpdateScrollBars();
    ScrollTo(m_scrollX, m_scrollY);
    redraw();
}

void FltkPaneWidget::Cleared() {
    m_forms.Clear();
    m_find.Cleared();
    m_pressedLeft = false; // a press on the page before has nothing to release
    m_pressedLink = nullptr;
    m_scrollY = m_scrollX = 0;
    UpdateScrollBars();
    redraw();
}

void FltkPaneWidget::ScrollTo(int sx, int sy) {
    UpdateScrollBars();
    m_scrollX = std::clamp(sx, 0, MaxScrollX());
    m_scrollY = std::clamp(sy, 0, MaxScroll());
    m_forms.Place(x() - m_scrollX, y(), m_scrollY, PageWidth() + m_scrollX, PageHeight());
    m_find.Place(x(), y(), PageWidth(), PageHeight());
    UpdateScrollBars();
    // Only the scroll position changed: draw() moves the page's pixels. Whatever else
    // changes what the page shows asks for a whole drawing with redraw().
    damage(FL_DAMAGE_SCROLL);
}

void FltkPaneWidget::Zoom(int percent) {
    if (std::clamp(percent, kMinZoom, kMaxZoom) == m_doc.Zoom())
        return;
    int y = ZoomPage(m_doc, percent, PageWidth(), m_scrollY);
    m_doc.ForgetImages();
    PageChanged();
    ScrollTo(m_scrollX, y);
}

void FltkPaneWidget::UpdateScrollBars() {
    m_hbarShown = m_doc.ContentWidth() > PageWidth();
    FltkPlaceScrollBars(*m_scroll, *m_hscroll, x(), y(), w(), h(), kBarSize, m_hbarShown,
                        {m_doc.ContentWidth(), m_doc.ContentHeight(), PageWidth(), PageHeight()},
                        m_scrollX, m_scrollY);
}

void FltkPaneWidget::resize(int nx, int ny, int nw, int nh) {
    bool widthChanged = nw != w();
    bool heightChanged = nh != h();
    Fl_Widget::resize(nx, ny, nw, nh);
    m_doc.SetViewport(PageWidth(), nh);
    // Every change of width lays the page out again, narrower as well as wider; a
    // change of height matters to pages sized by the viewport.
    if ((widthChanged || heightChanged) && m_doc.HasDocument()) {
        m_doc.Layout(PageWidth());
        m_doc.ForgetImages();
    }
    ScrollTo(m_scrollX, m_scrollY);
    damage(FL_DAMAGE_ALL);
}

void FltkPaneWidget::PaintPage(int ox, int oy, int rx, int ry, int rw, int rh) {
    litehtml::web_color canvas = m_doc.CanvasColour();
    fl_push_clip(ox + rx, oy + ry, rw, rh);
    fl_rectf(ox + rx, oy + ry, rw, rh, fl_rgb_color(canvas.red, canvas.green, canvas.blue));
    m_doc.DrawPage(ox + rx, oy + ry, rw, rh, m_scrollX + rx, m_scrollY + ry);
    m_find.DrawMatches(ox - m_scrollX, oy, PageWidth() + m_scrollX, PageHeight(), m_scrollY);
    fl_pop_clip();
}

void FltkPaneWidget::draw() {
    uchar damaged = damage();
    if ((damaged & ~FL_DAMAGE_CHILD) == 0) {
        // Only a form widget changed (typing): the page stays as drawn.
        for (int i = 0; i < children(); ++i)
            update_child(*child(i));
        return;
    }
    // Anything but a scroll (redraw(), an expose, a parent drawn whole) may have changed
    // what the page shows: the kept pixels go, and the whole pane is drawn.
    int pw = PageWidth(), ph = PageHeight();
    bool toScreen = Fl_Surface_Device::surface() == Fl_Display_Device::display_device();
    std::array<int, 5> shape{x(), y(), w(), h(), m_hbarShown};
    bool scrolled =
        (damaged & ~(FL_DAMAGE_CHILD | FL_DAMAGE_SCROLL)) == 0 && toScreen && shape == m_drawnShape;
    if (toScreen)
        m_drawnShape = shape;
    if (!scrolled && toScreen)
        m_buffer.Invalidate();
    fl_push_clip(x(), y(), w(), h());
    if (!scrolled) {
        if (pw < w())
            fl_rectf(x() + pw, y(), w() - pw, h(), FL_WHITE);
        if (ph < h())
            fl_rectf(x(), y() + ph, pw, h() - ph, FL_WHITE);
    }
    fl_push_clip(x(), y(), pw, ph);
    // The kept pixels serve the screen only (a drawing into an image is made whole), and
    // only pages whose every element scrolls with them.
    if (toScreen && !m_doc.HasFixedElements()) {
        m_buffer.Show(x(), y(), pw, ph, m_scrollX, m_scrollY,
                      [this](int rx, int ry, int rw, int rh) { PaintPage(0, 0, rx, ry, rw, rh); });
    } else {
        if (toScreen)
            m_buffer.Invalidate();
        PaintPage(x(), y(), 0, 0, pw, ph);
    }
    // The form widgets and the find bar over the page, then the bars (after a scroll
    // only what changed of them: the page's pixels never reach under them).
    for (int i = 0; i < children(); ++i)
        if (child(i) != m_scroll && child(i) != m_hscroll)
            draw_child(*child(i));
    fl_pop_clip();
    if (scrolled) {
        bool vertical = m_scroll->damage() != 0;
        update_child(*m_scroll);
        update_child(*m_hscroll);
        if (m_hbarShown && vertical) // the corner covers the vertical bar's end
            fl_rectf(x() + w() - kBarSize, y() + h() - kBarSize, kBarSize, kBarSize,
                     FL_BACKGROUND_COLOR);
    } else {
        draw_child(*m_scroll);
        if (m_hbarShown) {
            draw_child(*m_hscroll);
            fl_rectf(x() + w() - kBarSize, y() + h() - kBarSize, kBarSize, kBarSize,
                     FL_BACKGROUND_COLOR);
        }
    }
    fl_pop_clip();
}

bool FltkPaneWidget::Keyboard() {
    // Keys with Ctrl, Alt or the logo key are the frame's accelerators.
    if (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))
        return false;
    int page = std::max(kLine, PageHeight() - 40);
    int sx = m_scrollX, sy = m_scrollY;
    if (!FltkKeyScroll(kLine, page, MaxScroll(), sx, sy))
        return false;
    ScrollTo(sx, sy);
    return true;
}

void FltkPaneWidget::Press(int button, bool onPage, int px, int py, int dx, int dy) {
    m_pressedLeft = button == FL_LEFT_MOUSE && onPage;
    m_pressedLink = nullptr;
    auto doc = m_doc.Document();
    if (!doc || !m_pressedLeft)
        return; // the other buttons neither follow links nor mark them active
    litehtml::position::vector boxes;
    doc->on_mouse_over(px, py, dx, dy, boxes); // the element pressed is the one under it
    m_pressedLink = LinkOf(doc->get_over_element());
    doc->on_lbutton_down(px, py, dx, dy, boxes);
}

void FltkPaneWidget::Release(int button, bool onPage, int px, int py, int dx, int dy) {
    auto doc = m_doc.Document();
    if (!doc || button != FL_LEFT_MOUSE || !m_pressedLeft)
        return;
    m_pressedLeft = false;
    litehtml::position::vector boxes;
    const litehtml::element* link = nullptr;
    if (onPage) {
        doc->on_mouse_over(px, py, dx, dy, boxes);
        link = LinkOf(doc->get_over_element());
    }
    // A click follows a link only when it was pressed and released on that same link;
    // released elsewhere, the press only ends (the link is no longer active).
    if (onPage && link == m_pressedLink)
        doc->on_lbutton_up(px, py, dx, dy, boxes);
    else
        doc->on_mouse_leave(boxes);
    m_pressedLink = nullptr;
}

int FltkPaneWidget::handle(int event) {
    litehtml::position::vector boxes;
    auto doc = m_doc.Document();
    int dx = Fl::event_x() - x(), dy = Fl::event_y() - y();
    bool onPage = dx < PageWidth() && dy < PageHeight();
    int px = dx + m_scrollX, py = dy + m_scrollY;
    switch (event) {
    case FL_PUSH:
        if (Fl_Group::handle(event)) {
            // A click on a scroll bar leaves the keyboard with the page.
            if (Fl::pushed() == m_scroll || Fl::pushed() == m_hscroll ||
                Fl::belowmouse() == m_scroll || Fl::belowmouse() == m_hscroll)
                Fl::focus(this);
            return 1; // a form widget or a scroll bar took it
        }
        take_focus();
        Press(Fl::event_button(), onPage, px, py, dx, dy);
        redraw();
        return 1;
    case FL_DRAG:
        return 1; // the press stays where it began until the release
    case FL_RELEASE:
        // A sideways wheel's step ends with a release of its button: no click.
        if (Fl::event_button() > FL_RIGHT_MOUSE)
            return 1;
        Release(Fl::event_button(), onPage, px, py, dx, dy); // may click a link
        redraw();
        return 1;
    case FL_MOVE:
        if (doc && onPage &&
            (px != m_hoverX || py != m_hoverY || m_hoverLayout != LayoutGeneration())) {
            m_hoverX = px;
            m_hoverY = py;
            m_hoverLayout = LayoutGeneration();
            if (doc->on_mouse_over(px, py, dx, dy, boxes))
                redraw();
        }
        if (window())
            window()->cursor(m_doc.HandCursor() && onPage ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
        return Fl_Group::handle(event) || 1;
    case FL_LEAVE:
        m_hoverX = m_hoverY = -1;
        if (doc && doc->on_mouse_leave(boxes))
            redraw();
        if (window())
            window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
    case FL_ENTER:
        return 1;
    case FL_MOUSEWHEEL:
    {
        int wx = 0, wy = 0;
        FltkWheelScroll(kWheelStep, wx, wy);
        ScrollTo(m_scrollX + wx, m_scrollY + wy);
        return 1;
    }
    case FL_FOCUS:
    case FL_UNFOCUS:
        return 1;
    case FL_KEYBOARD:
        // The page's keys, with the keyboard on the page or on one of its buttons, check
        // boxes or lists that did not take the key itself (a text field keeps its keys).
        if ((Fl::focus() == this || (Fl::focus() && Fl::focus()->inside(this))) &&
            !TypingInField() && Keyboard())
            return 1;
        break;
    case FL_SHORTCUT:
        // No widget took the key: the page scrolls unless the keyboard is with a text
        // field (the URL box's keys are the box's own).
        if (!TypingInField() && Keyboard())
            return 1;
        break;
    default:
        break;
    }
    return Fl_Group::handle(event);
}
