// FLTK drawing for the paint handlers.
#include "platform/fltk/fltk_painter.h"
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>

#include <memory>

#include "platform/fltk/fltk_system.h"

namespace {
// Callers give coordinates relative to the client area, so each drawing method adds m_x and m_y
// before calling FLTK, and puts back the line style or clip it changed, since FLTK keeps those for
// later drawing.
Fl_Color ToFl(Color c) {
    return fl_rgb_color(c.red, c.green, c.blue);
}
} // namespace

void FltkPainter::FillRect(const Rect& rect, Color color) {
    fl_rectf(m_x + rect.left, m_y + rect.top, rect.Width(), rect.Height(), ToFl(color));
}

void FltkPainter::Line(int x1, int y1, int x2, int y2, Color pen, int penWidth) {
    fl_color(ToFl(pen));
    fl_line_style(FL_SOLID, penWidth);
    fl_line(m_x + x1, m_y + y1, m_x + x2, m_y + y2);
    fl_line_style(0);
}

void FltkPainter::Rectangle(const Rect& rect, Color pen, int penWidth, Color fill) {
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The fill comes first, or it would cover the inner part of the border.
    fl_rectf(m_x + rect.left, m_y + rect.top, rect.Width(), rect.Height(), ToFl(fill));
    fl_color(ToFl(pen));
    fl_line_style(FL_SOLID, penWidth);
    fl_rect(m_x + rect.left, m_y + rect.top, rect.Width(), rect.Height());
    fl_line_style(0);
}

void FltkPainter::Text(int x, int y, const std::u16string& text, const Font& font, Color color,
                       const Rect& clip) {
    fl_push_clip(m_x + clip.left, m_y + clip.top, clip.Width(), clip.Height());
    fl_font(font.weight >= 700 ? FL_HELVETICA_BOLD : FL_HELVETICA, font.height);
    fl_color(ToFl(color));
    std::string utf8 = Utf8(text);
    // fl_draw wants the baseline, while y is the top of the text: with height 16 and descent 4 it
    // lies 12 below y.
    fl_draw(utf8.c_str(), m_x + x, m_y + y + fl_height() - fl_descent());
    fl_pop_clip();
}

void FltkPainter::DrawBitmap(int x, int y, const Bitmap& bitmap) {
    // The image is owned here and freed after drawing; a null one draws nothing.
    std::unique_ptr<Fl_RGB_Image> image(MakeFltkImage(bitmap));
    if (image)
        image->draw(m_x + x, m_y + y);
}
