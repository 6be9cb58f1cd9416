// Drawing through FLTK for the paint handlers of our windows.
#pragma once
#include "platform/painter.h"

class FltkPainter : public Painter {
  public:
    // The window's client area at (x, y) in FLTK window coordinates.
    FltkPainter(int x, int y, int w, int h) : m_x(x), m_y(y), m_w(w), m_h(h) {}
    Rect ClientRect() const override { return Rect{0, 0, m_w, m_h}; }
    void FillRect(const Rect& rect, Color color) override;
    void Line(int x1, int y1, int x2, int y2, Color pen, int penWidth) override;
    void Rectangle(const Rect& rect, Color pen, int penWidth, Color fill) override;
    void Text(int x, int y, const std::u16string& text, const Font& font, Color color,
              const Rect& clip) override;
    void DrawBitmap(int x, int y, const Bitmap& bitmap) override;

  private:
    int m_x, m_y, m_w, m_h;
};
