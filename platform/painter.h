// Drawing into a window while it paints: what the view's frame diagram and the splash
// picture need. The headless painter records every call.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bitmap.h"
#include "platform/window.h"

struct Color {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Color&) const = default;
};

struct Font {
    int height = 13;
    int weight = 400; // 700 is bold
    std::u16string face = u"Tahoma";
};

class Painter {
  public:
    virtual ~Painter() = default;
    virtual Rect ClientRect() const = 0;
    virtual void FillRect(const Rect& rect, Color color) = 0;
    virtual void Line(int x1, int y1, int x2, int y2, Color pen, int penWidth) = 0;
    // A rectangle outlined with the pen and filled with `fill`.
    virtual void Rectangle(const Rect& rect, Color pen, int penWidth, Color fill) = 0;
    // Text left- and top-aligned at (x, y), transparent background, clipped to `clip`.
    virtual void Text(int x, int y, const std::u16string& text, const Font& font, Color color,
                      const Rect& clip) = 0;
    virtual void DrawBitmap(int x, int y, const Bitmap& bitmap) = 0;
};
