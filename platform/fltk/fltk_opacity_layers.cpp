// Opacity groups through the X server: the group is drawn into a pixmap that starts as a
// copy of the drawing below, then composited back with a constant alpha mask. Where the
// group drew nothing the copy puts back what was there; where it drew, its pixels mix
// with those below by the alpha.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_opacity_layers.h"

#include <X11/extensions/Xrender.h>

namespace {
constexpr size_t kMaxDepth = 8; // deeper groups are drawn opaque inside the eighth
}

FltkOpacityLayers::~FltkOpacityLayers() {
    while (!m_stack.empty())
        Pop();
}

bool FltkOpacityLayers::Push(uint8_t alpha) {
    if (!fl_display || !fl_window || m_stack.size() >= kMaxDepth)
        return false;
    XlibWindow root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(fl_display, fl_window, &root, &x, &y, &width, &height, &border, &depth) ||
        width == 0 || height == 0 || width > 16384 || height > 16384 ||
        int(depth) != fl_visual->depth)
        return false;
    Pixmap pixmap = XCreatePixmap(fl_display, fl_window, width, height, depth);
    if (!pixmap)
        return false;
    // The copy without the current clip: the whole picture starts as the drawing below.
    GC gc = XCreateGC(fl_display, pixmap, 0, nullptr);
    XCopyArea(fl_display, fl_window, pixmap, gc, 0, 0, width, height, 0, 0);
    XFreeGC(fl_display, gc);
    m_stack.push_back({pixmap, fl_window, width, height, alpha});
    fl_window = pixmap;
    fl_push_no_clip();
    return true;
}

void FltkOpacityLayers::Pop() {
    if (m_stack.empty())
        return;
    Layer layer = m_stack.back();
    m_stack.pop_back();
    fl_pop_clip();
    fl_window = layer.target;
    XRenderPictFormat* format = XRenderFindVisualFormat(fl_display, fl_visual->visual);
    XRenderPictFormat* a8 = XRenderFindStandardFormat(fl_display, PictStandardA8);
    if (format && a8) {
        Picture source = XRenderCreatePicture(fl_display, layer.pixmap, format, 0, nullptr);
        Picture target = XRenderCreatePicture(fl_display, layer.target, format, 0, nullptr);
        if (Fl_Region clip = fl_clip_region())
            XRenderSetPictureClipRegion(fl_display, target, clip);
        // A one-pixel mask repeated over the picture: the group's alpha everywhere.
        Pixmap one = XCreatePixmap(fl_display, layer.target, 1, 1, 8);
        XRenderPictureAttributes repeat;
        repeat.repeat = RepeatNormal;
        Picture mask = XRenderCreatePicture(fl_display, one, a8, CPRepeat, &repeat);
        XRenderColor alpha{0, 0, 0, static_cast<unsigned short>(layer.alpha * 257)};
        XRenderFillRectangle(fl_display, PictOpSrc, mask, &alpha, 0, 0, 1, 1);
        XRenderComposite(fl_display, PictOpOver, source, mask, target, 0, 0, 0, 0, 0, 0,
                         layer.width, layer.height);
        XRenderFreePicture(fl_display, mask);
        XFreePixmap(fl_display, one);
        XRenderFreePicture(fl_display, target);
        XRenderFreePicture(fl_display, source);
    }
    XFreePixmap(fl_display, layer.pixmap);
}
