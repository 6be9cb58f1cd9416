// Text as positioned glyphs in the toolkit's Xft fonts, the one place that decides how
// the page engine's words look: measuring sums what drawing places, so the two agree.
//
// Each character goes in the chosen font, or where that font has no glyph for it in a
// font that the font configuration names for it (cached per font and block of
// characters); a character that no font has keeps the chosen font's missing-glyph box.
// Runs of one font, script and direction are shaped with HarfBuzz (Arabic joining,
// Indic conjuncts, ligatures and kerning) and placed in visual order by the
// bidirectional algorithm. Latin text is shaped too (kerning, ligatures), but a word
// whose glyphs no Latin rule of the font touches is summed from a table of advances.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct _XftFont;

struct FltkGlyph {
    _XftFont* font = nullptr;
    unsigned index = 0; // the glyph in `font`
    float x = 0, y = 0; // its origin from the text's start on the baseline (y down)
};

// Lays out `utf8` starting at 0 in `chosen` on the toolkit's display, its base direction
// right-to-left when `rtl` (every character in that direction, as it stands, when
// `override`); appends the glyphs to `out` (when given) in visual order and
// returns the advance. Bytes that are no UTF-8 read as Windows-1252, as the toolkit
// reads them. A `letter_spacing` other than 0 goes after each character (none between
// two letters of a script whose letters join, none after a mark) and turns the
// optional ligatures off.
float FltkLayoutGlyphs(_XftFont* chosen, std::string_view utf8, bool rtl,
                       std::vector<FltkGlyph>* out, bool override = false,
                       float letter_spacing = 0);

// The page font FltkTextMeasurer::Select made current; before any, the toolkit's.
_XftFont* FltkCurrentXftFont();

// How Latin text is laid out: shaped where the font's rules touch it (the default), at
// the font's plain advances (kOff), or every word shaped (kAlways): the last two for
// measuring what shaping costs. WAVELARK_LATIN_SHAPING=off or =always sets it at start.
enum class FltkLatinShaping { kDefault, kOff, kAlways };
void FltkSetLatinShaping(FltkLatinShaping how);

// How often fonts were looked for since the start (the fallback cache's misses), and how
// many characters were laid out that no font has (drawn as the missing-glyph box).
size_t FltkFallbackLookups();
size_t FltkMissingGlyphs();
