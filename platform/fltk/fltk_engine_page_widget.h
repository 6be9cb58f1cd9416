// The page widget of the FLTK engine pane: draws the paint list of the page laid out by
// platform/engine for the visible region (words through the Xft batch), scroll bars both
// ways, link clicks by hit test, the selection, the status line, and the form widgets
// and the find bar over the page. The members are defined by concern:
// fltk_engine_page_widget.cpp (making, resizing, page changes), fltk_engine_page_draw.cpp
// (a drawing of the pane), fltk_engine_page_text.cpp (the words),
// fltk_engine_page_images.cpp (pictures and backgrounds), fltk_engine_page_scroll.cpp
// (scroll position and bars), fltk_engine_page_pointer.cpp (events, the mouse, selecting),
// fltk_engine_page_keys.cpp (the keyboard), fltk_engine_page_status.cpp (the link under
// the pointer and the status line).
#pragma once
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "platform/engine/paint_list.h"
#include "platform/fltk/fltk_engine_forms.h"
#include "platform/fltk/fltk_find_bar.h"
#include "platform/fltk/fltk_page_buffer.h"
#include "platform/fltk/fltk_pane_selection.h"
#include "platform/fltk/fltk_pane_status.h"
#include "platform/fltk/fltk_picture.h"
#include "platform/fltk/fltk_text_batch.h"
#include "platform/html/engine_pane_document.h"

class Fl_Input_;
class Fl_Scrollbar;

class EnginePageWidget : public Fl_Group {
  public:
    static constexpr int kBarSize = 16;
    static constexpr int kLineStep = 40; // px per wheel step and arrow key

    EnginePageWidget(EnginePaneDocument& doc, int x, int y, int w, int h);
    ~EnginePageWidget() override;

    // A page length in whole pixels, rounded, with wild values bounded.
    static int Px(float v) {
        return static_cast<int>(std::floor(std::clamp(v, -1e7f, 1e7f) + 0.5f));
    }

    // The width the page is laid out at, and the height of the page's view.
    int PageWidth() const { return std::max(50, w() - kBarSize); }
    int PageHeight() const { return std::max(1, h() - (m_hbarShown ? kBarSize : 0)); }
    int Scroll() const { return m_scrollY; }
    int ScrollX() const { return m_scrollX; }
    bool HorizontalBarShown() const { return m_hbarShown; }
    int MaxScroll() const;
    int MaxScrollX() const;
    FltkPaneFind& Find() { return m_find; }
    const std::string& StatusText() const { return m_status.Text(); }
    std::string SelectedText() { return m_selection.Text(); }
    bool HasSelection() { return !m_selection.Empty(); }
    bool CopySelection() { return m_selection.Copy(); }

    void ScrollTo(int y) { ScrollTo(m_scrollX, y); }
    void ScrollTo(int x, int y);
    // The picture of `cookie` came, at the size the layout gave it: drawn, nothing moves.
    void PictureArrived(uint32_t cookie);
    void PageChanged();
    // A new page has ended: widgets for its forms, with what the page puts in them.
    void BuildForms();
    EngineFormWidgets& Forms() { return m_forms; }
    void Cleared();
    void resize(int nx, int ny, int nw, int nh) override;

    void draw() override;
    int handle(int event) override;

    std::function<void(const std::string&)> onLink;
    std::function<void(const FormSubmission&)> onSubmit;
    std::function<void()> onSizeChanged;
    // The page area is shown (it, or the window or group it is in).
    std::function<void()> onShown;
    // At a page point, the menu shown at a point of the toolkit window.
    std::function<void(float, float, int, int)> onContextMenu;

  private:
    static Fl_Color ToFl(const engine::Color& c) { return fl_rgb_color(c.r, c.g, c.b); }

    // The status line over the page and its widgets, along the page area's bottom.
    void DrawStatus();
    // The link under the pointer: the hand cursor and its address on the status line.
    void Hover(const std::string& href);
    // The page moved under a pointer that stayed still: the status line and the cursor
    // follow what now lies under it. A pointer off the page area changes nothing.
    void HoverUnderPointer();

    // The selection follows the held button; beyond the page area's top or bottom edge
    // the page scrolls towards the pointer.
    void DragSelection() { DragTo(Fl::event_x(), Fl::event_y()); }
    void DragTo(int wx, int wy);
    static void AutoScroll(void* data);
    // Paints the selection over the page rectangle (rx, ry, rw, rh) drawn at (ox, oy):
    // its colour, then the words again over it.
    void DrawSelection(int ox, int oy, int rx, int ry, int rw, int rh);

    // A key pressed while the page holds the keyboard: field to field, a form's Enter, the
    // selection's and the menu's keys, and the keys that scroll.
    int KeyDown();
    // Ctrl+C (or Ctrl+Insert) copies the selection, Ctrl+A selects the whole page.
    int SelectionKey();
    // Opens the menu of the text field `field` at (x, y); the field gets the keyboard
    // back when the window does, after the menu.
    void FieldMenu(Fl_Input_& field, int x, int y);
    // Whether the key pressed is the menu key (or Shift+F10).
    static bool MenuKeyPressed();
    // The menu key opens the context menu: for what lies under the pointer
    // when it is over the page, else for the page at the page area's top left.
    int MenuKey();
    int Key();
    // Scrolls so that the page rectangle `r` (a field the keyboard goes to) is in view.
    void Reveal(const engine::PaintRect& r);

    void PlaceForms();
    // The form widgets in view, each within what the page shows of it; `all` draws them
    // whole (the page's pixels under them are new), else only what changed in them.
    void DrawForms(bool all);
    void UpdateBar();
    // The rows of the page area (top, bottom) that the page's boxes painted against the
    // window (position: fixed) cover; in them the pixels stay when the page scrolls.
    // Looked for once per layout; false when such a box's place is unknown (not finite).
    bool FixedRows(FltkPageBuffer::StillRows& rows);

    // The size of one background tile in the padding box `area` (background-size, from
    // the picture's own size iw x ih) and where the first sits in it
    // (background-position).
    static void BackgroundTile(const engine::ComputedStyle& s, const engine::PaintRect& area,
                               float iw, float ih, float* tw, float* th, float* px, float* py);
    // The picture of `image` at w x h, made once per size.
    FltkPicture* Scaled(const PaneImage& image, int w, int h);

    // Paints the rectangle (rx, ry, rw, rh) of the page area, in the area's coordinates,
    // with the area's top left at (ox, oy) of the current drawing, as it shows scrolled.
    void DrawPage(int ox, int oy, int rx, int ry, int rw, int rh);
    // The words of the page and their decoration lines (nothing under them) in the rectangle
    // (dx, dy, w, h) of the current drawing: drawn again over a find match's or the
    // selection's colour.
    void DrawWords(int dx, int dy, int w, int h);
    void DrawText(const engine::PaintList& list, const engine::PaintItem& it, float x, int y);
    void DrawReplaced(const engine::PaintItem& it, int x, int y, int w, int h);
    // A background picture of the paint item `it`, with the page area's top left at
    // (areaX, areaY) of the current drawing.
    void DrawBackgroundImage(const engine::PaintItem& it, int areaX, int areaY);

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
    FltkPageBuffer::StillRows m_fixedRows;
    bool m_fixedKnown = true;
    int m_scrollX = 0;
    bool m_hbarShown = false;
    std::map<std::tuple<uint32_t, int, int>, std::unique_ptr<FltkPicture>> m_images;
    int m_scrollY = 0;
    int m_clipDepth = 0;
    bool m_hand = false;
    std::string m_pressed;
    size_t m_pressedIndex = 0;
    engine::NodeId m_pressedLabel = engine::kNoNode; // the control of the label pressed on
    // The text field whose menu was opened last, until the page is pressed or typed on:
    // the window takes the keyboard back after a menu, and gives it to the page.
    std::unique_ptr<Fl_Widget_Tracker> m_menuField;
};
