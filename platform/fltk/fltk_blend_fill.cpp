// Translucent fills through the X server's compositing extension, which lays a colour
// over the drawable's pixels by its alpha inside the toolkit's current clip.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_blend_fill.h"

#include <X11/extensions/Xrender.h>

void FltkFillBlended(int x, int y, int w, int h, const engine::Color& c) {
    if (c.a == 0 || w <= 0 || h <= 0)
        return;
    if (c.a == 255 || !fl_display || !fl_window) {
        fl_rectf(x, y, w, h, fl_rgb_color(c.r, c.g, c.b));
        return;
    }
    XRenderPictFormat* format = XRenderFindVisualFormat(fl_display, fl_visual->visual);
    if (!format) {
        // No compositing: the colour mixed with white, the usual page ground.
        auto mix = [&](int v) { return uchar((v * c.a + 255 * (255 - c.a)) / 255); };
        fl_rectf(x, y, w, h, fl_rgb_color(mix(c.r), mix(c.g), mix(c.b)));
        return;
    }
    Picture picture = XRenderCreatePicture(fl_display, fl_window, format, 0, nullptr);
    if (Fl_Region clip = fl_clip_region())
        XRenderSetPictureClipRegion(fl_display, picture, clip);
    // Premultiplied, 16 bits a channel.
    auto channel = [&](int v) { return static_cast<unsigned short>(v * c.a * 257 / 255); };
    XRenderColor colour{channel(c.r), channel(c.g), channel(c.b),
                        static_cast<unsigned short>(c.a * 257)};
    XRenderFillRectangle(fl_display, PictOpOver, picture, &colour, x, y, unsigned(w), unsigned(h));
    XRenderFreePicture(fl_display, picture);
}
