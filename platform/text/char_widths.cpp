#include "platform/text/char_widths.h"

#include <fribidi.h>
#include <linebreak.h>
extern "C" { // this header of the library declares its C functions without C linkage
#include <linebreakdef.h>
}

#include <algorithm>

namespace text {

namespace {

// The line breaking class of `c` from libunibreak's sorted table of ranges, which ends
// with a range starting at 0xFFFFFFFF.
LineBreakClass BreakClass(char32_t c) {
    static const size_t count = [] {
        size_t n = 0;
        while (lb_prop_default[n].start != 0xFFFFFFFF)
            ++n;
        return n;
    }();
    const LineBreakProperties* begin = lb_prop_default;
    const LineBreakProperties* at =
        std::upper_bound(begin, begin + count, utf32_t(c),
                         [](utf32_t v, const LineBreakProperties& p) { return v < p.start; });
    if (at == begin)
        return LBP_XX;
    --at;
    return c <= at->end ? at->prop : LBP_XX;
}

} // namespace

int CharColumns(char32_t c) {
    if (c < 0x300)
        return 1;
    // Non-spacing and enclosing marks (bidi class NSM) sit on the character before;
    // boundary neutrals are the invisible format characters (joiners, zero-width space,
    // the byte order mark).
    const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
    if (type == FRIBIDI_TYPE_NSM || type == FRIBIDI_TYPE_BN)
        return 0;
    // CJK symbols and punctuation, the full-width forms and the full-width signs are
    // wide whatever their breaking class.
    if ((c >= 0x3000 && c <= 0x303E) || (c >= 0xFF01 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6))
        return 2;
    switch (BreakClass(c)) {
    case LBP_ID: // ideographs, kana, full-width letters, emoji
    case LBP_CJ: // small kana
    case LBP_H2: // Hangul syllables
    case LBP_H3:
    case LBP_JL: // leading Hangul jamo
        return 2;
    default:
        return 1;
    }
}

uint32_t TextColumns(std::string_view utf8) {
    uint32_t columns = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = utf8[i];
        if (b < 0x80) {
            ++columns;
            ++i;
            continue;
        }
        const size_t before = i;
        const utf32_t c =
            lb_get_next_char_utf8(reinterpret_cast<const utf8_t*>(utf8.data()), utf8.size(), &i);
        if (i == before) { // a sequence cut short by the end of the text
            ++columns;
            i = before + 1;
            continue;
        }
        columns += uint32_t(CharColumns(char32_t(c)));
    }
    return columns;
}

} // namespace text
