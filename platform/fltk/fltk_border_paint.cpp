// Borders in the toolkit's drawing: every side is the trapezoid between the border
// box's outer edge and its padding edge, so that two sides meet on the corner's
// diagonal; double borders are two such bands, the 3D styles two shades of the colour,
// dotted and dashed borders runs of dots and dashes along the side.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_blend_fill.h"
#include "platform/fltk/fltk_border_paint.h"

#include <algorithm>
#include <cmath>

namespace {

using engine::BorderStyle;

struct Box {
    int left, top, right, bottom;
};

Box Inset(const Box& b, int t, int r, int bo, int l) {
    return {b.left + l, b.top + t, b.right - r, b.bottom - bo};
}

// The colour the sides draw with; translucent colours are laid over what is below.
engine::Color g_colour;

void Use(const engine::Color& c) {
    g_colour = c;
    fl_color(fl_rgb_color(c.r, c.g, c.b));
}

void Fill(int x, int y, int w, int h) {
    FltkFillBlended(x, y, w, h, g_colour);
}

engine::Color Shade(const engine::Color& c, bool dark) {
    if (dark)
        return engine::Color::Rgb(uint8_t(c.r * 2 / 3), uint8_t(c.g * 2 / 3), uint8_t(c.b * 2 / 3),
                                  c.a);
    return c;
}

// Where the top or bottom band between `o` and `i` runs on row y: [left, right). The
// rows are filled pixel by pixel so that the four sides share the corners exactly.
struct Span {
    int left, right;
};
Span BandRow(const Box& o, const Box& i, int y, bool top) {
    const float depth = top ? float(i.top - o.top) : float(o.bottom - i.bottom);
    const float f = depth > 0 ? (top ? y + 0.5f - o.top : o.bottom - (y + 0.5f)) / depth : 0;
    return {int(std::lround(o.left + f * (i.left - o.left))),
            int(std::lround(o.right - f * (o.right - i.right)))};
}

// The trapezoid of side `side` (0 top, 1 right, 2 bottom, 3 left) between `outer` and
// `inner`: the top and bottom sides take the corner pixels right of (left of) the
// diagonal, the left and right sides the rest.
void Trapezoid(int side, const Box& o, const Box& i) {
    // Between the top and bottom bands a left or right side is one rectangle, and the
    // top and bottom sides have nothing there.
    const int mid_from = std::max(o.top, i.top), mid_to = std::min(o.bottom, i.bottom);
    for (int y = o.top; y < o.bottom; ++y) {
        if (y == mid_from && mid_to > mid_from) {
            const int from = side == 3 ? o.left : i.right, to = side == 3 ? i.left : o.right;
            if ((side == 1 || side == 3) && to > from)
                Fill(from, mid_from, to - from, mid_to - mid_from);
            y = mid_to - 1;
            continue;
        }
        const bool in_top = y < i.top, in_bottom = y >= i.bottom;
        Span band = in_top || in_bottom ? BandRow(o, i, y, in_top) : Span{i.left, i.right};
        int from = 0, to = 0;
        if (side == 0 || side == 2) {
            if ((side == 0) != in_top || (side == 2) != in_bottom)
                continue;
            from = band.left, to = band.right;
        } else if (side == 3) {
            from = o.left, to = band.left;
        } else {
            from = band.right, to = o.right;
        }
        if (to > from)
            Fill(from, y, to - from, 1);
    }
}

// Dots or dashes along one side's band, corners included for the top and bottom sides.
void Broken(int side, const Box& o, const FltkBorderSide& s) {
    const int w = s.width;
    const bool dots = s.style == BorderStyle::Dotted;
    const int dash = dots ? w : std::max(3 * w, 3), gap = dots ? w : std::max(2 * w, 2);
    const bool across = side == 0 || side == 2; // runs from left to right
    const int from = across ? o.left : o.top, to = across ? o.right : o.bottom;
    const int at = side == 0 ? o.top : side == 1 ? o.right - w : side == 2 ? o.bottom - w : o.left;
    for (int p = from; p < to; p += dash + gap) {
        const int n = std::min(dash, to - p);
        const int x = across ? p : at, y = across ? at : p;
        const int dw = across ? n : w, dh = across ? w : n;
        if (dots && w >= 3)
            fl_pie(x, y, dw, dh, 0, 360);
        else
            Fill(x, y, dw, dh);
    }
}

} // namespace

void FltkPaintBorder(int x, int y, int w, int h, const FltkBorderSide (&sides)[4]) {
    const Box outer{x, y, x + w, y + h};
    const auto width = [&](int k) {
        return sides[k].style == BorderStyle::None || sides[k].style == BorderStyle::Hidden
                   ? 0
                   : std::max(0, sides[k].width);
    };
    const int t = width(0), r = width(1), b = width(2), l = width(3);
    const Box inner = Inset(outer, t, r, b, l);

    // The common case, one solid colour all round: four rectangles.
    bool plain = true;
    for (int k = 0; k < 4; ++k)
        plain = plain && (width(k) == 0 || (sides[k].style == BorderStyle::Solid &&
                                            sides[k].color == sides[0].color));
    if (plain && (t == 0 || sides[0].style == BorderStyle::Solid)) {
        engine::Color c;
        for (int k = 0; k < 4; ++k)
            if (width(k) > 0)
                c = sides[k].color;
        if (c.transparent())
            return;
        Use(c);
        if (t)
            Fill(x, y, w, t);
        if (b)
            Fill(x, y + h - b, w, b);
        if (l)
            Fill(x, y + t, l, h - t - b);
        if (r)
            Fill(x + w - r, y + t, r, h - t - b);
        return;
    }

    for (int k = 0; k < 4; ++k) {
        const FltkBorderSide& s = sides[k];
        const int sw = width(k);
        if (sw == 0 || s.color.transparent())
            continue;
        const bool top_left = k == 0 || k == 3;
        switch (s.style) {
        case BorderStyle::Double: {
            // Two lines of a third of the width each, the gap between them.
            auto third = [&](int v) { return int(std::lround(v / 3.0)); };
            const Box mid_out = Inset(outer, third(t), third(r), third(b), third(l));
            const Box mid_in = Inset(outer, t - third(t), r - third(r), b - third(b), l - third(l));
            Use(Shade(s.color, false));
            Trapezoid(k, outer, mid_out);
            Trapezoid(k, mid_in, inner);
            break;
        }
        case BorderStyle::Dotted:
        case BorderStyle::Dashed:
            Use(Shade(s.color, false));
            Broken(k, outer, FltkBorderSide{sw, s.style, s.color});
            break;
        case BorderStyle::Inset:
        case BorderStyle::Outset:
            Use(Shade(s.color, top_left == (s.style == BorderStyle::Inset)));
            Trapezoid(k, outer, inner);
            break;
        case BorderStyle::Groove:
        case BorderStyle::Ridge: {
            // The outer half sunk and the inner half raised (groove), or the reverse.
            const Box mid = Inset(outer, t / 2, r / 2, b / 2, l / 2);
            const bool groove = s.style == BorderStyle::Groove;
            Use(Shade(s.color, top_left == groove));
            Trapezoid(k, outer, mid);
            Use(Shade(s.color, top_left != groove));
            Trapezoid(k, mid, inner);
            break;
        }
        default:
            Use(Shade(s.color, false));
            Trapezoid(k, outer, inner);
            break;
        }
    }
}
