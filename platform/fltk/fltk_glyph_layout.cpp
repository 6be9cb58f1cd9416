#define FL_INTERNALS                 // x.H then names the toolkit's current Xft font
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_glyph_layout.h"

#include <FL/fl_utf8.h>
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/linux/harfbuzz_loader.h"
#include "platform/text/bidi.h"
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
// WAVELARK_SHAPE_ALL=1 shapes Latin text too, so that benchmarks of the whole browser
// can tell what shaping every word would cost.
bool g_shape_everything = [] {
    const char* v = std::getenv("WAVELARK_SHAPE_ALL");
    return v && *v == '1';
}();

XftFont* FontFor(XftFont* chosen, char32_t c) {
    if (c < 0x80 || XftCharExists(fl_display, chosen, FcChar32(c)))
        return chosen;
    if (auto* f = XftFontSource::Xft(g_fallback.FontFor(chosen, c, g_source)))
        return f;
    ++g_missing;
    return chosen;
}

// Characters that belong with the one before: marks, joiners and variation selectors
// are shaped in their base character's font and run.
bool Clings(char32_t c, hb_unicode_funcs_t* uf) {
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
        (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    if (c < 0x0300)
        return false;
    const hb_unicode_general_category_t gc = hb_unicode_general_category(uf, c);
    return gc == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           gc == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           gc == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// HarfBuzz's view of an Xft font: its tables read through the FreeType face, glyph
// advances from the tables (HarfBuzz's own font functions, at the Xft font's pixel size:
// several times faster than loading each glyph through FreeType). The face is held
// while it is used, since Xft may close and open its faces again.
struct ShapingFont {
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
};
std::unordered_map<XftFont*, ShapingFont> g_shaping_fonts;

hb_font_t* LockShapingFont(XftFont* xft) {
    FT_Face face = XftLockFace(xft);
    if (!face)
        return nullptr;
    ShapingFont& sf = g_shaping_fonts[xft];
    if (sf.face != face) { // Xft opened the face again (or never yet)
        if (sf.font)
            hb_font_destroy(sf.font);
        sf.face = face;
        hb_face_t* hb_face = hb_ft_face_create_referenced(face);
        sf.font = hb_font_create(hb_face);
        hb_face_destroy(hb_face);
        double size = 0;
        if (FcPatternGetDouble(xft->pattern, FC_PIXEL_SIZE, 0, &size) != FcResultMatch)
            size = xft->height;
        const int scale = static_cast<int>(size * 64 + 0.5);
        hb_font_set_scale(sf.font, scale, scale);
    }
    return sf.font;
}

struct Run {
    uint32_t start, length;
    XftFont* font;
    uint8_t level;
    hb_script_t script;
};

// What a word came out as, kept for the next time it is measured or drawn.
struct Laid {
    std::vector<FltkGlyph> glyphs;
    float advance = 0;
};
constexpr size_t kLaidMax = 8192;
std::unordered_map<std::string, Laid> g_laid;

float Unshaped(XftFont* chosen, std::string_view utf8, std::vector<FltkGlyph>* out) {
    if (!out) { // the sum of the same advances, in one call
        XGlyphInfo info;
        XftTextExtentsUtf8(fl_display, chosen, reinterpret_cast<const FcChar8*>(utf8.data()),
                           int(utf8.size()), &info);
        bool ascii = true;
        for (char c : utf8)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            return float(info.xOff);
    }
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    float x = 0;
    while (p < end) {
        int length = 1;
        const unsigned c = fl_utf8decode(p, end, &length);
        p += length > 0 ? length : 1;
        FT_UInt glyph = XftCharIndex(fl_display, chosen, FcChar32(c));
        XGlyphInfo info;
        XftGlyphExtents(fl_display, chosen, &glyph, 1, &info);
        if (out)
            out->push_back(FltkGlyph{chosen, glyph, x, 0});
        x += float(info.xOff);
    }
    return x;
}

// Without the shaping library a run's characters go one glyph each, at their fonts'
// advances, in the run's direction.
float PlaceUnshaped(const Run& run, const std::vector<char32_t>& chars, float x, Laid& laid) {
    for (uint32_t k = 0; k < run.length; ++k) {
        const uint32_t i = (run.level & 1) ? run.start + run.length - 1 - k : run.start + k;
        FT_UInt glyph = XftCharIndex(fl_display, run.font, FcChar32(chars[i]));
        XGlyphInfo info;
        XftGlyphExtents(fl_display, run.font, &glyph, 1, &info);
        laid.glyphs.push_back(FltkGlyph{run.font, glyph, x, 0});
        x += float(info.xOff);
    }
    return x;
}

void Shape(XftFont* chosen, const std::vector<char32_t>& chars, bool rtl, bool override,
           Laid& laid) {
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    const size_t n = chars.size();
    // Fonts, levels and scripts per character, then runs where any of them changes.
    static std::vector<XftFont*> fonts;
    fonts.resize(n);
    bool bidi = rtl;
    for (size_t i = 0; i < n; ++i) {
        fonts[i] = i > 0 && Clings(chars[i], uf) ? fonts[i - 1] : FontFor(chosen, chars[i]);
        bidi = bidi || text::NeedsBidi(chars[i]);
    }
    static std::vector<uint8_t> levels;
    if (bidi && !override)
        text::BidiLevels(chars.data(), n, rtl, levels);
    else
        levels.assign(n, rtl ? 1 : 0);
    static std::vector<Run> runs;
    runs.clear();
    hb_script_t script = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < n; ++i) {
        hb_script_t s = hb_unicode_script(uf, chars[i]);
        const bool neutral = s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED;
        Run* last = runs.empty() ? nullptr : &runs.back();
        if (last && last->font == fonts[i] && last->level == levels[i] &&
            (neutral || last->script == HB_SCRIPT_COMMON || last->script == s)) {
            if (!neutral)
                last->script = s;
            last->length++;
            continue;
        }
        runs.push_back({uint32_t(i), 1, fonts[i], levels[i], neutral ? script : s});
        if (!neutral)
            script = s;
    }
    static std::vector<uint8_t> run_levels;
    run_levels.resize(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        run_levels[r] = runs[r].level;
    static std::vector<uint32_t> order;
    text::VisualOrder(run_levels.data(), runs.size(), order);

    const bool shaping = text::ShapingLibraryLoaded();
    static hb_buffer_t* buffer = nullptr; // kept: made once, cleared per run
    if (shaping && !buffer)
        buffer = hb_buffer_create();
    float x = 0;
    for (uint32_t r : order) {
        const Run& run = runs[r];
        if (!shaping) {
            x = PlaceUnshaped(run, chars, x, laid);
            continue;
        }
        hb_font_t* font = LockShapingFont(run.font);
        if (!font)
            continue;
        hb_buffer_clear_contents(buffer);
        // The whole word as context, so joining sees across the run's ends.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(chars.data()), int(n),
                            run.start, int(run.length));
        hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        hb_buffer_guess_segment_properties(buffer); // the language
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
            laid.glyphs.push_back(FltkGlyph{run.font, info[g].codepoint,
                                            x + float(pos[g].x_offset) / 64.f,
                                            -float(pos[g].y_offset) / 64.f});
            x += float(pos[g].x_advance) / 64.f;
        }
        XftUnlockFace(run.font);
    }
    laid.advance = x;
}

} // namespace

float FltkLayoutGlyphs(_XftFont* chosen, std::string_view utf8, bool rtl,
                       std::vector<FltkGlyph>* out, bool override) {
    if (!chosen || !fl_display || utf8.empty())
        return 0;
    // Latin letters in a font that has them all go unshaped, at the font's advances.
    static std::vector<char32_t> chars; // scratch of the one thread that draws
    chars.clear();
    bool plain = !rtl && !override && !g_shape_everything;
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        int length = 1;
        const unsigned c = fl_utf8decode(p, end, &length);
        p += length > 0 ? length : 1;
        chars.push_back(char32_t(c));
        plain = plain && (c < 0x80 || (c < 0x0300 && XftCharExists(fl_display, chosen, c)));
    }
    if (plain)
        return Unshaped(chosen, utf8, out);

    std::string key(reinterpret_cast<const char*>(&chosen), sizeof chosen);
    key += char((rtl ? 1 : 0) | (override ? 2 : 0));
    key.append(utf8);
    auto found = g_laid.find(key);
    if (found == g_laid.end()) {
        if (g_laid.size() >= kLaidMax)
            g_laid.clear();
        Laid laid;
        Shape(chosen, chars, rtl, override, laid);
        found = g_laid.emplace(std::move(key), std::move(laid)).first;
    }
    if (out)
        out->insert(out->end(), found->second.glyphs.begin(), found->second.glyphs.end());
    return found->second.advance;
}

_XftFont* FltkCurrentXftFont() {
    return static_cast<XftFont*>(fl_xftfont);
}

void FltkShapeEverything(bool on) {
    g_shape_everything = on;
    g_laid.clear();
}

size_t FltkFallbackLookups() {
    return g_fallback.lookups();
}

size_t FltkMissingGlyphs() {
    return g_missing;
}
