// The HTML pane on FLTK with the page engine: message handling, the page widget that
// draws the paint list (words through the Xft batch), scrolling, link clicks and the
// form widgets over the page.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_Browser_.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Scrollbar.H>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "platform/engine/hit_test.h"
#include "platform/engine/text_run.h"
#include "platform/fltk/fltk_blend_fill.h"
#include "platform/fltk/fltk_border_paint.h"
#include "platform/fltk/fltk_engine_forms.h"
#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_find_bar.h"
#include "platform/fltk/fltk_opacity_layers.h"
#include "platform/fltk/fltk_page_buffer.h"
#include "platform/fltk/fltk_page_scroll.h"
#include "platform/fltk/fltk_pane_menu.h"
#include "platform/fltk/fltk_pane_selection.h"
#include "platform/fltk/fltk_pane_status.h"
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_system.h"
#include "platform/fltk/fltk_text_batch.h"
#include "platform/fltk/fltk_text_metrics.h"
#include "platform/html/engine_pane_document.h"
#include "platform/html/pane_find.h"
#include "platform/html_pane.h"
#include "platform/text.h"

namespace {
constexpr unsigned kDeliverHotspot = WM_USER + 0x3F0;
constexpr unsigned kRelayout = WM_USER + 0x3F1;
constexpr unsigned kRestyle = WM_USER + 0x3F2;
constexpr unsigned kViewportRestyle = WM_USER + 0x3F3;
constexpr int kLineStep = 40; // px per wheel step and arrow key
const Fl_Color kSelectionColour = fl_rgb_color(0xB4, 0xD5, 0xFE);

Fl_Color ToFl(const engine::Color& c) {
    return fl_rgb_color(c.r, c.g, c.b);
}

int Px(float v) {
    return static_cast<int>(std::floor(std::clamp(v, -1e7f, 1e7f) + 0.5f));
}

class EnginePageWidget : public Fl_Group {
  public:
    static constexpr int kBarSize = 16;
    EnginePageWidget(EnginePaneDocument& doc, int x, int y, int w, int h)
        : Fl_Group(x, y, w, h), m_doc(doc), m_forms(doc, *this),
          m_find(
              doc, *this, [this] { return std::make_pair(m_scrollX, m_scrollY); },
              [this](int sx, int sy) {
                  ScrollTo(sx, sy);
                  UpdateBar(); // the bar came or went: the page area changed
                  redraw();
              },
              [this](int sx, int sy, int sw, int sh) { DrawWords(sx, sy, sw, sh); }) {
        m_scroll = new Fl_Scrollbar(x + w - kBarSize, y, kBarSize, h);
        m_scroll->type(FL_VERTICAL);
        m_scroll->callback(
            [](Fl_Widget* bar, void* self) {
                auto* page = static_cast<EnginePageWidget*>(self);
                page->ScrollTo(page->m_scrollX, static_cast<Fl_Scrollbar*>(bar)->value());
            },
            this);
        m_hscroll = new Fl_Scrollbar(x, y + h - kBarSize, std::max(1, w - kBarSize), kBarSize);
        m_hscroll->type(FL_HORIZONTAL);
        m_hscroll->callback(
            [](Fl_Widget* bar, void* self) {
                auto* page = static_cast<EnginePageWidget*>(self);
                page->ScrollTo(static_cast<Fl_Scrollbar*>(bar)->value(), page->m_scrollY);
            },
            this);
        m_hscroll->hide();
        // The bars never hold the keyboard: the page keeps it for its keys.
        m_scroll->clear_visible_focus();
        m_hscroll->clear_visible_focus();
        m_scroll->linesize(kLineStep);
        m_hscroll->linesize(kLineStep);
        end();
        resizable(nullptr);
        box(FL_NO_BOX);
        m_forms.onSubmit = [this](const FormSubmission& s) {
            if (onSubmit)
                onSubmit(s);
        };
    }
    ~EnginePageWidget() override {
        Fl::remove_timeout(&EnginePageWidget::AutoScroll, this);
        m_text.End();
    }

    // The width the page is laid out at, and the height of the page's view.
    int PageWidth() const { return std::max(50, w() - kBarSize); }
    int PageHeight() const { return std::max(1, h() - (m_hbarShown ? kBarSize : 0)); }
    int Scroll() const { return m_scrollY; }
    int ScrollX() const { return m_scrollX; }
    bool HorizontalBarShown() const { return m_hbarShown; }
    int MaxScroll() const {
        return std::max(0, m_doc.ContentHeight() + m_find.BarHeight() - PageHeight());
    }
    FltkPaneFind& Find() { return m_find; }
    const std::string& StatusText() const { return m_status.Text(); }
    std::string SelectedText() { return m_selection.Text(); }
    bool HasSelection() { return !m_selection.Empty(); }
    bool CopySelection() { return m_selection.Copy(); }
    int MaxScrollX() const { return std::max(0, m_doc.ContentWidth() - PageWidth()); }

    void ScrollTo(int y) { ScrollTo(m_scrollX, y); }
    void ScrollTo(int x, int y) {
        UpdateBar();
        x = std::clamp(x, 0, MaxScrollX());
        y = std::clamp(y, 0, MaxScroll());
        if (x == m_scrollX && y == m_scrollY)
            return;
        m_scrollX = x;
        m_scrollY = y;
        UpdateBar();
        PlaceForms();
        // Only the scroll position changed: draw() moves the page's pixels. Whatever else
        // changes what the page shows asks for a whole drawing with redraw().
        damage(FL_DAMAGE_SCROLL);
    }
    // The picture of `cookie` came, at the size the layout gave it: drawn, nothing moves.
    void PictureArrived(uint32_t cookie) {
        std::erase_if(m_images, [cookie](const auto& e) { return std::get<0>(e.first) == cookie; });
        redraw();
    }
    void PageChanged() {
        m_find.PageChanged();
        m_images.clear();
        UpdateBar();
        m_scrollX = std::clamp(m_scrollX, 0, MaxScrollX());
        m_scrollY = std::clamp(m_scrollY, 0, MaxScroll());
        UpdateBar();
        PlaceForms();
        redraw();
    }
    // A new page has ended: widgets for its forms, with what the page puts in them.
    void BuildForms() {
        m_forms.Build();
        PlaceForms();
    }
    EngineFormWidgets& Forms() { return m_forms; }
    void Cleared() {
        m_forms.Clear();
        m_pressedLabel = engine::kNoNode;
        m_find.Cleared();
        m_status.Set({});
        m_scrollX = m_scrollY = 0;
        m_images.clear();
        UpdateBar();
        redraw();
    }
    void resize(int nx, int ny, int nw, int nh) override {
        const bool resized = nw != w() || nh != h();
        Fl_Widget::resize(nx, ny, nw, nh);
        if (resized && onSizeChanged)
            onSizeChanged();
        PageChanged();
        m_find.Place(nx, ny, PageWidth(), PageHeight());
    }

    void draw() override {
        const uchar damaged = damage();
        const int pw = PageWidth(), ph = PageHeight();
        const bool toScreen = Fl_Surface_Device::surface() == Fl_Display_Device::display_device();
        // Anything but a scroll (redraw(), an expose, a parent drawn whole) may have changed
        // what the page shows: the kept pixels go, and the whole pane is drawn.
        std::array<int, 5> shape{x(), y(), w(), h(), m_hbarShown};
        if (damaged == FL_DAMAGE_CHILD && toScreen && shape == m_drawnShape) {
            // Only a widget changed (typing, a check, a bar): the page stays as drawn.
            DrawForms(false);
            DrawStatus();
            update_child(*m_scroll);
            update_child(*m_hscroll);
            if (m_find.BarHeight() > 0)
                update_child(*m_find.BarWidget());
            return;
        }
        // FL_DAMAGE_USER1: only the status line changed, over the same pixels.
        const bool scrolled =
            (damaged & ~(FL_DAMAGE_CHILD | FL_DAMAGE_SCROLL | FL_DAMAGE_USER1)) == 0 && toScreen &&
            shape == m_drawnShape;
        if (toScreen)
            m_drawnShape = shape;
        if (!scrolled && toScreen)
            m_buffer.Invalidate();
        fl_push_clip(x(), y(), pw, ph);
        // The kept pixels serve the screen only (a drawing into an image is made whole),
        // and only pages whose every box scrolls with them.
        if (toScreen && !HasFixedBoxes()) {
            m_buffer.Show(
                x(), y(), pw, ph, m_scrollX, m_scrollY,
                [this](int rx, int ry, int rw, int rh) { DrawPage(0, 0, rx, ry, rw, rh); });
        } else {
            if (toScreen)
                m_buffer.Invalidate();
            DrawPage(x(), y(), 0, 0, pw, ph);
        }
        fl_pop_clip();
        DrawForms(true); // over the page's pixels, moved or drawn
        DrawStatus();
        if (scrolled) {
            const bool vertical = m_scroll->damage() != 0;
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
        if (m_find.BarHeight() > 0) // over the page's pixels, moved or drawn
            draw_child(*m_find.BarWidget());
    }

    int handle(int event) override {
        // The find bar takes its own clicks and the keys typed into it.
        if (Fl_Widget* bar = m_find.BarHeight() > 0 ? m_find.BarWidget() : nullptr) {
            bool mouse = event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE ||
                         event == FL_MOVE || event == FL_ENTER;
            bool focused = Fl::focus() && Fl::focus()->inside(bar);
            if ((mouse && Fl::event_inside(bar)) ||
                (!mouse && event != FL_MOUSEWHEEL && event != FL_LEAVE && focused))
                return Fl_Group::handle(event);
        }
        const bool onBar =
            Fl::event_inside(m_scroll) || (m_hbarShown && Fl::event_inside(m_hscroll));
        if (onBar && event != FL_MOUSEWHEEL && event != FL_MOVE) {
            const int taken = Fl_Group::handle(event);
            if (event == FL_PUSH)
                Fl::focus(this); // a click on a scroll bar leaves the keyboard with the page
            return taken;
        }
        // A form widget takes the mouse over what shows of it.
        const bool mouse =
            event == FL_PUSH || event == FL_MOVE || event == FL_ENTER || event == FL_MOUSEWHEEL;
        if (Fl_Widget* field = mouse ? m_forms.At(Fl::event_x(), Fl::event_y()) : nullptr) {
            Hover({}); // no link under a widget
            if (event == FL_PUSH) {
                if (!field->handle(FL_PUSH))
                    return 1;
                if (Fl::pushed() && !field->contains(Fl::pushed()))
                    Fl::pushed(field); // its drag and release go to it
                return 1;
            }
            if (event == FL_MOUSEWHEEL) {
                if (field->handle(FL_MOUSEWHEEL)) // a list scrolls its rows
                    return 1;
            } else {
                if (field->contains(Fl::belowmouse()))
                    return field->handle(FL_MOVE) || 1;
                Fl::belowmouse(field);
                field->handle(FL_ENTER);
                return 1;
            }
        } else if (event == FL_MOVE || event == FL_ENTER) {
            Fl::belowmouse(this); // a widget the mouse left hears of it
        }
        const float px = float(Fl::event_x() - x() + m_scrollX),
                    py = float(Fl::event_y() - y() + m_scrollY);
        m_selection.SetScroll(float(m_scrollX), float(m_scrollY));
        switch (event) {
        case FL_ENTER:
            return 1;
        case FL_MOVE:
            Hover(onBar ? std::string() : m_doc.LinkAt(px, py));
            return 1;
        case FL_LEAVE:
            Hover({});
            return 1;
        case FL_PUSH:
            if (Fl::event_button() == FL_RIGHT_MOUSE) {
                take_focus();
                Hover({});
                if (onContextMenu)
                    onContextMenu(px, py, Fl::event_x(), Fl::event_y());
                return 1;
            }
            if (Fl::event_button() != FL_LEFT_MOUSE)
                return 1;
            take_focus();
            m_pressed = m_doc.LinkAt(px, py, &m_pressedIndex);
            m_pressedLabel = m_pressed.empty() ? m_doc.LabelledControlAt(px, py) : engine::kNoNode;
            m_pressAt = {Fl::event_x(), Fl::event_y()};
            m_dragged = false;
            if (m_selection.Press(px, py, Fl::event_clicks() + 1, Fl::event_shift()))
                redraw();
            return 1;
        case FL_DRAG:
            if (Fl::event_state() & FL_BUTTON1)
                DragSelection();
            return 1;
        case FL_RELEASE: {
            // The other buttons (a sideways wheel's step ends with a release of its
            // button) click nothing.
            if (Fl::event_button() != FL_LEFT_MOUSE)
                return 1;
            // The toolkit may fold the last moves into the release: it ends the drag.
            DragSelection();
            m_selection.Release();
            if (std::exchange(m_dragged, false)) {
                m_pressed.clear(); // a drag selects; it follows no link
                return 1;
            }
            size_t index = 0;
            std::string link = m_doc.LinkAt(px, py, &index);
            // A click follows the link it began and ended on.
            if (!link.empty() && link == m_pressed && index == m_pressedIndex && onLink)
                onLink(link);
            else if (link.empty() && m_pressedLabel != engine::kNoNode &&
                     m_doc.LabelledControlAt(px, py) == m_pressedLabel)
                m_forms.ClickLabelled(m_pressedLabel); // pressed and released on its label
            m_pressedLabel = engine::kNoNode;
            m_pressed.clear();
            return 1;
        }
        case FL_MOUSEWHEEL: {
            int dx = 0, dy = 0;
            FltkWheelScroll(kLineStep, dx, dy);
            ScrollTo(m_scrollX + dx, m_scrollY + dy);
            // What lies under the pointer now.
            Hover(m_doc.LinkAt(float(Fl::event_x() - x() + m_scrollX),
                               float(Fl::event_y() - y() + m_scrollY)));
            return 1;
        }
        case FL_FOCUS:
        case FL_UNFOCUS:
            return 1;
        case FL_KEYBOARD: {
            const int key = Fl::event_key();
            const bool plain = !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META));
            // Tab and Shift+Tab go from field to field, round the page.
            if (key == FL_Tab && plain)
                return m_forms.FocusNext(!(Fl::event_state() & FL_SHIFT),
                                         [this](const engine::PaintRect& r) { Reveal(r); })
                           ? 1
                           : 0;
            if ((key == FL_Enter || key == FL_KP_Enter) && plain && m_forms.PressFocused())
                return 1;
            // A text field keeps the keys it did not use: they move no page.
            if (dynamic_cast<Fl_Input_*>(Fl::focus()) && m_forms.HasFocus())
                return 0;
            return Key();
        }
        default:
            return Fl_Group::handle(event);
        }
    }

    std::function<void(const std::string&)> onLink;
    std::function<void(const FormSubmission&)> onSubmit;
    std::function<void()> onSizeChanged;
    // At a page point, the menu shown at a point of the toolkit window.
    std::function<void(float, float, int, int)> onContextMenu;

  private:
    // The status line over the page and its widgets, along the page area's bottom.
    void DrawStatus() {
        if (m_status.Text().empty())
            return;
        fl_push_clip(x(), y(), PageWidth(), PageHeight());
        m_status.Draw(x(), y(), PageWidth(), PageHeight() - m_find.BarHeight());
        fl_pop_clip();
    }
    // The link under the pointer: the hand cursor and its address on the status line.
    void Hover(const std::string& href) {
        const bool over = !href.empty();
        if (over != m_hand && window()) {
            m_hand = over;
            window()->cursor(over ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
        }
        if (m_status.Set(over ? m_doc.ResolveLink(href) : std::string()))
            damage(FL_DAMAGE_USER1);
    }
    // The selection follows the held button; beyond the page area's top or bottom edge
    // the page scrolls towards the pointer.
    void DragSelection() { DragTo(Fl::event_x(), Fl::event_y()); }
    void DragTo(int wx, int wy) {
        // A few pixels of wobble in a click select nothing, and neither does a press on a
        // link: released on that link again, it follows it.
        if (!m_pressed.empty())
            return;
        if (!m_dragged && std::abs(wx - m_pressAt.first) < 4 && std::abs(wy - m_pressAt.second) < 4)
            return;
        m_dragged = true;
        const int ey = wy - y();
        int step = ey < 0 ? ey : ey > PageHeight() ? ey - PageHeight() : 0;
        if (step) {
            ScrollTo(m_scrollX, m_scrollY + std::clamp(step, -kLineStep, kLineStep));
            // Held still beyond the edge, the page goes on scrolling.
            m_dragAt = {wx, wy};
            if (!Fl::has_timeout(&EnginePageWidget::AutoScroll, this))
                Fl::add_timeout(0.05, &EnginePageWidget::AutoScroll, this);
        }
        const float px = float(wx - x() + m_scrollX),
                    py = float(std::clamp(ey, 0, PageHeight()) + m_scrollY);
        m_selection.SetScroll(float(m_scrollX), float(m_scrollY));
        if (m_selection.Drag(px, py))
            redraw();
    }
    static void AutoScroll(void* data) {
        auto* self = static_cast<EnginePageWidget*>(data);
        if (Fl::pushed() == self && self->m_dragged)
            self->DragTo(self->m_dragAt.first, self->m_dragAt.second);
    }
    // Ctrl+C (or Ctrl+Insert) copies the selection, Ctrl+A selects the whole page.
    int SelectionKey() {
        if (!(Fl::event_state() & FL_CTRL) || (Fl::event_state() & (FL_ALT | FL_META)))
            return 0;
        const int key = Fl::event_key();
        if (key == 'c' || key == FL_Insert)
            return m_selection.Copy() ? 1 : 0;
        if (key == 'a') {
            if (m_selection.SelectAll())
                redraw();
            return 1;
        }
        return 0;
    }
    // Paints the selection over the page rectangle (rx, ry, rw, rh) drawn at (ox, oy):
    // its colour, then the words again over it.
    void DrawSelection(int ox, int oy, int rx, int ry, int rw, int rh) {
        const float sx = float(m_scrollX), sy = float(m_scrollY);
        m_selection.SetScroll(sx, sy);
        m_selection.ForEachRect(sy + float(ry), sy + float(ry + rh),
                                [&](float x, float y, float w, float h) {
                                    const int x0 = ox + Px(x - sx), y0 = oy + Px(y - sy);
                                    const int x1 = ox + Px(x + w - sx), y1 = oy + Px(y + h - sy);
                                    if (x1 <= x0 || y1 <= y0)
                                        return;
                                    fl_rectf(x0, y0, x1 - x0, y1 - y0, kSelectionColour);
                                    DrawWords(x0, y0, x1 - x0, y1 - y0);
                                });
    }
    // Scrolls so that the page rectangle `r` (a field the keyboard goes to) is in view.
    void Reveal(const engine::PaintRect& r) {
        constexpr int kRoom = 8;
        int sx = m_scrollX, sy = m_scrollY;
        const int top = Px(r.y), bottom = Px(r.y + r.height);
        const int left = Px(r.x), right = Px(r.x + r.width);
        if (bottom > sy + PageHeight())
            sy = bottom - PageHeight() + kRoom;
        if (top < sy)
            sy = top - kRoom;
        if (right > sx + PageWidth())
            sx = right - PageWidth() + kRoom;
        if (left < sx)
            sx = left - kRoom;
        ScrollTo(sx, sy);
    }
    void PlaceForms() { m_forms.Place(x(), y(), PageWidth(), PageHeight(), m_scrollX, m_scrollY); }
    // The form widgets in view, each within what the page shows of it; `all` draws them
    // whole (the page's pixels under them are new), else only what changed in them.
    void DrawForms(bool all) {
        for (const EngineFormWidgets::Shown& s : m_forms.InView()) {
            fl_push_clip(s.x, s.y, s.w, s.h);
            if (all)
                draw_child(*s.widget);
            else
                update_child(*s.widget);
            fl_pop_clip();
        }
    }
    // The menu key (or Shift+F10) opens the context menu: for what lies under the pointer
    // when it is over the page, else for the page at the page area's top left.
    int MenuKey() {
        const int key = Fl::event_key();
        if (key != FL_Menu && !(key == FL_F + 10 && Fl::event_shift()))
            return 0;
        if (!onContextMenu)
            return 1;
        const int wx = Fl::event_x(), wy = Fl::event_y();
        if (wx >= x() && wy >= y() && wx < x() + PageWidth() && wy < y() + PageHeight())
            onContextMenu(float(wx - x() + m_scrollX), float(wy - y() + m_scrollY), wx, wy);
        else
            onContextMenu(-1, -1, x() + 10, y() + 10);
        return 1;
    }
    int Key() {
        if (SelectionKey() || MenuKey())
            return 1;
        const int page = std::max(kLineStep, PageHeight() - kLineStep);
        int sx = m_scrollX, sy = m_scrollY;
        if (!FltkKeyScroll(kLineStep, page, MaxScroll(), sx, sy))
            return 0;
        ScrollTo(sx, sy);
        HoverUnderPointer();
        return 1;
    }
    // The page moved under a pointer that stayed still: the status line and the cursor
    // follow what now lies under it. A pointer off the page area changes nothing.
    void HoverUnderPointer() {
        if (!window() || !window()->shown())
            return;
        int mx = 0, my = 0;
        Fl::get_mouse(mx, my);
        mx -= window()->x_root();
        my -= window()->y_root();
        if (mx < x() || my < y() || mx >= x() + PageWidth() || my >= y() + PageHeight())
            return;
        if (m_forms.At(mx, my)) {
            Hover({}); // no link under a widget
            return;
        }
        Hover(m_doc.LinkAt(float(mx - x() + m_scrollX), float(my - y() + m_scrollY)));
    }
    void UpdateBar() {
        m_hbarShown = m_doc.ContentWidth() > PageWidth();
        FltkPlaceScrollBars(
            *m_scroll, *m_hscroll, x(), y(), w(), h(), kBarSize, m_hbarShown,
            {m_doc.ContentWidth(), m_doc.ContentHeight(), PageWidth(), PageHeight()}, m_scrollX,
            m_scrollY);
    }
    // Whether a box of the page is painted against the window (position: fixed): such a
    // page cannot move its drawn pixels when it scrolls. Looked for once per layout.
    bool HasFixedBoxes() {
        const engine::BoxTree* tree = m_doc.Tree();
        const unsigned layout = m_doc.LayoutCount();
        if (tree != m_fixedTree || layout != m_fixedLayout) {
            m_fixedTree = tree;
            m_fixedLayout = layout;
            m_hasFixed = false;
            for (engine::BoxId b = 0; tree && b < tree->size() && !m_hasFixed; ++b) {
                const engine::Box& box = tree->box(b);
                m_hasFixed = (box.flags & engine::Box::kFixedSubtree) ||
                             (box.style && box.style->position == engine::Position::Fixed);
            }
        }
        return m_hasFixed;
    }

    // The size of one background tile in the padding box `area` (background-size, from
    // the picture's own size iw x ih) and where the first sits in it
    // (background-position).
    static void BackgroundTile(const engine::ComputedStyle& s, const engine::PaintRect& area,
                               float iw, float ih, float* tw, float* th, float* px, float* py) {
        float w = iw, h = ih;
        const float ratio = ih > 0 ? iw / ih : 1;
        using BS = engine::BackgroundSize;
        if ((s.background_size == BS::Cover || s.background_size == BS::Contain) && iw > 0 &&
            ih > 0 && area.width > 0 && area.height > 0) {
            const float sx = area.width / iw, sy = area.height / ih;
            const float k = s.background_size == BS::Cover ? std::max(sx, sy) : std::min(sx, sy);
            w = iw * k;
            h = ih * k;
        } else if (s.background_size == BS::Explicit) {
            const bool wa = s.background_size_x.is_auto(), ha = s.background_size_y.is_auto();
            if (!wa)
                w = s.background_size_x.Resolve(area.width);
            if (!ha)
                h = s.background_size_y.Resolve(area.height);
            if (!wa && ha)
                h = ratio > 0 ? w / ratio : h;
            else if (wa && !ha)
                w = h * ratio;
        }
        *tw = std::clamp(w, 1.f, 8000.f);
        *th = std::clamp(h, 1.f, 8000.f);
        *px = s.background_position_x.px +
              s.background_position_x.percent * (area.width - *tw) / 100.f;
        *py = s.background_position_y.px +
              s.background_position_y.percent * (area.height - *th) / 100.f;
    }

    // The picture of `image` at w x h, made once per size.
    Fl_RGB_Image* Scaled(const PaneImage& image, int w, int h) {
        if (!image.bitmap || w <= 0 || h <= 0 || w > 8000 || h > 8000)
            return nullptr;
        auto key = std::make_tuple(image.cookie, w, h);
        auto it = m_images.find(key);
        if (it != m_images.end())
            return it->second.get();
        // A drawing is drawn anew at the size it is shown at, up to a bound on the
        // pixels one drawing may take (past it the picture is scaled, as pixels are).
        constexpr long long kMaxDrawnPixels = 16ll << 20;
        const Bitmap& own = *image.bitmap;
        Bitmap drawn;
        const bool redraw = own.vector && (own.width != w || own.height != h) &&
                            static_cast<long long>(w) * h <= kMaxDrawnPixels &&
                            own.vector->Render(w, h, drawn);
        std::unique_ptr<Fl_RGB_Image> full(MakeFltkImage(redraw ? drawn : own));
        Fl_RGB_Image* result = nullptr;
        if (full)
            result = full->w() == w && full->h() == h
                         ? full.release()
                         : static_cast<Fl_RGB_Image*>(full->copy(w, h));
        m_images[key].reset(result);
        return result;
    }

    // Paints the rectangle (rx, ry, rw, rh) of the page area, in the area's coordinates,
    // with the area's top left at (ox, oy) of the current drawing, as it shows scrolled.
    void DrawPage(int ox, int oy, int rx, int ry, int rw, int rh) {
        if (rw <= 0 || rh <= 0)
            return;
        const float sx = float(m_scrollX), sy = float(m_scrollY);
        fl_push_clip(ox + rx, oy + ry, rw, rh);
        fl_rectf(ox + rx, oy + ry, rw, rh, ToFl(m_doc.CanvasColour()));
        engine::PaintList list =
            m_doc.Paint(sx + float(rx), sy + float(ry), float(rw), float(rh), sx, sy);
        auto X = [&](float v) { return ox + Px(v - sx); };
        auto Y = [&](float v) { return oy + Px(v - sy); };
        auto fill = [&](const engine::PaintRect& r, const engine::Color& c) {
            if (c.transparent() || r.width <= 0 || r.height <= 0)
                return;
            const int x0 = X(r.x), y0 = Y(r.y);
            FltkFillBlended(x0, y0, X(r.x + r.width) - x0, Y(r.y + r.height) - y0, c);
        };
        FltkOpacityLayers layers;
        std::vector<bool> opened; // per open group: whether it has a picture of its own
        m_text.Begin();
        for (const engine::PaintItem& it : list.items) {
            if (it.kind != engine::PaintItem::kText)
                m_text.Flush(); // the words before lie under what comes
            switch (it.kind) {
            case engine::PaintItem::kBackground:
                fill(it.rect, it.color);
                break;
            case engine::PaintItem::kDecoration:
                fill(it.rect, it.color);
                break;
            case engine::PaintItem::kBorder: {
                const engine::ComputedStyle& s = *it.style;
                const engine::PaintRect& r = it.rect;
                const int x0 = X(r.x), y0 = Y(r.y), x1 = X(r.x + r.width), y1 = Y(r.y + r.height);
                const FltkBorderSide sides[4] = {
                    {Y(r.y + it.widths.top) - y0, s.border_top.style, s.border_top.color},
                    {x1 - X(r.x + r.width - it.widths.right), s.border_right.style,
                     s.border_right.color},
                    {y1 - Y(r.y + r.height - it.widths.bottom), s.border_bottom.style,
                     s.border_bottom.color},
                    {X(r.x + it.widths.left) - x0, s.border_left.style, s.border_left.color}};
                FltkPaintBorder(x0, y0, x1 - x0, y1 - y0, sides);
                break;
            }
            case engine::PaintItem::kText:
                DrawText(list, it, X(it.rect.x), Y(it.baseline));
                break;
            case engine::PaintItem::kReplaced:
                DrawReplaced(it, X(it.rect.x), Y(it.rect.y), Px(it.rect.width), Px(it.rect.height));
                break;
            case engine::PaintItem::kBackgroundImage:
                DrawBackgroundImage(it, X, Y);
                break;
            case engine::PaintItem::kPushClip: {
                const int x0 = X(it.rect.x), y0 = Y(it.rect.y);
                fl_push_clip(x0, y0, X(it.rect.x + it.rect.width) - x0,
                             Y(it.rect.y + it.rect.height) - y0);
                ++m_clipDepth;
                break;
            }
            case engine::PaintItem::kPopClip:
                if (m_clipDepth > 0) {
                    fl_pop_clip();
                    --m_clipDepth;
                }
                break;
            case engine::PaintItem::kPushOpacity:
                // The words batched so far go to the drawing they belong to.
                m_text.End();
                opened.push_back(layers.Push(it.color.a));
                m_text.Begin();
                break;
            case engine::PaintItem::kPopOpacity:
                if (!opened.empty()) {
                    m_text.End();
                    if (opened.back())
                        layers.Pop();
                    opened.pop_back();
                    m_text.Begin();
                }
                break;
            }
        }
        m_text.End();
        for (; m_clipDepth > 0; --m_clipDepth)
            fl_pop_clip();
        while (layers.Depth() > 0)
            layers.Pop();
        m_drawX = ox;
        m_drawY = oy;
        DrawSelection(ox, oy, rx, ry, rw, rh);
        m_find.DrawMatches(ox - m_scrollX, oy, PageWidth() + m_scrollX, PageHeight(), m_scrollY);
        fl_pop_clip();
    }

    // The words of the page and their decoration lines (nothing under them) in the rectangle
    // (dx, dy, w, h) of the current drawing: drawn again over a find match's or the
    // selection's colour.
    void DrawWords(int dx, int dy, int w, int h) {
        const float sx = float(m_scrollX), sy = float(m_scrollY);
        const float px = float(dx - m_drawX) + sx, py = float(dy - m_drawY) + sy;
        engine::PaintList list = m_doc.Paint(px, py, float(w), float(h), sx, sy);
        fl_push_clip(dx, dy, w, h);
        m_text.Begin();
        for (const engine::PaintItem& it : list.items) {
            if (it.kind == engine::PaintItem::kText) {
                DrawText(list, it, m_drawX + Px(it.rect.x - sx), m_drawY + Px(it.baseline - sy));
            } else if (it.kind == engine::PaintItem::kDecoration && !it.color.transparent()) {
                // The words' underlines and strike-throughs, in their order.
                m_text.Flush();
                const int x0 = m_drawX + Px(it.rect.x - sx), y0 = m_drawY + Px(it.rect.y - sy);
                const int x1 = m_drawX + Px(it.rect.x + it.rect.width - sx);
                const int y1 = m_drawY + Px(it.rect.y + it.rect.height - sy);
                if (x1 > x0 && y1 > y0)
                    fl_rectf(x0, y0, x1 - x0, y1 - y0, ToFl(it.color));
            }
        }
        m_text.End();
        fl_pop_clip();
    }

    void DrawText(const engine::PaintList& list, const engine::PaintItem& it, int x, int y) {
        std::string_view text = list.text(it);
        if (text.empty() || !it.style || !(it.style->font_size >= 0.5f))
            return; // text of size zero takes no room and shows nothing
        const engine::FontDesc font = engine::FontOf(*it.style);
        FltkTextMeasurer measurer;
        FltkTextMeasurer::Select(font);
        fl_color(ToFl(it.color));
        // Letter-spacing goes inside each word as it was measured (optional ligatures off).
        const float spacing = it.letter_spacing;
        auto put = [&](std::string_view piece, float at) {
            if (font.small_caps) {
                // Each piece in its own face, one after the other as measured.
                for (const FltkCapsPiece& caps : FltkSmallCapsPieces(font, piece)) {
                    FltkTextMeasurer::Select(caps.font);
                    if (!m_text.AddLaidOut(caps.text, Px(at), y, it.rtl, it.bidi_override,
                                           spacing))
                        fl_draw(caps.text.c_str(), Px(at), y);
                    at += measurer.SpacedWidth(caps.font, caps.text, spacing);
                }
                FltkTextMeasurer::Select(font);
                return;
            }
            if (!m_text.AddLaidOut(piece, Px(at), y, it.rtl, it.bidi_override, spacing))
                fl_draw(std::string(piece).c_str(), Px(at), y);
        };
        float at = float(x);
        // Word by word at the places layout measured, each word shaped alone as it was
        // measured, each space as wide as layout took it.
        // Right-to-left words go from the right end, leftwards.
        const float space = measurer.Width(font, " ") + spacing + it.style->word_spacing;
        auto words = [&](bool place) {
            const float sign = place && it.rtl ? -1.f : 1.f;
            size_t i = 0;
            while (i < text.size()) {
                if (text[i] == ' ') {
                    at += sign * space;
                    ++i;
                    continue;
                }
                size_t end = text.find(' ', i);
                if (end == std::string_view::npos)
                    end = text.size();
                const std::string_view word = text.substr(i, end - i);
                const float w = measurer.SpacedWidth(font, word, spacing);
                if (place && it.rtl)
                    at -= w;
                if (place)
                    put(word, at);
                if (!(place && it.rtl))
                    at += w;
                i = end;
            }
        };
        if (it.rtl)
            words(false); // to the right end
        words(true);
    }

    void DrawReplaced(const engine::PaintItem& it, int x, int y, int w, int h) {
        if (w <= 0 || h <= 0)
            return;
        const engine::Box& box = m_doc.Tree()->box(it.box);
        if (m_forms.Covers(box.node))
            return; // its widget stands there
        const PaneImage* image = m_doc.ImageOfElement(box.node);
        if (image && image->state == PaneImage::State::Shown) {
            if (Fl_RGB_Image* picture = Scaled(*image, w, h))
                picture->draw(x, y);
            return;
        }
        // A picture on its way, a failed one (its alt text in a frame), or an object the
        // pane shows nothing of: a frame keeps its place.
        fl_color(fl_rgb_color(160, 160, 160));
        fl_rect(x, y, w, h);
        if (image && image->state == PaneImage::State::Failed && !image->alt.empty()) {
            fl_push_clip(x + 1, y + 1, w - 2, h - 2);
            fl_font(FL_HELVETICA, 12);
            fl_color(FL_BLACK);
            fl_draw(image->alt.c_str(), x + 4, y + h - 2 - fl_descent());
            fl_pop_clip();
        }
    }

    template <class FX, class FY>
    void DrawBackgroundImage(const engine::PaintItem& it, FX X, FY Y) {
        if (!it.style)
            return;
        const PaneImage* image = nullptr;
        // An address fetched once serves every use: an <img> of the same picture holds it
        // when the page names it there first.
        for (const PaneImage& i : m_doc.Images())
            if (i.src == it.style->background_image && i.state == PaneImage::State::Shown)
                image = &i;
        if (!image || !image->bitmap)
            return;
        float tw = 0, th = 0, px = 0, py = 0;
        BackgroundTile(*it.style, it.origin, float(image->bitmap->width),
                       float(image->bitmap->height), &tw, &th, &px, &py);
        Fl_RGB_Image* picture =
            Scaled(*image, std::max(1, int(std::lround(tw))), std::max(1, int(std::lround(th))));
        if (!picture)
            return;
        const int x0 = X(it.rect.x), y0 = Y(it.rect.y);
        const int x1 = X(it.rect.x + it.rect.width), y1 = Y(it.rect.y + it.rect.height);
        fl_push_clip(x0, y0, x1 - x0, y1 - y0);
        const int ox = X(it.origin.x + px), oy = Y(it.origin.y + py);
        const int pw = picture->w(), ph = picture->h();
        const bool tileX = it.style->background_repeat == engine::BackgroundRepeat::Repeat ||
                           it.style->background_repeat == engine::BackgroundRepeat::RepeatX;
        const bool tileY = it.style->background_repeat == engine::BackgroundRepeat::Repeat ||
                           it.style->background_repeat == engine::BackgroundRepeat::RepeatY;
        // Tiles from the padding box's corner; at most a screenful of them.
        int startX = tileX ? ox - ((ox - x0 + pw - 1) / pw) * pw : ox;
        int startY = tileY ? oy - ((oy - y0 + ph - 1) / ph) * ph : oy;
        int drawn = 0;
        for (int ty = startY; ty < y1 && drawn < 20000; ty += ph) {
            for (int tx = startX; tx < x1 && drawn < 20000; tx += pw, ++drawn) {
                picture->draw(tx, ty);
                if (!tileX)
                    break;
            }
            if (!tileY)
                break;
        }
        fl_pop_clip();
    }

    EnginePaneDocument& m_doc;
    EngineFormWidgets m_forms;
    FltkPaneFind m_find;
    FltkPaneSelection m_selection{m_doc};
    FltkPaneStatus m_status;
    std::pair<int, int> m_pressAt{0, 0}, m_dragAt{0, 0};
    bool m_dragged = false;
    int m_drawX = 0, m_drawY = 0; // where DrawPage puts the page area's top left
    Fl_Scrollbar* m_scroll;
    Fl_Scrollbar* m_hscroll;
    FltkTextBatch m_text;
    // The page area as last drawn on the screen, moved by a scroll; where the pane was and
    // whether its horizontal bar showed then (a scroll alone moves the pixels only in the
    // same place).
    FltkPageBuffer m_buffer;
    std::array<int, 5> m_drawnShape{};
    const engine::BoxTree* m_fixedTree = nullptr;
    unsigned m_fixedLayout = ~0u;
    bool m_hasFixed = false;
    int m_scrollX = 0;
    bool m_hbarShown = false;
    std::map<std::tuple<uint32_t, int, int>, std::unique_ptr<Fl_RGB_Image>> m_images;
    int m_scrollY = 0;
    int m_clipDepth = 0;
    bool m_hand = false;
    std::string m_pressed;
    size_t m_pressedIndex = 0;
    engine::NodeId m_pressedLabel = engine::kNoNode; // the control of the label pressed on
};

class FltkEngineHtmlPane : public Window {
  public:
    FltkEngineHtmlPane();
    ~FltkEngineHtmlPane() override {
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        Destroy();
    }
    bool Attach();
    EnginePageWidget* Widget() { return m_widget; }
    EnginePaneDocument& Doc() { return m_doc; }

  private:
    void QueueHotspot(const std::string& target, std::optional<std::string> data = std::nullopt);
    void ReportRequests();
    void Relayout();
    // The page is laid out a part at a time as its text comes, each part in a turn of
    // the event loop of its own (an idle callback: the loop draws what changed and takes
    // the user's input between two), so what is laid out is drawn, and can be scrolled,
    // while the rest is read.
    void SchedulePart() {
        if (!Fl::has_idle(&FltkEngineHtmlPane::PartStep, this))
            Fl::add_idle(&FltkEngineHtmlPane::PartStep, this);
    }
    static void PartStep(void* self) { static_cast<FltkEngineHtmlPane*>(self)->TakePart(); }
    void TakePart();
    std::string m_anchorWanted; // a fragment asked for before its part came
    FltkTextMeasurer m_measurer;
    EnginePaneDocument m_doc;
    EnginePageWidget* m_widget = nullptr;
    std::deque<std::pair<std::string, std::optional<std::string>>> m_hotspots; // target, form data
    bool m_relayoutPending = false;
    bool m_viewportRestylePending = false;
};

FltkEngineHtmlPane::FltkEngineHtmlPane() {
    m_doc.SetMeasurer(&m_measurer);
    OnMessage(WM_SIZE, [this](WParam, LParam) {
        if (m_widget) {
            Rect r = GetWindowRect();
            auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
            if (Fl_Group* g = peer ? peer->Group() : nullptr)
                m_widget->resize(g->x(), g->y(), std::max(r.Width(), 1), std::max(r.Height(), 1));
        }
        return 0;
    });
    OnMessage(WM_SETTEXT, [this](WParam, LParam) {
        m_relayoutPending = m_viewportRestylePending = false;
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        m_anchorWanted.clear();
        m_doc.Clear();
        if (m_widget)
            m_widget->Cleared();
        return 1;
    });
    OnMessage(DTM_ADDTEXT, [this](WParam, LParam l) {
        if (const char* text = reinterpret_cast<const char*>(l)) {
            m_doc.AddText(text);
            SchedulePart();
        }
        return 0;
    });
    OnMessage(DTM_ADDTEXTW, [this](WParam, LParam l) {
        if (const char16_t* text = reinterpret_cast<const char16_t*>(l)) {
            m_doc.AddTextWide(text);
            SchedulePart();
        }
        return 0;
    });
    OnMessage(DTM_ENDOFSOURCE, [this](WParam, LParam) {
        if (m_widget)
            m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
        // The first part now, for the first screen; the rest a part a turn.
        m_doc.End(m_widget ? m_widget->PageWidth() : 600, false);
        if (m_widget) {
            m_widget->PageChanged();
            if (!m_doc.Pending())
                m_widget->BuildForms(); // the page's forms are known once it is all in
        }
        ReportRequests(); // the inline images of what is parsed before end of source returns
        if (m_doc.Pending())
            SchedulePart();
        return 0;
    });
    OnMessage(DTM_SETBASEURL, [this](WParam, LParam l) {
        const char16_t* url = reinterpret_cast<const char16_t*>(l);
        m_doc.SetBaseUrl(url ? WideToAnsi(url) : std::string());
        return 0;
    });
    auto sheetAnswered = [this](bool known) -> LResult {
        if (known && m_doc.NeedsRestyle())
            PostMessage(kRestyle); // one restyle once the last sheet is in
        return known ? 1 : 0;
    };
    OnMessage(DTM_SETSTYLESHEET, [this, sheetAnswered](WParam, LParam l) {
        auto* info = reinterpret_cast<const StyleSheetInfo*>(l);
        if (!info)
            return LResult{0};
        return sheetAnswered(
            m_doc.SheetArrived(info->cookie, std::string_view(info->text ? info->text : "",
                                                              info->text ? info->length : 0)));
    });
    OnMessage(DTM_STYLESHEETFAIL, [this, sheetAnswered](WParam, LParam l) {
        return sheetAnswered(m_doc.SheetFailed(static_cast<uint32_t>(l)));
    });
    OnMessage(kRestyle, [this](WParam, LParam) {
        if (!m_doc.NeedsRestyle() || !m_widget)
            return 0;
        m_doc.Restyle(m_widget->PageWidth());
        m_widget->PageChanged();
        ReportRequests(); // sheets the new ones import, backgrounds they name
        return 0;
    });
    OnMessage(DTM_SETIMAGE, [this](WParam, LParam l) -> LResult {
        auto* info = reinterpret_cast<InlineImageInfo*>(l);
        if (!info || (!info->bitmap && !info->shared))
            return 0;
        // A shared picture is only read, as every picture the pane shows.
        std::shared_ptr<Bitmap> bitmap =
            info->shared      ? std::const_pointer_cast<Bitmap>(info->shared)
            : info->ownBitmap ? std::shared_ptr<Bitmap>(info->bitmap)
                              : std::make_shared<Bitmap>(*info->bitmap);
        if (info->ownBitmap && !info->shared)
            info->bitmap = nullptr;
        bool resized = true;
        if (!bitmap->IsValid() || !m_doc.SetImage(info->cookie, bitmap, &resized))
            return 0;
        // A picture of the size it was laid out at is only drawn: no layout for each of
        // a page's many pictures.
        if (resized || !m_widget)
            Relayout();
        else
            m_widget->PictureArrived(info->cookie);
        return 1;
    });
    OnMessage(DTM_IMAGEFAIL, [this](WParam, LParam l) -> LResult {
        if (!m_doc.FailImage(static_cast<uint32_t>(l)))
            return 0;
        Relayout(); // its alt text takes the place
        return 1;
    });
    auto anchor = [this](const std::string& name) -> LResult {
        int y = m_doc.AnchorY(name);
        if (y < 0 && m_doc.Pending()) {
            m_anchorWanted = name; // looked for again as each part comes
            return 0;
        }
        m_anchorWanted.clear();
        if (y < 0)
            return 0;
        if (m_widget)
            m_widget->ScrollTo(y);
        return 1;
    };
    OnMessage(DTM_ANCHOR, [anchor](WParam, LParam l) {
        const char* name = reinterpret_cast<const char*>(l);
        return anchor(name ? name : "");
    });
    OnMessage(DTM_ANCHORW, [anchor](WParam, LParam l) {
        const char16_t* name = reinterpret_cast<const char16_t*>(l);
        return anchor(name ? WideToAnsi(name) : "");
    });
    OnMessage(DTM_HASSELECTION, [this](WParam, LParam) -> LResult {
        return m_widget && m_widget->HasSelection() ? 1 : 0;
    });
    OnMessage(DTM_COPY, [this](WParam, LParam) -> LResult {
        return m_widget && m_widget->CopySelection() ? 1 : 0;
    });
    OnMessage(DTM_ENABLESHRINK, [](WParam, LParam) { return 0; }); // images keep their size
    OnMessage(DTM_FINDBAR, [this](WParam, LParam) {
        if (m_widget)
            m_widget->Find().Open();
        return 1;
    });
    OnMessage(DTM_FINDSTEP, [this](WParam w, LParam l) -> LResult {
        return m_widget ? m_widget->Find().Step(w != 0, reinterpret_cast<const char*>(l)) : 0;
    });
    OnMessage(DTM_SETZOOM, [this](WParam w, LParam) -> LResult {
        if (!m_widget) {
            m_doc.SetZoom(static_cast<int>(w));
            return m_doc.Zoom();
        }
        const int before = m_doc.Zoom();
        // The page styled at the new size; the word at the view's top stays there.
        const int y =
            ZoomPage(m_doc, static_cast<int>(w), m_widget->PageWidth(), m_widget->Scroll());
        if (m_doc.Zoom() != before && m_doc.Ended()) {
            m_widget->PageChanged();
            m_widget->ScrollTo(y);
        }
        return m_doc.Zoom();
    });
    OnMessage(kViewportRestyle, [this](WParam, LParam) {
        m_viewportRestylePending = false;
        if (m_widget && m_doc.Ended()) {
            m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
            m_doc.Restyle(m_widget->PageWidth());
            m_widget->PageChanged();
            ReportRequests(); // sheets and pictures that rules of the new size name
        }
        return 0;
    });
    OnMessage(kRelayout, [this](WParam, LParam) {
        m_relayoutPending = false;
        if (m_widget) {
            m_doc.Layout(m_widget->PageWidth());
            m_widget->PageChanged();
        }
        return 0;
    });
    OnMessage(kDeliverHotspot, [this](WParam, LParam) {
        if (m_hotspots.empty())
            return 0;
        auto [target, data] = std::move(m_hotspots.front());
        m_hotspots.pop_front();
        NmHtmlView nm;
        nm.hdr.code = NM_HOTSPOT;
        nm.target = target.c_str();
        nm.data = data ? data->c_str() : nullptr;
        NotifyParent(nm.hdr);
        return 0;
    });
}

void FltkEngineHtmlPane::TakePart() {
    const int width = m_widget ? m_widget->PageWidth() : 600;
    const bool took = m_doc.Advance(width);
    if (!took) {
        // The next piece of text, or nothing more, brings the next part.
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        return;
    }
    if (m_widget)
        m_widget->PageChanged();
    ReportRequests();
    if (!m_anchorWanted.empty()) {
        const int y = m_doc.AnchorY(m_anchorWanted);
        if (y >= 0 || !m_doc.Pending()) {
            if (y >= 0 && m_widget)
                m_widget->ScrollTo(y);
            m_anchorWanted.clear();
        }
    }
    if (!m_doc.Pending()) {
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        if (m_widget)
            m_widget->BuildForms();
    }
}

bool FltkEngineHtmlPane::Attach() {
    auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
    if (!peer)
        return false;
    Fl_Group* g = peer->Group();
    g->begin();
    m_widget =
        new EnginePageWidget(m_doc, g->x(), g->y(), std::max(g->w(), 1), std::max(g->h(), 1));
    g->end();
    m_widget->onLink = [this](const std::string& href) { QueueHotspot(href); };
    m_widget->onContextMenu = [this](float px, float py, int wx, int wy) {
        std::string link = m_doc.LinkAt(px, py), image = m_doc.ImageAt(px, py);
        link = link.empty() ? link : m_doc.ResolveLink(link);
        image = image.empty() ? image : m_doc.ResolveLink(image);
        FltkPaneContextMenu(*this, link.c_str(), image.c_str(), wx, wy);
    };
    m_widget->onSubmit = [this](const FormSubmission& s) { QueueHotspot(s.target, s.postData); };
    // A new window size restyles the page: media queries and vw/vh lengths depend on
    // it. One restyle for a run of sizes.
    m_widget->onSizeChanged = [this] {
        m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
        if (m_doc.Ended() && !m_viewportRestylePending) {
            m_viewportRestylePending = true;
            PostMessage(kViewportRestyle);
        }
    };
    m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
    return true;
}

void FltkEngineHtmlPane::QueueHotspot(const std::string& target, std::optional<std::string> data) {
    // Delivered from the queue: the parent may clear or refill the pane in its handler.
    m_hotspots.emplace_back(target, std::move(data));
    PostMessage(kDeliverHotspot);
}

void FltkEngineHtmlPane::Relayout() {
    // One layout for a run of pictures arriving together.
    if (!m_relayoutPending) {
        m_relayoutPending = true;
        PostMessage(kRelayout);
    }
}

void FltkEngineHtmlPane::ReportRequests() {
    for (const PaneImage& image : m_doc.TakeImageRequests()) {
        NmHtmlView nm;
        nm.hdr.code = NM_INLINE_IMAGE;
        nm.target = image.src.c_str();
        nm.cookie = image.cookie;
        NotifyParent(nm.hdr);
    }
    for (const PaneSheet& sheet : m_doc.TakeSheetRequests()) {
        NmHtmlView nm;
        nm.hdr.code = NM_STYLESHEET;
        nm.target = sheet.url.c_str();
        nm.cookie = sheet.cookie;
        NotifyParent(nm.hdr);
    }
}
} // namespace

std::unique_ptr<Window> CreateFltkEnginePane(Window& parent, unsigned id,
                                             const std::u16string& name, const Rect& rect) {
    auto pane = std::make_unique<FltkEngineHtmlPane>();
    if (!pane->Create(WindowKind::Child, &parent, rect, id, name) || !pane->Attach())
        return nullptr;
    pane->SendMessage(WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
    return pane;
}

std::unique_ptr<Window> FltkWindowSystem::CreateHtmlPane(Window& parent, unsigned id,
                                                         const std::u16string& name,
                                                         const Rect& rect) {
    return CreateFltkEnginePane(parent, id, name, rect);
}

bool IsFltkEnginePane(Window& pane) {
    return dynamic_cast<FltkEngineHtmlPane*>(&pane) != nullptr;
}

int FltkEnginePaneScroll(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Scroll() : 0;
}

int FltkEnginePaneScrollX(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->ScrollX() : 0;
}

bool FltkEnginePaneHorizontalBar(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() && p->Widget()->HorizontalBarShown();
}

std::string FltkEnginePaneFindResult(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    FltkFindBar* bar = p && p->Widget() ? p->Widget()->Find().Bar() : nullptr;
    return bar && p->Widget()->Find().BarHeight() > 0 ? FltkFindBarResult(*bar) : std::string();
}

int FltkEnginePaneZoom(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p ? p->Doc().Zoom() : 0;
}

Fl_Group* FltkEnginePaneWidget(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p ? p->Widget() : nullptr;
}

Rect FltkEnginePaneElementRect(Window& pane, const std::string& id) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    const engine::Document* doc = p ? p->Doc().Doc() : nullptr;
    if (!doc || !p->Doc().Tree())
        return {};
    for (engine::NodeId n = 0; n < doc->size(); ++n) {
        if (!doc->is_element(n) || doc->attr(n, engine::Attr::id) != std::string_view(id))
            continue;
        engine::NodeRect r = engine::RectOfNode(*p->Doc().Tree(), n);
        if (!r.found)
            return {};
        const int scroll = FltkEnginePaneScroll(pane), sx = FltkEnginePaneScrollX(pane);
        return Rect{Px(r.x) - sx, Px(r.y) - scroll, Px(r.x + r.width) - sx,
                    Px(r.y + r.height) - scroll};
    }
    return {};
}

std::string FltkEnginePaneStatus(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->StatusText() : std::string();
}

int FltkEnginePaneMaxScroll(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->MaxScroll() : 0;
}

std::string FltkEnginePaneSelection(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->SelectedText() : std::string();
}

bool FltkEnginePanePressed(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() && Fl::pushed() == p->Widget();
}

size_t FltkEnginePaneFormWidgetCount(Window& pane) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Forms().Count() : 0;
}

Fl_Widget* FltkEnginePaneFormWidget(Window& pane, size_t i) {
    auto* p = dynamic_cast<FltkEngineHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Forms().WidgetAt(i) : nullptr;
}
