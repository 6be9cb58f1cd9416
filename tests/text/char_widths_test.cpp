// Columns of the fixed metrics: wide East Asian characters two, marks none, the rest one.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/char_widths.h"

namespace {

TEST(CharWidthsTest, ColumnsOfOneCharacter) {
    struct Case {
        char32_t c;
        int columns;
    } cases[] = {
        {U'a', 1},          {U'\u00E9', 1}, // e with acute, precomposed
        {U'\u0301', 0},                     // combining acute accent
        {U'\u0952', 0},                     // Devanagari stress sign anudatta
        {U'\u20DD', 0},                     // combining enclosing circle
        {U'\u200D', 0},                     // zero-width joiner
        {U'\u200B', 0},                     // zero-width space
        {U'\u4E2D', 2},                     // CJK ideograph
        {U'\u3042', 2},                     // hiragana a
        {U'\u30C3', 2},                     // small katakana tsu
        {U'\uAC00', 2},                     // Hangul syllable ga
        {U'\u3002', 2},                     // ideographic full stop
        {U'\uFF01', 2},                     // full-width exclamation mark
        {U'\uFF21', 2},                     // full-width A
        {U'\uFF76', 1},                     // half-width katakana ka
        {U'\u0627', 1},                     // Arabic alef
        {U'\u0E01', 1},                     // Thai ko kai
        {U'\u20AC', 1},                     // euro sign
        {U'\U00020000', 2},                 // CJK extension B ideograph
    };
    for (const auto& k : cases)
        EXPECT_EQ(text::CharColumns(k.c), k.columns) << std::hex << uint32_t(k.c);
}

TEST(CharWidthsTest, ColumnsOfText) {
    struct Case {
        const char* utf8;
        uint32_t columns;
    } cases[] = {
        {"", 0},
        {"plain", 5},
        {"e\xCC\x81t\xC3\xA9", 3},       // decomposed and precomposed e-acute
        {"\xE4\xB8\xAD\xE6\x96\x87", 4}, // two ideographs
        {"ab\xE3\x80\x82", 4},           // two letters and an ideographic stop
        {"\xFF\xFEz", 3},                // stray bytes count one each
        {"a\xE4\xB8", 3},                // a sequence cut short at the end
    };
    for (const auto& k : cases)
        EXPECT_EQ(text::TextColumns(k.utf8), k.columns) << k.utf8;
}

} // namespace
