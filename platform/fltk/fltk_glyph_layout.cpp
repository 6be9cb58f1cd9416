#define FL_INTERNALS                 // x.H then names the toolkit's current Xft font
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include "platform/fltk/fltk_glyph_layout.h"
#include "platform/fltk/fltk_page_fonts.h"

#include <FL/fl_utf8.h>
#include <X11/Xft/Xft.h>
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/linux/harfbuzz_loader.h"
#include "platform/text/bidi.h"
#include "platform/text/font_fallback.h"
#include "platform/text/layout_starts.h"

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

// Whether `c` belongs to a script whose letters join (letter-spacing would break them
// apart, so none is put between two of them).
bool Cursive(char32_t c, hb_unicode_funcs_t* uf) {
    if (c < 0x0600)
        return false;
    switch (hb_unicode_script(uf, c)) {
    case HB_SCRIPT_ARABIC:
    case HB_SCRIPT_SYRIAC:
    case HB_SCRIPT_NKO:
    case HB_SCRIPT_MONGOLIAN:
    case HB_SCRIPT_MANDAIC:
    case HB_SCRIPT_PHAGS_PA:
    case HB_SCRIPT_ADLAM:
    case HB_SCRIPT_HANIFI_ROHINGYA:
    case HB_SCRIPT_SOGDIAN:
        return true;
    default:
        return false;
    }
}

// The features shaping turns off for letter-spaced text: its optional ligatures (the
// spacing goes between letters, which a ligature would hide). Kerning stays.
const hb_feature_t kNoLigatures[] = {
    {HB_TAG('l', 'i', 'g', 'a'), 0, 0, unsigned(-1)},
    {HB_TAG('c', 'l', 'i', 'g'), 0, 0, unsigned(-1)},
    {HB_TAG('d', 'l', 'i', 'g'), 0, 0, unsigned(-1)},
    {HB_TAG('h', 'l', 'i', 'g'), 0, 0, unsigned(-1)},
    {HB_TAG('c', 'a', 'l', 't'), 0, 0, unsigned(-1)},
};
constexpr unsigned kNoLigatureCount = sizeof kNoLigatures / sizeof kNoLigatures[0];

hb_buffer_t* Buffer() {
    static hb_buffer_t* buffer = nullptr; // kept: made once, cleared per run
    if (!buffer)
        buffer = hb_buffer_create();
    return buffer;
}

// HarfBuzz's view of an Xft font: its tables read through the FreeType face (held by a
// reference of its own, so Xft closing its face leaves it be), glyph advances from the
// tables (HarfBuzz's own font functions, at the Xft font's pixel size: several times
// faster than loading each glyph through FreeType).
//
// Latin text (below U+0300) is laid out from tables made once per font file (each
// character's glyph, and which printable ASCII characters no substitution and no
// positioning but pair kerning of the default features can start at: "pairable") and
// once per size (the advances). A word of pairable characters comes out of shaping as
// its advances plus the kerning of each neighbouring pair: the pairs are shaped once
// each, when first met, and kept. Any other word is shaped, with the shape plans for
// left-to-right Latin kept.
constexpr char32_t kLatinEnd = 0x0300;
constexpr int16_t kPairUnknown = INT16_MIN, kPairShaped = INT16_MIN + 1;
// Where a character stands in the tables of pairs: printable ASCII as itself, the
// no-break space (common between words) in the place of DEL; -1 for any other.
int PairIndex(char32_t c) {
    return c >= 0x20 && c < 0x7F ? int(c) : c == 0xA0 ? 0x7F : -1;
}
struct ShapingFont {
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_shape_plan_t* latin_plan[2] = {}; // all default features; optional ligatures off
    hb_segment_properties_t latin_props = HB_SEGMENT_PROPERTIES_DEFAULT;
    unsigned glyph[kLatinEnd] = {}; // 0: the font has no glyph for it
    int advance[kLatinEnd] = {};    // in 1/64 px
    uint64_t pairable[2] = {};      // by PairIndex
    // The kerning of each pair (by PairIndex) in 1/64 px, made on first
    // use; kPairUnknown until shaped, kPairShaped where the pair does more than kern.
    std::unique_ptr<int16_t[]> pairs;
    std::vector<uint16_t> shaped_pairs; // begin longer ligatures: those words are shaped
};
std::unordered_map<XftFont*, ShapingFont> g_shaping_fonts;

// What every size of one font file shares: HarfBuzz's face (its tables read once), the
// shape plans, the glyphs and which characters are pairable. Xft shares a FreeType face
// among the sizes of a file; ours is held by a reference, so its address stays its own.
struct FaceTables {
    hb_face_t* face = nullptr;
    ShapingFont latin; // the face's part of a ShapingFont: all but font, advance, pairs
};
std::unordered_map<FT_Face, FaceTables> g_faces;

FltkLatinShaping g_latin = [] {
    const char* v = std::getenv("WAVELARK_LATIN_SHAPING");
    if (v && std::strcmp(v, "off") == 0)
        return FltkLatinShaping::kOff;
    if (v && std::strcmp(v, "always") == 0)
        return FltkLatinShaping::kAlways;
    return FltkLatinShaping::kDefault;
}();

// The features shaping applies to left-to-right Latin text by default.
const hb_tag_t kDefaultFeatures[] = {HB_TAG('a', 'b', 'v', 'm'),
                                     HB_TAG('b', 'l', 'w', 'm'),
                                     HB_TAG('c', 'c', 'm', 'p'),
                                     HB_TAG('l', 'o', 'c', 'l'),
                                     HB_TAG('m', 'a', 'r', 'k'),
                                     HB_TAG('m', 'k', 'm', 'k'),
                                     HB_TAG('r', 'l', 'i', 'g'),
                                     HB_TAG('c', 'a', 'l', 't'),
                                     HB_TAG('c', 'l', 'i', 'g'),
                                     HB_TAG('c', 'u', 'r', 's'),
                                     HB_TAG('d', 'i', 's', 't'),
                                     HB_TAG('k', 'e', 'r', 'n'),
                                     HB_TAG('l', 'i', 'g', 'a'),
                                     HB_TAG('r', 'c', 'l', 't'),
                                     HB_TAG('l', 't', 'r', 'a'),
                                     HB_TAG('l', 't', 'r', 'm'),
                                     HB_TAG('r', 'v', 'r', 'n'),
                                     HB_TAG('r', 'a', 'n', 'd'),
                                     HB_TAG('H', 'a', 'r', 'f'),
                                     HB_TAG('H', 'A', 'R', 'F'),
                                     HB_TAG('B', 'u', 'z', 'z'),
                                     HB_TAG('B', 'U', 'Z', 'Z'),
                                     HB_TAG_NONE};

// Marks in `starts` the glyphs of `relevant` where a default Latin lookup of `table`
// other than pair kerning may act; false when the table cannot be read.
bool LatinStarts(hb_face_t* face, hb_tag_t table, const std::vector<bool>& relevant,
                 std::vector<bool>& starts, std::vector<std::pair<unsigned, unsigned>>& pairs) {
    const hb_tag_t scripts[] = {HB_TAG('l', 'a', 't', 'n'), HB_TAG('D', 'F', 'L', 'T'),
                                HB_TAG('d', 'f', 'l', 't'), HB_TAG_NONE};
    hb_set_t* set = hb_set_create();
    hb_ot_layout_collect_lookups(face, table, scripts, nullptr, kDefaultFeatures, set);
    std::vector<unsigned> lookups;
    for (hb_codepoint_t l = HB_SET_VALUE_INVALID; hb_set_next(set, &l);)
        lookups.push_back(l);
    hb_set_destroy(set);
    if (lookups.empty())
        return true;
    hb_blob_t* blob = hb_face_reference_table(face, table);
    unsigned size = 0;
    const char* data = hb_blob_get_data(blob, &size);
    const bool ok =
        data && text::LayoutStarts(reinterpret_cast<const uint8_t*>(data), size,
                                   table == HB_OT_TAG_GPOS, lookups, relevant, starts, pairs);
    hb_blob_destroy(blob);
    return ok;
}

void MakeLatinTables(XftFont* xft, hb_face_t* face, ShapingFont& sf) {
    sf.latin_props.direction = HB_DIRECTION_LTR;
    sf.latin_props.script = HB_SCRIPT_LATIN;
    sf.latin_props.language = hb_language_get_default();
    sf.latin_plan[0] = hb_shape_plan_create_cached(face, &sf.latin_props, nullptr, 0, nullptr);
    sf.latin_plan[1] =
        hb_shape_plan_create_cached(face, &sf.latin_props, kNoLigatures, kNoLigatureCount, nullptr);
    auto has_table = [&](hb_tag_t tag) {
        hb_blob_t* blob = hb_face_reference_table(face, tag);
        const bool has = hb_blob_get_length(blob) > 0;
        hb_blob_destroy(blob);
        return has;
    };
    // Kerning from the old table applies when the positioning table has none of its own;
    // the other systems of tables shape everything their own way: nothing is pairable.
    bool none = has_table(HB_TAG('m', 'o', 'r', 'x')) || has_table(HB_TAG('m', 'o', 'r', 't')) ||
                has_table(HB_TAG('k', 'e', 'r', 'x')) || has_table(HB_TAG('t', 'r', 'a', 'k'));
    if (has_table(HB_TAG('k', 'e', 'r', 'n'))) {
        hb_set_t* kern = hb_set_create();
        const hb_tag_t features[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
        hb_ot_layout_collect_lookups(face, HB_OT_TAG_GPOS, nullptr, nullptr, features, kern);
        none = none || hb_set_is_empty(kern);
        hb_set_destroy(kern);
    }
    std::vector<bool> relevant(0x10000, false), starts;
    for (char32_t c = 0; c < kLatinEnd; ++c) {
        // Xft's glyph, which is the one drawn: the same as HarfBuzz's from the font's
        // character map.
        const unsigned g = XftCharExists(fl_display, xft, FcChar32(c))
                               ? XftCharIndex(fl_display, xft, FcChar32(c))
                               : 0;
        sf.glyph[c] = g;
        if (!g)
            continue;
        // Controls are hidden by shaping, and a mark is placed on the glyph before it.
        const bool printable = PairIndex(c) >= 0;
        if (printable && g < relevant.size() &&
            hb_ot_layout_get_glyph_class(face, g) != HB_OT_LAYOUT_GLYPH_CLASS_MARK)
            relevant[g] = true;
    }
    std::vector<std::pair<unsigned, unsigned>> pairs; // glyphs that begin long ligatures
    if (none || !LatinStarts(face, HB_OT_TAG_GSUB, relevant, starts, pairs) ||
        !LatinStarts(face, HB_OT_TAG_GPOS, relevant, starts, pairs))
        return;
    for (const auto& [first, second] : pairs)
        for (char32_t a = 0x20; a <= 0xA0; ++a)
            for (char32_t b = 0x20; b <= 0xA0; ++b)
                if (PairIndex(a) >= 0 && PairIndex(b) >= 0 && sf.glyph[a] == first &&
                    sf.glyph[b] == second)
                    sf.shaped_pairs.push_back(uint16_t(PairIndex(a) * 128 + PairIndex(b)));
    for (char32_t c = 0x20; c <= 0xA0; ++c) {
        const unsigned g = sf.glyph[c];
        const int i = PairIndex(c);
        if (i >= 0 && g && g < relevant.size() && relevant[g] && !(g < starts.size() && starts[g]))
            sf.pairable[i / 64] |= uint64_t(1) << (i % 64);
    }
}

// `n` characters shaped into the drawing thread's buffer by the font's kept Latin plan
// (its optional ligatures off when `no_ligatures`); null without a buffer.
hb_buffer_t* ShapedLatin(ShapingFont& sf, const char32_t* chars, size_t n,
                         bool no_ligatures = false) {
    hb_buffer_t* buffer = Buffer();
    if (!buffer)
        return nullptr;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(chars), int(n), 0, int(n));
    hb_buffer_set_segment_properties(buffer, &sf.latin_props);
    if (no_ligatures)
        hb_shape_plan_execute(sf.latin_plan[1], sf.font, buffer, kNoLigatures, kNoLigatureCount);
    else
        hb_shape_plan_execute(sf.latin_plan[0], sf.font, buffer, nullptr, 0);
    return buffer;
}

// The kerning of every pair of `chars` (all pairable) from shaping the word once, when
// shaping changed no glyph and moved none but by its advance: each pair's kerning is
// then what it adds to its first glyph. Otherwise the pairs are left to PairKerning.
void LearnPairs(ShapingFont& sf, const std::vector<char32_t>& chars) {
    const size_t n = chars.size();
    hb_buffer_t* buffer = n < 3 ? nullptr : ShapedLatin(sf, chars.data(), n);
    if (!buffer)
        return;
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    if (count != n || pos[n - 1].x_advance != sf.advance[chars[n - 1]])
        return;
    for (size_t i = 0; i < n; ++i)
        if (info[i].codepoint != sf.glyph[chars[i]] || pos[i].x_offset || pos[i].y_offset ||
            pos[i].y_advance)
            return;
    for (size_t i = 0; i + 1 < n; ++i) {
        const int kern = pos[i].x_advance - sf.advance[chars[i]];
        int16_t& kept = sf.pairs[PairIndex(chars[i]) * 128 + PairIndex(chars[i + 1])];
        if (kept == kPairUnknown && kern > INT16_MIN + 1 && kern <= INT16_MAX)
            kept = int16_t(kern);
    }
}

// The kerning of the pair `a` `b` (both pairable), as shaping the two alone gives it.
int16_t PairKerning(ShapingFont& sf, char32_t a, char32_t b) {
    const char32_t pair[2] = {a, b};
    hb_buffer_t* buffer = ShapedLatin(sf, pair, 2);
    if (!buffer)
        return kPairShaped;
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    if (count != 2 || info[0].codepoint != sf.glyph[a] || info[1].codepoint != sf.glyph[b] ||
        pos[1].x_advance != sf.advance[b] || pos[0].x_offset || pos[0].y_offset ||
        pos[1].x_offset || pos[1].y_offset || pos[0].y_advance || pos[1].y_advance)
        return kPairShaped;
    const int kern = pos[0].x_advance - sf.advance[a];
    return kern > INT16_MIN + 1 && kern <= INT16_MAX ? int16_t(kern) : kPairShaped;
}

ShapingFont* ShapingFor(XftFont* xft) {
    if (!text::ShapingLibraryLoaded())
        return nullptr;
    static XftFont* last = nullptr;
    static ShapingFont* last_sf = nullptr;
    if (xft == last)
        return last_sf;
    ShapingFont& sf = g_shaping_fonts[xft];
    if (!sf.font) {
        FT_Face face = XftLockFace(xft);
        if (!face)
            return nullptr;
        FaceTables& shared = g_faces[face];
        if (!shared.face) {
            shared.face = hb_ft_face_create_referenced(face); // keeps `face` alive
            MakeLatinTables(xft, shared.face, shared.latin);
        }
        XftUnlockFace(xft);
        sf.face = face;
        sf.latin_plan[0] = shared.latin.latin_plan[0];
        sf.latin_plan[1] = shared.latin.latin_plan[1];
        sf.latin_props = shared.latin.latin_props;
        std::copy_n(shared.latin.glyph, kLatinEnd, sf.glyph);
        std::copy_n(shared.latin.pairable, 2, sf.pairable);
        sf.shaped_pairs = shared.latin.shaped_pairs;
        sf.font = hb_font_create(shared.face);
        double size = 0;
        if (FcPatternGetDouble(xft->pattern, FC_PIXEL_SIZE, 0, &size) != FcResultMatch)
            size = xft->height;
        const int scale = static_cast<int>(size * 64 + 0.5);
        hb_font_set_scale(sf.font, scale, scale);
        for (char32_t c = 0; c < kLatinEnd; ++c)
            if (sf.glyph[c])
                sf.advance[c] = hb_font_get_glyph_h_advance(sf.font, sf.glyph[c]);
    }
    last = xft;
    last_sf = &sf;
    return &sf;
}

struct Run {
    uint32_t start, length;
    XftFont* font;
    uint8_t level;
    hb_script_t script;
};

// What a word came out as, kept for the next time it is drawn.
struct Laid {
    std::vector<FltkGlyph> glyphs;
    float advance = 0;
};
constexpr size_t kLaidMax = 8192;
std::unordered_map<std::string, Laid> g_laid;

// The font's advances as Xft gives them, for a font HarfBuzz cannot read.
float Unshaped(XftFont* chosen, std::string_view utf8, float spacing, std::vector<FltkGlyph>* out) {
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
        x += float(info.xOff) + spacing;
    }
    return x;
}

// Appends the shaped glyphs of `buffer` (one run of `run_length` characters from
// `run_start` in `chars`, `font` drawing it) from `x`, `spacing` after each character that
// takes some, and returns the new x.
float Place(hb_buffer_t* buffer, XftFont* font, const char32_t* chars, size_t n, uint32_t run_start,
            uint32_t run_length, float spacing, hb_unicode_funcs_t* uf, float x,
            std::vector<FltkGlyph>* out) {
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    static std::vector<uint8_t> starts; // which characters begin a cluster
    if (spacing != 0) {
        starts.assign(run_length + 1, 0);
        for (unsigned g = 0; g < count; ++g)
            starts[info[g].cluster - run_start] = 1;
        starts[run_length] = 1;
    }
    // The spacing of a cluster: one for each character of it, marks apart, and none
    // between two letters that join. It follows the cluster: on its right left to
    // right, on its left right to left (where glyphs come in visual order).
    auto spacing_of = [&](uint32_t cluster) {
        float sum = 0;
        for (uint32_t i = cluster - run_start;; ++i) {
            const size_t at = run_start + i;
            const bool joins = at + 1 < n && Cursive(chars[at], uf) && Cursive(chars[at + 1], uf);
            if (!joins && !(i > 0 && Clings(chars[at], uf)))
                sum += spacing;
            if (starts[i + 1])
                return sum;
        }
    };
    const bool rtl = HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer));
    for (unsigned g = 0; g < count; ++g) {
        const uint32_t cluster = info[g].cluster;
        if (spacing != 0 && rtl && (g == 0 || info[g - 1].cluster != cluster))
            x += spacing_of(cluster);
        if (out)
            out->push_back(FltkGlyph{font, info[g].codepoint, x + float(pos[g].x_offset) / 64.f,
                                     -float(pos[g].y_offset) / 64.f});
        x += float(pos[g].x_advance) / 64.f;
        if (spacing != 0 && !rtl && (g + 1 == count || info[g + 1].cluster != cluster))
            x += spacing_of(cluster);
    }
    return x;
}

// Without the shaping library a run's characters go one glyph each, at their fonts'
// advances, in the run's direction.
float PlaceUnshaped(const Run& run, const std::vector<char32_t>& chars, float x, float spacing,
                    Laid& laid) {
    for (uint32_t k = 0; k < run.length; ++k) {
        const uint32_t i = (run.level & 1) ? run.start + run.length - 1 - k : run.start + k;
        FT_UInt glyph = XftCharIndex(fl_display, run.font, FcChar32(chars[i]));
        XGlyphInfo info;
        XftGlyphExtents(fl_display, run.font, &glyph, 1, &info);
        laid.glyphs.push_back(FltkGlyph{run.font, glyph, x, 0});
        x += float(info.xOff) + spacing;
    }
    return x;
}

void Shape(XftFont* chosen, const std::vector<char32_t>& chars, bool rtl, bool override,
           float spacing, Laid& laid) {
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

    hb_buffer_t* buffer = Buffer();
    float x = 0;
    for (uint32_t r : order) {
        const Run& run = runs[r];
        ShapingFont* sf = ShapingFor(run.font);
        if (!sf) { // no shaping library
            x = PlaceUnshaped(run, chars, x, spacing, laid);
            continue;
        }
        if (!buffer)
            continue;
        hb_buffer_clear_contents(buffer);
        // The whole word as context, so joining sees across the run's ends.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(chars.data()), int(n),
                            run.start, int(run.length));
        hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        hb_buffer_guess_segment_properties(buffer); // the language
        if (spacing != 0)
            hb_shape(sf->font, buffer, kNoLigatures, kNoLigatureCount);
        else
            hb_shape(sf->font, buffer, nullptr, 0);
        x = Place(buffer, run.font, chars.data(), n, run.start, run.length, spacing, uf, x,
                  &laid.glyphs);
    }
    laid.advance = x;
}

constexpr size_t kPieceWidthsMax = 4096;
std::unordered_map<std::string, int64_t> g_piece_widths; // font and characters: 1/64 px
std::string g_piece_key;

// The width (in px) of a word of pairable characters that holds ligature pairs, with
// `advances` as Latin() found them (each character's advance and its kerning with the
// next, in 1/64 px). Each character of a ligature pair, and the one on either side of
// it, goes into a piece shaped alone; the pieces reach no further, so the kerning
// between a piece and the characters outside it is that of the pair table.
float LigaturesShaped(ShapingFont& sf, const std::vector<char32_t>& chars,
                      const std::vector<int>& advances) {
    const size_t n = chars.size();
    auto ligature_pair = [&](size_t i) { // chars[i] and chars[i + 1] shape to more than kerning
        return i + 1 < n &&
               sf.pairs[PairIndex(chars[i]) * 128 + PairIndex(chars[i + 1])] == kPairShaped;
    };
    // A character is in a piece when it or a neighbour is in a ligature pair.
    auto in_piece = [&](size_t i) {
        return ligature_pair(i) || ligature_pair(i + 1) || (i >= 1 && ligature_pair(i - 1)) ||
               (i >= 2 && ligature_pair(i - 2));
    };
    int64_t x = 0; // 1/64 px
    for (size_t i = 0; i < n;) {
        if (!in_piece(i)) {
            x += advances[i];
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && in_piece(end))
            ++end;
        // Pieces are short and the same few come back ("offic", "fil"): their widths are
        // kept, a bounded few thousand.
        std::string& key = g_piece_key;
        const ShapingFont* font = &sf;
        key.assign(reinterpret_cast<const char*>(&font), sizeof font);
        key.append(reinterpret_cast<const char*>(chars.data() + i), (end - i) * sizeof(char32_t));
        auto kept = g_piece_widths.find(key);
        if (kept == g_piece_widths.end()) {
            hb_buffer_t* buffer = ShapedLatin(sf, chars.data() + i, end - i);
            unsigned count = 0;
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            int64_t width = 0;
            for (unsigned g = 0; g < count; ++g)
                width += pos[g].x_advance;
            if (g_piece_widths.size() >= kPieceWidthsMax)
                g_piece_widths.clear();
            kept = g_piece_widths.emplace(key, width).first;
        }
        x += kept->second;
        // The piece's last character is no part of a ligature: its kerning with the
        // next is the pair table's, which its advance in `advances` holds.
        if (end < n)
            x += advances[end - 1] - sf.advance[chars[end - 1]];
        i = end;
    }
    return float(x) / 64.f;
}

// Latin text of the chosen font: its advances and the kerning of its pairs where
// shaping would do no more, shaped with the font's kept plan otherwise.
float Latin(XftFont* chosen, ShapingFont& sf, const std::vector<char32_t>& chars, float spacing,
            std::vector<FltkGlyph>* out) {
    const size_t n = chars.size();
    bool pairable = g_latin == FltkLatinShaping::kDefault;
    for (size_t i = 0; pairable && i < n; ++i) {
        const int at = PairIndex(chars[i]);
        pairable = at >= 0 && ((sf.pairable[at / 64] >> (at % 64)) & 1);
    }
    const bool chars_pairable = pairable; // a ligature pair may still turn `pairable` off
    static std::vector<int> advances;     // in 1/64 px, kerning included
    if (pairable) {
        if (!sf.pairs) {
            sf.pairs.reset(new int16_t[128 * 128]);
            std::fill_n(sf.pairs.get(), 128 * 128, kPairUnknown);
            for (uint16_t pair : sf.shaped_pairs)
                sf.pairs[pair] = kPairShaped;
        }
        // A word of several pairs not met yet teaches them all at once.
        size_t unknown = 0;
        for (size_t i = 0; i + 1 < n; ++i)
            unknown +=
                sf.pairs[PairIndex(chars[i]) * 128 + PairIndex(chars[i + 1])] == kPairUnknown;
        if (unknown > 1)
            LearnPairs(sf, chars);
        // Every pair is found (not only those before one that shapes to more), so that
        // a word met again finds them all.
        advances.resize(n);
        for (size_t i = 0; i < n; ++i) {
            advances[i] = sf.advance[chars[i]];
            if (i + 1 == n)
                break;
            int16_t& kern = sf.pairs[PairIndex(chars[i]) * 128 + PairIndex(chars[i + 1])];
            if (kern == kPairUnknown)
                kern = PairKerning(sf, chars[i], chars[i + 1]);
            pairable = pairable && kern != kPairShaped;
            advances[i] += kern;
        }
    }
    if (pairable || g_latin == FltkLatinShaping::kOff) {
        int x = 0; // 1/64 px, as shaping sums
        float spaced = 0;
        for (size_t i = 0; i < n; ++i) {
            if (out)
                out->push_back(FltkGlyph{chosen, sf.glyph[chars[i]], float(x) / 64.f + spaced, 0});
            x += pairable ? advances[i] : sf.advance[chars[i]];
            spaced += spacing;
        }
        return float(x) / 64.f + spaced;
    }
    // A width alone, of a word of pairable characters holding a ligature: only the
    // ligatures and the letters beside them are shaped (a line of words joined by
    // no-break spaces is one long word, and shaping it whole cost more than the rest of
    // its layout). These characters start nothing but pair kerning and ligatures, so
    // what lies two letters away from a ligature is shaped as the pairs give it.
    if (!out && chars_pairable && spacing == 0)
        return LigaturesShaped(sf, chars, advances);
    hb_buffer_t* buffer = ShapedLatin(sf, chars.data(), n, spacing != 0);
    return Place(buffer, chosen, chars.data(), n, 0, uint32_t(n), spacing,
                 hb_unicode_funcs_get_default(), 0, out);
}

} // namespace

float FltkLayoutGlyphs(_XftFont* chosen, std::string_view utf8, bool rtl,
                       std::vector<FltkGlyph>* out, bool override, float letter_spacing) {
    if (!chosen || !fl_display || utf8.empty())
        return 0;
    ShapingFont* sf = ShapingFor(chosen);
    static std::vector<char32_t> chars; // scratch of the one thread that draws
    chars.clear();
    // Latin letters that the chosen font has all go the short way (Latin()).
    bool latin = !rtl && !override;
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            chars.push_back(b);
            ++p;
            continue;
        }
        int length = 1;
        const unsigned c = fl_utf8decode(p, end, &length);
        p += length > 0 ? length : 1;
        chars.push_back(char32_t(c));
        latin = latin && c < kLatinEnd &&
                (sf ? sf->glyph[c] != 0 : XftCharExists(fl_display, chosen, FcChar32(c)));
    }
    if (!sf && latin) // no shaping library
        return Unshaped(chosen, utf8, letter_spacing, out);
    if (sf && latin)
        return Latin(chosen, *sf, chars, letter_spacing, out);

    std::string key(reinterpret_cast<const char*>(&chosen), sizeof chosen);
    key += char((rtl ? 1 : 0) | (override ? 2 : 0));
    key.append(reinterpret_cast<const char*>(&letter_spacing), sizeof letter_spacing);
    key.append(utf8);
    auto found = g_laid.find(key);
    if (found == g_laid.end()) {
        if (g_laid.size() >= kLaidMax)
            g_laid.clear();
        Laid laid;
        Shape(chosen, chars, rtl, override, letter_spacing, laid);
        found = g_laid.emplace(std::move(key), std::move(laid)).first;
    }
    if (out)
        out->insert(out->end(), found->second.glyphs.begin(), found->second.glyphs.end());
    return found->second.advance;
}

_XftFont* FltkCurrentXftFont() {
    if (_XftFont* page = FltkSelectedPageFont())
        return page;
    return static_cast<XftFont*>(fl_xftfont);
}

void FltkSetLatinShaping(FltkLatinShaping how) {
    g_latin = how;
    g_laid.clear();
}

size_t FltkFallbackLookups() {
    return g_fallback.lookups();
}

size_t FltkMissingGlyphs() {
    return g_missing;
}
