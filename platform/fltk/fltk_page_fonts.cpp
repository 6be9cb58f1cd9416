#define FL_INTERNALS                 // x.H then names the toolkit's current Xft font
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_page_fonts.h"

#include <X11/Xft/Xft.h>

#include <cstdint>
#include <unordered_map>

namespace {
struct FaceMatch {
    FcPattern* pattern = nullptr; // what the font configuration chose for the face
};

std::unordered_map<int, FaceMatch> g_matches;   // by face
std::unordered_map<uint64_t, XftFont*> g_fonts; // by face and size
XftFont* g_selected = nullptr;

// The face at another size: the matched pattern (its file, index, hinting and
// antialiasing) with the size changed, opened without matching again.
XftFont* OpenSized(const FcPattern* matched, int px) {
    FcPattern* sized = FcPatternDuplicate(matched);
    if (!sized)
        return nullptr;
    FcPatternDel(sized, FC_PIXEL_SIZE);
    FcPatternAddDouble(sized, FC_PIXEL_SIZE, double(px));
    XftFont* font = XftFontOpenPattern(fl_display, sized); // owns `sized` when opened
    if (!font)
        FcPatternDestroy(sized);
    return font;
}
} // namespace

_XftFont* FltkPageFont(int face, int px) {
    const uint64_t key = uint64_t(uint32_t(face)) << 32 | uint32_t(px);
    auto it = g_fonts.find(key);
    if (it != g_fonts.end())
        return it->second;
    XftFont* font = nullptr;
    auto match = g_matches.find(face);
    if (match != g_matches.end())
        font = OpenSized(match->second.pattern, px);
    if (!font) {
        // The face's first size: as the toolkit opens it, so the toolkit's text (fields,
        // what the batch cannot place) is in the same font.
        fl_font(face, px);
        font = static_cast<XftFont*>(fl_xftfont);
        if (font && font->pattern && match == g_matches.end())
            g_matches[face].pattern = FcPatternDuplicate(font->pattern);
    }
    g_fonts.emplace(key, font);
    return font;
}

_XftFont*& FltkSelectedPageFont() {
    return g_selected;
}

FltkFontFile FltkFileOf(const _XftFont* font) {
    FltkFontFile out;
    const FcPattern* p = font ? font->pattern : nullptr;
    if (!p)
        return out;
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch && file)
        out.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(p, FC_INDEX, 0, &out.index);
    FcPatternGetDouble(p, FC_PIXEL_SIZE, 0, &out.pixel_size);
    return out;
}
