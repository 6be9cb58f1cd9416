// The engine pane's page widget scrolled: how far it can go, where it is, and its scroll
// bars placed and sized for the page.
#include "platform/fltk/fltk_engine_page_widget.h"

#include <FL/Fl_Scrollbar.H>

#include "platform/fltk/fltk_page_scroll.h"

int EnginePageWidget::MaxScroll() const {
    return std::max(0, m_doc.ContentHeight() + m_find.BarHeight() - PageHeight());
}

void EnginePageWidget::ScrollTo(int x, int y) {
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

void EnginePageWidget::UpdateBar() {
    m_hbarShown = m_doc.ContentWidth() > PageWidth();
    FltkPlaceScrollBars(*m_scroll, *m_hscroll, x(), y(), w(), h(), kBarSize, m_hbarShown,
                        {m_doc.ContentWidth(), m_doc.ContentHeight(), PageWidth(), PageHeight()},
                        m_scrollX, m_scrollY);
}

int EnginePageWidget::MaxScrollX() const {
    return std::max(0, m_doc.ContentWidth() - PageWidth());
}
