/*
 * Sorts code points by range or by FriBidi's character types, has FriBidi resolve an embedding
 * level per character, and turns levels into a left-to-right order by repeated reversal. The
 * functions share no state: VisualOrder needs just one level per item, whether the items are
 * characters or longer pieces.
 */
#include "platform/text/bidi.h"

#include <fribidi.h>

#include <algorithm>

namespace text {

bool NeedsBidi(char32_t c) {
    // Latin, Greek and Cyrillic text leaves at this first comparison.
    if (c < 0x0590)
        return false;
    if (c <= 0x08FF) // Hebrew, Arabic, Syriac, Arabic Supplement, Thaana, N'Ko, Samaritan, ...
        return true;
    if (c >= 0x200E && c <= 0x200F)
        return true;
    if (c >= 0x202A && c <= 0x202E)
        return true;
    if (c >= 0x2066 && c <= 0x2069)
        return true;
    if (c >= 0xFB1D && c <= 0xFDFF) // Hebrew and Arabic presentation forms
        return true;
    if (c >= 0xFE70 && c <= 0xFEFF)
        return true;
    if (c >= 0x10800 && c <= 0x10FFF) // historic right-to-left scripts
        return true;
    if (c >= 0x1E800 && c <= 0x1EFFF) // Adlam, Arabic mathematical letters, ...
        return true;
    return false;
}

int StrongDirection(char32_t c) {
    const FriBidiCharType t = fribidi_get_bidi_type(c);
    if (t == FRIBIDI_TYPE_LTR)
        return 1;
    // Arabic letters have a type of their own, AL, apart from Hebrew's RTL; digits have neither
    // and give 0.
    if (t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL)
        return -1;
    return 0;
}

void BidiLevels(const char32_t* chars, size_t n, bool rtl, std::vector<uint8_t>& levels) {
    // Filled before FriBidi runs, so that both early returns leave n usable entries.
    levels.assign(n, rtl ? 1 : 0);
    if (n == 0)
        return;
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> out(n);
    const auto* s = reinterpret_cast<const FriBidiChar*>(chars);
    const auto len = static_cast<FriBidiStrIndex>(n);
    fribidi_get_bidi_types(s, len, types.data());
    // Reads the types filled in by the call above, so the two must stay in this order.
    fribidi_get_bracket_types(s, len, types.data(), brackets.data());
    FriBidiParType base = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, out.data()))
        return; // out of memory: the base level everywhere
    for (size_t i = 0; i < n; ++i)
        levels[i] = static_cast<uint8_t>(out[i]);
}

void VisualOrder(const uint8_t* levels, size_t n, std::vector<uint32_t>& order) {
    order.resize(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    if (n == 0)
        return;
    // Without an odd level low_odd stays 0xff, above any even level, and the loop below leaves the
    // logical order.
    uint8_t high = 0, low_odd = 0xff;
    for (size_t i = 0; i < n; ++i) {
        high = std::max(high, levels[i]);
        if (levels[i] & 1)
            low_odd = std::min(low_odd, levels[i]);
    }
    // levels[order[i]] is the level of the item now at place i.
    for (int level = high; level >= low_odd && level > 0; --level) {
        // Levels 0 1 2 2: level 2 gives order 0 1 3 2, then level 1 reverses the last three places
        // to 0 2 3 1.
        for (size_t i = 0; i < n;) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < n && levels[order[j]] >= level)
                ++j;
            std::reverse(order.begin() + long(i), order.begin() + long(j));
            i = j;
        }
    }
}

} // namespace text
