// Pictures drawn from a pixmap on the display or from the toolkit's RGBA image.
#include "platform/fltk/fltk_picture.h"
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>

#include "platform/bitmap.h"
#include "platform/fltk/fltk_system.h"

namespace {

bool Opaque(const Bitmap& bitmap) {
    for (uint32_t p : bitmap.pixels)
        if ((p >> 24) != 0xFF)
            return false;
    return true;
}

// Hands the toolkit one row's part of the picture as RGB.
void RowAsRgb(void* data, int x, int y, int w, uchar* out) {
    const Bitmap& bitmap = *static_cast<const Bitmap*>(data);
    const uint32_t* p = bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.width + x;
    for (int i = 0; i < w; ++i, out += 3) {
        out[0] = static_cast<uchar>(p[i] >> 16);
        out[1] = static_cast<uchar>(p[i] >> 8);
        out[2] = static_cast<uchar>(p[i]);
    }
}

// Puts the picture's pixels into `pixmap` as they lie, when the display keeps 32 bits
// per pixel in the layout of ours (0xAARRGGBB words; the alpha byte unused): no copy
// of them is made on this side. False when the layouts differ.
bool PutAsTheyLie(const Bitmap& bitmap, Fl_Offscreen pixmap) {
    const Visual* visual = fl_visual ? fl_visual->visual : nullptr;
    if (!visual || fl_visual->depth != 24 || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    auto* data = reinterpret_cast<char*>(const_cast<uint32_t*>(bitmap.pixels.data()));
    XImage* image = XCreateImage(fl_display, fl_visual->visual, 24, ZPixmap, 0, data, bitmap.width,
                                 bitmap.height, 32, bitmap.width * 4);
    if (!image)
        return false;
    const bool fits = image->bits_per_pixel == 32;
    if (fits) {
        const uint32_t one = 1;
        image->byte_order = *reinterpret_cast<const unsigned char*>(&one) ? LSBFirst : MSBFirst;
        // A context of its own: the toolkit's carries the clip of what is being drawn.
        GC gc = XCreateGC(fl_display, pixmap, 0, nullptr);
        XPutImage(fl_display, pixmap, gc, image, 0, 0, 0, 0, bitmap.width, bitmap.height);
        XFreeGC(fl_display, gc);
    }
    image->data = nullptr; // the pixels stay the bitmap's
    XDestroyImage(image);
    return fits;
}

} // namespace

std::unique_ptr<FltkPicture> FltkPicture::Make(const Bitmap& bitmap, int w, int h) {
    if (!bitmap.IsValid() || w <= 0 || h <= 0)
        return nullptr;
    std::unique_ptr<FltkPicture> picture(new FltkPicture(w, h));
    if (fl_display && bitmap.width == w && bitmap.height == h && Opaque(bitmap)) {
        Fl_Offscreen pixmap = fl_create_offscreen(w, h);
        if (pixmap) {
            if (!PutAsTheyLie(bitmap, pixmap)) {
// The toolkit's offscreen macros name the X11 window type.
#define Window XlibWindow
                fl_begin_offscreen(pixmap);
                fl_draw_image(RowAsRgb, const_cast<Bitmap*>(&bitmap), 0, 0, w, h, 3);
                fl_end_offscreen();
#undef Window
            }
            picture->m_pixmap = pixmap;
            return picture;
        }
    }
    std::unique_ptr<Fl_RGB_Image> full(MakeFltkImage(bitmap));
    if (!full)
        return nullptr;
    if (full->w() == w && full->h() == h)
        picture->m_image = std::move(full);
    else
        picture->m_image.reset(static_cast<Fl_RGB_Image*>(full->copy(w, h)));
    if (!picture->m_image)
        return nullptr;
    return picture;
}

FltkPicture::~FltkPicture() {
    if (m_pixmap && fl_display)
        fl_delete_offscreen(static_cast<Fl_Offscreen>(m_pixmap));
}

void FltkPicture::Draw(int x, int y) {
    if (m_pixmap)
        fl_copy_offscreen(x, y, m_w, m_h, static_cast<Fl_Offscreen>(m_pixmap), 0, 0);
    else if (m_image)
        m_image->draw(x, y);
}
