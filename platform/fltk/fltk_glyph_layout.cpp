#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_glyph_layout.h"

#include <FL/fl_utf8.h>
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>

#include "platform/text/font_fallback.h"

namespace {

// Xft's fonts as the fallback cache sees them.
class XftFontSource : public text::FontSource {
  public:
    bool Has(text::FontRef font, char32_t c) override {
        return XftCharExists(fl_display, Xft(font), FcChar32(c));
    }
    text::FontRef Find(text::FontRef chosen, char32_t c) override {
        // A pattern like the chosen font's (its family first, then its weight, slant and
        // size) that asks for the character: coverage outranks the family in matching.
        const FcPattern* from = Xft(chosen)->pattern;
        FcPattern* want = FcPatternCreate();
        if (!want)
            return nullptr;
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(from, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            FcPatternAddString(want, FC_FAMILY, family);
        int value = 0;
        if (FcPatternGetInteger(from, FC_WEIGHT, 0, &value) == FcResultMatch)
            FcPatternAddInteger(want, FC_WEIGHT, value);
        if (FcPatternGetInteger(from, FC_SLANT, 0, &value) == FcResultMatch)
            FcPatternAddInteger(want, FC_SLANT, value);
        double size = 0;
        if (FcPatternGetDouble(from, FC_PIXEL_SIZE, 0, &size) == FcResultMatch)
            FcPatternAddDouble(want, FC_PIXEL_SIZE, size);
        if (FcCharSet* set = FcCharSetCreate()) {
            FcCharSetAddChar(set, FcChar32(c));
            FcPatternAddCharSet(want, FC_CHARSET, set);
            FcCharSetDestroy(set);
        }
        FcResult result = FcResultNoMatch;
        FcPattern* match = XftFontMatch(fl_display, fl_screen, want, &result);
        FcPatternDestroy(want);
        if (!match)
            return nullptr;
        XftFont* font = XftFontOpenPattern(fl_display, match); // owns `match` when opened
        if (!font)
            FcPatternDestroy(match);
        return font;
    }
    static XftFont* Xft(text::FontRef f) { return static_cast<XftFont*>(const_cast<void*>(f)); }
};

XftFontSource g_source;
text::FallbackCache g_fallback;
size_t g_missing = 0;

XftFont* FontFor(XftFont* chosen, char32_t c) {
    if (c < 0x80 || XftCharExists(fl_display, chosen, FcChar32(c)))
        return chosen;
    if (auto* f = XftFontSource::Xft(g_fallback.FontFor(chosen, c, g_source)))
        return f;
    ++g_missing;
    return chosen;
}

} // namespace

float FltkLayoutGlyphs(_XftFont* chosen, std::string_view utf8, std::vector<FltkGlyph>* out) {
    if (!chosen || !fl_display)
        return 0;
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    float x = 0;
    while (p < end) {
        int length = 1;
        const unsigned c = fl_utf8decode(p, end, &length);
        p += length > 0 ? length : 1;
        XftFont* font = FontFor(chosen, c);
        FT_UInt glyph = XftCharIndex(fl_display, font, FcChar32(c));
        XGlyphInfo info;
        XftGlyphExtents(fl_display, font, &glyph, 1, &info);
        if (out)
            out->push_back(FltkGlyph{font, glyph, x, 0});
        x += float(info.xOff);
    }
    return x;
}

size_t FltkFallbackLookups() {
    return g_fallback.lookups();
}

size_t FltkMissingGlyphs() {
    return g_missing;
}
