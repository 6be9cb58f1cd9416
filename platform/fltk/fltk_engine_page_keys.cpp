// The keyboard on the engine pane's page widget: Tab from field to field, Enter in a form,
// copying and selecting the page, the menu key, and the keys that scroll the page.
#include "platform/fltk/fltk_engine_page_widget.h"

#include <FL/Fl_Input_.H>

#include "platform/fltk/fltk_page_scroll.h"

int EnginePageWidget::KeyDown() {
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
    // A text field keeps the keys it did not use: they move no page. Its menu key opens
    // its own menu, below it.
    if (auto* text = dynamic_cast<Fl_Input_*>(Fl::focus()); text && m_forms.HasFocus()) {
        if (!MenuKeyPressed())
            return 0;
        FieldMenu(*text, text->x() + 4, text->y() + text->h());
        return 1;
    }
    return Key();
}

bool EnginePageWidget::MenuKeyPressed() {
    const int key = Fl::event_key();
    return key == FL_Menu || (key == FL_F + 10 && Fl::event_shift());
}

int EnginePageWidget::SelectionKey() {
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

void EnginePageWidget::Reveal(const engine::PaintRect& r) {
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

int EnginePageWidget::MenuKey() {
    if (!MenuKeyPressed())
        return 0;
    if (!onContextMenu)
        return 1;
    // The menu key follows the keyboard, not the pointer: the page's menu opens at its
    // top-left corner. Only a link under the pointer (not one a form widget covers) gets
    // its own menu there.
    const int wx = Fl::event_x(), wy = Fl::event_y();
    if (wx >= x() && wy >= y() && wx < x() + PageWidth() && wy < y() + PageHeight() &&
        !m_forms.At(wx, wy)) {
        const float px = float(wx - x() + m_scrollX), py = float(wy - y() + m_scrollY);
        if (!m_doc.LinkAt(px, py).empty()) {
            onContextMenu(px, py, wx, wy);
            return 1;
        }
    }
    onContextMenu(-1, -1, x() + 10, y() + 10);
    return 1;
}

int EnginePageWidget::Key() {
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
