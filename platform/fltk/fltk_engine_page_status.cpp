// The link under the pointer on the engine pane's page widget: the hand cursor, and its
// address on the status line drawn along the page area's bottom.
#include "platform/fltk/fltk_engine_page_widget.h"

#include <FL/Fl_Window.H>

void EnginePageWidget::Hover(const std::string& href) {
    const bool over = !href.empty();
    if (over != m_hand && window()) {
        m_hand = over;
        window()->cursor(over ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
    }
    if (m_status.Set(over ? m_doc.ResolveLink(href) : std::string()))
        damage(FL_DAMAGE_USER1);
}

void EnginePageWidget::HoverUnderPointer() {
    if (!window() || !window()->shown())
        return;
    // A key's event says where the pointer was when the key went down; only otherwise
    // is the display asked (a round trip to it).
    int mx = 0, my = 0;
    if (Fl::event() == FL_KEYBOARD || Fl::event() == FL_SHORTCUT) {
        mx = Fl::event_x_root();
        my = Fl::event_y_root();
    } else {
        Fl::get_mouse(mx, my);
    }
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

void EnginePageWidget::DrawStatus() {
    if (m_status.Text().empty())
        return;
    fl_push_clip(x(), y(), PageWidth(), PageHeight());
    m_status.Draw(x(), y(), PageWidth(), PageHeight() - m_find.BarHeight());
    fl_pop_clip();
}
