// The page engine with FLTK fonts and drawing.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "platform/fltk/fltk_text_batch.h"
#include "platform/html/pane_document.h"

class Fl_RGB_Image;

class FltkPaneDocument : public PaneDocument {
  public:
    FltkPaneDocument();
    ~FltkPaneDocument() override;

    // Draws the page into the screen rectangle (x, y, w, h), scrolled by (sx, sy): what
    // lies at (sx, sy) of the page shows at (x, y). Elements a few pixels beside the
    // rectangle are drawn too (a glyph's ink may stand out of its box, a slanted one's
    // sideways), so that what a rectangle shows is the same however the page area is
    // cut up; the caller's clip keeps the drawing inside.
    void DrawPage(int x, int y, int w, int h, int sx, int sy);
    static constexpr int kReachX = 8, kReachY = 2;
    // Whether the page has elements of position: fixed, drawn where the view is rather
    // than where the page is, so that the page's pixels cannot simply move on a scroll.
    bool HasFixedElements();
    void ForgetImages() { m_scaled.clear(); }
    bool HandCursor() const { return m_hand; }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                  bool valid_x, bool valid_y) override;
    void del_clip() override;
    void set_cursor(const litehtml::tchar_t* cursor) override;

  private:
    struct FlFont {
        int face = 0;
        int size = 14;
        unsigned decoration = 0;
        int ascent = 0, descent = 0;
    };
    Fl_RGB_Image* Scaled(const PaneImage& image, int w, int h);
    std::map<std::tuple<uint32_t, int, int>, std::unique_ptr<Fl_RGB_Image>> m_scaled;
    FltkTextBatch m_text; // the words of one DrawPage
    int m_clipDepth = 0;
    bool m_hand = false;
    uint64_t m_fixedGeneration = ~uint64_t{0}; // the layout m_fixed was found for
    bool m_fixed = false;
};
