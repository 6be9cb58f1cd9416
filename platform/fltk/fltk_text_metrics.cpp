// The engine's fonts as the toolkit's faces.
#define FL_INTERNALS                 // x.H then names the toolkit's current Xft font
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_text_metrics.h"

#include "platform/fltk/fltk_glyph_layout.h"
#include "platform/fltk/fltk_page_fonts.h"

#include <X11/Xft/Xft.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {
// The first family of the list that names a kind of face decides; sans-serif otherwise.
int BaseFace(std::string_view families) {
    size_t start = 0;
    while (start < families.size()) {
        size_t end = families.find(',', start);
        if (end == std::string_view::npos)
            end = families.size();
        std::string name(families.substr(start, end - start));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.find("mono") != std::string::npos || name.find("courier") != std::string::npos)
            return FL_COURIER;
        if (name.find("sans") != std::string::npos || name.find("arial") != std::string::npos ||
            name.find("helvetica") != std::string::npos ||
            name.find("verdana") != std::string::npos)
            return FL_HELVETICA;
        if (name.find("serif") != std::string::npos || name.find("times") != std::string::npos ||
            name.find("georgia") != std::string::npos)
            return FL_TIMES;
        start = end + 1;
    }
    return FL_HELVETICA;
}

int PixelSize(float size) {
    if (!(size > 0))
        return 4;
    return static_cast<int>(std::clamp(std::lround(size), 4L, 200L));
}

// Text of size zero (font-size: 0, used to close the gaps between inline blocks) takes
// no room at all; the toolkit's smallest face would give it a few pixels.
bool Invisible(const engine::FontDesc& font) {
    return !(font.size >= 0.5f);
}
} // namespace

namespace {
// The face of a font description. A page names few family lists, and goes back and
// forth between them (text, code, headings): the faces of the last few are kept.
int FaceOf(const engine::FontDesc& font) {
    struct Kept {
        std::string family;
        int base = -1;
    };
    static Kept kept[8];
    static size_t next = 0;
    int base = -1;
    for (const Kept& k : kept)
        if (k.base >= 0 && k.family == font.family) {
            base = k.base;
            break;
        }
    if (base < 0) {
        base = BaseFace(font.family);
        kept[next].family.assign(font.family);
        kept[next].base = base;
        next = (next + 1) % std::size(kept);
    }
    return base + (font.weight >= 600 ? FL_BOLD : 0) + (font.italic ? FL_ITALIC : 0);
}
} // namespace

void FltkTextMeasurer::Select(const engine::FontDesc& font) {
    FltkSelectedPageFont() = FltkPageFont(FaceOf(font), PixelSize(font.size));
}

void FltkTextMeasurer::SelectToolkitFont(const engine::FontDesc& font) {
    fl_font(FaceOf(font), PixelSize(font.size));
}

engine::FontMetrics FltkTextMeasurer::Metrics(const engine::FontDesc& font) {
    if (Invisible(font))
        return {0, 0, 0, 0};
    const int face = FaceOf(font), px = PixelSize(font.size);
    const uint32_t key = uint32_t(face) << 16 | uint32_t(px);
    auto it = m_metrics.find(key);
    if (it != m_metrics.end())
        return it->second;
    auto* xft = static_cast<XftFont*>(FltkPageFont(face, px));
    if (!xft)
        fl_font(face, px);
    const float descent = xft ? float(xft->descent) : float(fl_descent());
    const float ascent = (xft ? float(xft->ascent + xft->descent) : float(fl_height())) - descent;
    engine::FontMetrics m{ascent, descent, 0, XHeight(face, px, ascent)};
    m_metrics.emplace(key, m);
    return m;
}

float FltkTextMeasurer::XHeight(int face, int size, float ascent) {
    // The ink height of an "x" in the current font, measured once per face and size.
    const size_t slot =
        size_t(std::clamp(face, 0, kFaces - 1)) * kSizes + size_t(std::clamp(size, 0, kSizes - 1));
    if (m_xHeights.empty())
        m_xHeights.assign(size_t(kFaces) * kSizes, -1.f);
    float& x = m_xHeights[slot];
    if (x < 0) {
        int h = 0;
        if (auto* xft = static_cast<XftFont*>(FltkPageFont(face, size))) {
            XGlyphInfo info;
            XftTextExtentsUtf8(fl_display, xft, reinterpret_cast<const FcChar8*>("x"), 1, &info);
            h = info.height;
        } else {
            int dx = 0, dy = 0, w = 0;
            fl_font(face, size);
            fl_text_extents("x", dx, dy, w, h);
        }
        // A font without the glyph (or a display that answers nothing): half the ascent.
        x = h > 0 && float(h) <= ascent ? float(h) : std::floor(ascent / 2);
    }
    return x;
}

std::vector<FltkCapsPiece> FltkSmallCapsPieces(const engine::FontDesc& font,
                                               std::string_view utf8) {
    std::vector<FltkCapsPiece> pieces;
    engine::FontDesc plain = font, small = font;
    plain.small_caps = small.small_caps = false;
    small.size = font.size * 0.7f;
    for (size_t i = 0; i < utf8.size();) {
        const bool lower = font.small_caps && utf8[i] >= 'a' && utf8[i] <= 'z';
        size_t end = i;
        while (end < utf8.size() &&
               (font.small_caps && utf8[end] >= 'a' && utf8[end] <= 'z') == lower)
            ++end;
        std::string text(utf8.substr(i, end - i));
        if (lower)
            for (char& c : text)
                c = static_cast<char>(c - 'a' + 'A');
        pieces.push_back({std::move(text), lower ? small : plain});
        i = end;
    }
    return pieces;
}

float FltkTextMeasurer::Width(const engine::FontDesc& font, std::string_view utf8) {
    if (utf8.empty() || Invisible(font))
        return 0;
    if (font.small_caps) {
        float width = 0;
        for (const FltkCapsPiece& piece : FltkSmallCapsPieces(font, utf8))
            width += Width(piece.font, piece.text);
        return width;
    }
    const int face = FaceOf(font), px = PixelSize(font.size);
    // Words come back again and again on a page: their widths are kept, by face and size,
    // in a table of slots chosen by a hash of the three (a slot keeps its last word).
    const bool kept = utf8.size() <= sizeof(KeptWidth::word);
    KeptWidth* slot = nullptr;
    const uint32_t facePx = uint32_t(face) << 16 | uint32_t(px);
    if (kept && !m_widths)
        m_widths.reset(static_cast<KeptWidth*>(std::calloc(kKeptSlots, sizeof(KeptWidth))));
    if (kept && m_widths) { // without room for the table, widths are measured each time
        uint64_t h = 1469598103934665603ull ^ facePx;
        for (char c : utf8)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        slot = &m_widths[(h ^ (h >> 29)) & (kKeptSlots - 1)];
        if (slot->length == utf8.size() && slot->facePx == facePx &&
            std::memcmp(slot->word, utf8.data(), utf8.size()) == 0)
            return slot->width;
    }
    _XftFont* xft = FltkPageFont(face, px);
    if (!xft)
        fl_font(face, px);
    const float width = xft ? FltkLayoutGlyphs(xft, utf8, false, nullptr)
                            : float(fl_width(utf8.data(), static_cast<int>(utf8.size())));
    if (slot) {
        slot->facePx = facePx;
        slot->length = static_cast<uint8_t>(utf8.size());
        std::memcpy(slot->word, utf8.data(), utf8.size());
        slot->width = width;
    }
    return width;
}

float FltkTextMeasurer::SpacedWidth(const engine::FontDesc& font, std::string_view utf8,
                                    float letter_spacing) {
    if (letter_spacing == 0)
        return Width(font, utf8);
    if (utf8.empty() || Invisible(font))
        return 0;
    if (font.small_caps) {
        float width = 0;
        for (const FltkCapsPiece& piece : FltkSmallCapsPieces(font, utf8))
            width += SpacedWidth(piece.font, piece.text, letter_spacing);
        return width;
    }
    // Letter-spaced text is rare: laid out each time, as it is drawn.
    if (_XftFont* xft = FltkPageFont(FaceOf(font), PixelSize(font.size)))
        return FltkLayoutGlyphs(xft, utf8, false, nullptr, false, letter_spacing);
    fl_font(FaceOf(font), PixelSize(font.size));
    return engine::TextMeasurer::SpacedWidth(font, utf8, letter_spacing);
}
