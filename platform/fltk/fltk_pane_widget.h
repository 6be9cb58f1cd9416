// The pane's FLTK widget: the laid-out page, a vertical and (when the page is wider
// than the pane) a horizontal scroll bar, mouse, wheel and keys, and the form widgets.
#pragma once
#include <FL/Fl_Group.H>

#include <array>
#include <functional>

#include "platform/fltk/fltk_find_bar.h"
#include "platform/fltk/fltk_page_buffer.h"
#include "platform/fltk/fltk_pane_document.h"
#include "platform/fltk/fltk_pane_forms.h"

class Fl_Scrollbar;

class FltkPaneWidget : public Fl_Group {
  public:
    static constexpr int kBarSize = 16;
    FltkPaneWidget(FltkPaneDocument& doc, int x, int y, int w, int h);

    // The width the page is laid out at, and the height of the page's view.
    int PageWidth() const { return std::max(50, w() - kBarSize); }
    int PageHeight() const { return std::max(1, h() - (m_hbarShown ? kBarSize : 0)); }
    int Scroll() const { return m_scrollY; }
    int ScrollX() const { return m_scrollX; }
    bool HorizontalBarShown() const { return m_hbarShown; }

    void PageChanged();
    void Cleared();
    void ScrollTo(int y) { ScrollTo(m_scrollX, y); }
    void ScrollTo(int x, int y);

    void resize(int nx, int ny, int nw, int nh) override;
    void draw() override;
    int handle(int event) override;

    PaneFormWidgets& Forms() { return m_forms; }
    FltkPaneFind& Find() { return m_find; }
    // The text zoom: the page parsed and laid out anew, the reader's place kept.
    void Zoom(int percent);
    std::function<void(const FormSubmission&)> onSubmit;

  private:
    int MaxScroll() const {
        return std::max(0, m_doc.ContentHeight() + m_find.BarHeight() - PageHeight());
    }
    int MaxScrollX() const { return std::max(0, m_doc.ContentWidth() - PageWidth()); }
    void UpdateScrollBars();
    bool Keyboard();
    // A mouse button pressed and released over the page (pane coordinates px, py;
    // widget coordinates dx, dy).
    void Press(int button, bool onPage, int px, int py, int dx, int dy);
    void Release(int button, bool onPage, int px, int py, int dx, int dy);
    // Paints the rectangle (rx, ry, rw, rh) of the page area, in the area's coordinates,
    // with the area's top left at (ox, oy) of the current drawing.
    void PaintPage(int ox, int oy, int rx, int ry, int rw, int rh);

    FltkPaneDocument& m_doc;
    Fl_Scrollbar* m_scroll;
    Fl_Scrollbar* m_hscroll;
    PaneFormWidgets m_forms;
    FltkPaneFind m_find;
    // The page area as last drawn on the screen, moved by a scroll.
    FltkPageBuffer m_buffer;
    // Where the pane was and whether its horizontal bar showed when last drawn on the
    // screen: a scroll alone moves the pixels only in the same place.
    std::array<int, 5> m_drawnShape{};
    int m_scrollY = 0, m_scrollX = 0;
    // Where the pointer last was over the page, and under which layout: a move that
    // changes neither (FLTK sends one whenever the focus is set) finds the same element.
    int m_hoverX = -1, m_hoverY = -1;
    uint64_t m_hoverLayout = 0;
    bool m_hbarShown = false;
    // The left button went down on the page, and on which link (or none).
    bool m_pressedLeft = false;
    const void* m_pressedLink = nullptr;
};
