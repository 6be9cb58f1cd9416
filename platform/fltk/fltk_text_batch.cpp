// Words through Xft with one composite request per run. No header of ours that names a
// Window comes in here. FL_INTERNALS: x.H then names the toolkit's current Xft font.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/fltk/fltk_glyph_layout.h"
#include "platform/fltk/fltk_text_batch.h"

struct FltkTextBatch::Queue {
    XftDraw* draw = nullptr;
    bool active = false;
    int dx = 0, dy = 0; // from the toolkit's coordinates to the drawable's
    XftFont* font = nullptr;
    Fl_Color color = 0;
    unsigned char alpha = 255;
    std::vector<XftGlyphFontSpec> glyphs;
    std::vector<wchar_t> chars;
    std::vector<FltkGlyph> laid_out;
};

FltkTextBatch::FltkTextBatch() : m_queue(std::make_unique<Queue>()) {}

FltkTextBatch::~FltkTextBatch() {
    if (m_queue->draw && fl_display)
        XftDrawDestroy(m_queue->draw);
}

void FltkTextBatch::Begin() {
    Queue& q = *m_queue;
    q.glyphs.clear();
    // The screen's drawing, or an image's: an image moves the toolkit's coordinates
    // (its widget's corner goes to the image's), found from a clip set at the origin.
    Fl_Surface_Device* surface = Fl_Surface_Device::surface();
    const bool image = surface->class_name() == Fl_Image_Surface::class_id;
    q.active = fl_display && fl_window && (surface == Fl_Display_Device::display_device() || image);
    q.dx = q.dy = 0;
    if (!q.active)
        return;
    if (image) {
        fl_push_no_clip();
        fl_push_clip(0, 0, 1, 1);
        Region region = fl_clip_region();
        XRectangle box{};
        if (region && !XEmptyRegion(region)) {
            XClipBox(region, &box);
            q.dx = box.x;
            q.dy = box.y;
        }
        fl_pop_clip();
        fl_pop_clip();
    }
    if (!q.draw)
        q.draw = XftDrawCreate(fl_display, fl_window, fl_visual->visual, fl_colormap);
    else
        XftDrawChange(q.draw, fl_window); // the drawing may be another one each time
    q.active = q.draw != nullptr;
}

void FltkTextBatch::End() {
    Flush();
    m_queue->active = false;
}

bool FltkTextBatch::Add(const char* text, int x, int y) {
    Queue& q = *m_queue;
    auto* font = static_cast<XftFont*>(fl_xftfont);
    if (!q.active || !font || !text)
        return false;
    x += q.dx;
    y += q.dy;
    // Glyph places travel as 16-bit numbers: far off ones go the toolkit's way.
    if (x < -16000 || x > 16000 || y < -16000 || y > 16000)
        return false;
    if (font != q.font || fl_color() != q.color || q.alpha != 255)
        Flush();
    q.font = font;
    q.color = fl_color();
    q.alpha = 255;
    // The characters as the toolkit reads them (bytes that are no UTF-8 count as
    // Windows-1252), each glyph advanced by the one before.
    int length = static_cast<int>(std::strlen(text));
    q.chars.resize(static_cast<size_t>(length) + 1);
    int n = fl_utf8towc(text, length, q.chars.data(), static_cast<unsigned>(q.chars.size()));
    if (n >= static_cast<int>(q.chars.size())) {
        q.chars.resize(static_cast<size_t>(n) + 1);
        n = fl_utf8towc(text, length, q.chars.data(), static_cast<unsigned>(q.chars.size()));
    }
    for (int i = 0; i < n; ++i) {
        FT_UInt glyph = XftCharIndex(fl_display, font, static_cast<FcChar32>(q.chars[i]));
        q.glyphs.push_back(
            XftGlyphFontSpec{font, glyph, static_cast<short>(x), static_cast<short>(y)});
        XGlyphInfo info;
        XftGlyphExtents(fl_display, font, &glyph, 1, &info);
        x += info.xOff;
        y += info.yOff;
        if (x < -16000 || x > 16000 || y < -16000 || y > 16000)
            break;
    }
    return true;
}

bool FltkTextBatch::AddLaidOut(std::string_view text, float x, int y, bool rtl, bool override,
                               float letter_spacing, unsigned char alpha) {
    Queue& q = *m_queue;
    auto* font = static_cast<XftFont*>(FltkCurrentXftFont());
    if (!q.active || !font)
        return false;
    x += float(q.dx);
    y += q.dy;
    if (!(x > -16000 && x < 16000) || y < -16000 || y > 16000)
        return false;
    // Each glyph record names its own font: one request holds every font of a colour.
    if (fl_color() != q.color || alpha != q.alpha)
        Flush();
    q.font = font;
    q.color = fl_color();
    q.alpha = alpha;
    q.laid_out.clear();
    FltkLayoutGlyphs(font, text, rtl, &q.laid_out, override, letter_spacing);
    for (const FltkGlyph& g : q.laid_out) {
        const long gx = std::lround(x + g.x), gy = y + std::lround(g.y);
        if (gx < -16000 || gx > 16000 || gy < -16000 || gy > 16000)
            break;
        q.glyphs.push_back(
            XftGlyphFontSpec{g.font, g.index, static_cast<short>(gx), static_cast<short>(gy)});
    }
    return true;
}

void FltkTextBatch::Flush() {
    Queue& q = *m_queue;
    if (q.glyphs.empty() || !q.active)
        return;
    // The clip and the colour as the toolkit sets them for its own text.
    Region region = fl_clip_region();
    if (!region || !XEmptyRegion(region)) {
        XftDrawSetClip(q.draw, region);
        XftColor color;
        color.pixel = fl_xpixel(q.color);
        uchar r, g, b;
        Fl::get_color(q.color, r, g, b);
        // The render extension takes colours with their opacity multiplied in.
        const unsigned a = q.alpha;
        color.color.red = static_cast<unsigned short>(r * a * 0x101 / 255);
        color.color.green = static_cast<unsigned short>(g * a * 0x101 / 255);
        color.color.blue = static_cast<unsigned short>(b * a * 0x101 / 255);
        color.color.alpha = static_cast<unsigned short>(a * 0x101);
        XftDrawGlyphFontSpec(q.draw, &color, q.glyphs.data(), static_cast<int>(q.glyphs.size()));
    }
    q.glyphs.clear();
}
