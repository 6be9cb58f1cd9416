// Bidirectional levels through FriBidi and the visual order of rule L2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/bidi.h"

namespace {

// The characters of `s` in visual order, direction controls left out. Upper-case ASCII
// letters stand for Hebrew ones (A = alef, B = bet, ...), so cases read as plain text.
std::u32string Visual(const std::u32string& s, bool rtl) {
    std::u32string in;
    for (char32_t c : s)
        in += c >= 'A' && c <= 'Z' ? char32_t(0x05D0 + (c - 'A')) : c;
    std::vector<uint8_t> levels;
    text::BidiLevels(in.data(), in.size(), rtl, levels);
    std::vector<uint32_t> order;
    text::VisualOrder(levels.data(), levels.size(), order);
    std::u32string out;
    for (uint32_t i : order) {
        char32_t c = s[i];
        if (!(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069))
            out += c;
    }
    return out;
}

TEST(BidiTest, ReordersByTheAlgorithm) {
    struct Case {
        std::u32string logical;
        bool rtl;
        std::u32string visual;
    };
    const Case cases[] = {
        {U"abc def", false, U"abc def"},
        {U"abc ABC DEF", false, U"abc FED CBA"},
        {U"ABC DEF", true, U"FED CBA"},
        {U"ABC 123 DEF", true, U"FED 123 CBA"},              // numbers stay left to right
        {U"AB 12.5% CD", true, U"DC 12.5% BA"},              // with their separators
        {U"ABC abc def GHI", true, U"IHG abc def CBA"},      // Latin keeps its order
        {U"abc \u202Edef\u202C ghi", false, U"abc fed ghi"}, // an override
        {U"AB \u2066cd ef\u2069 GH", true, U"HG cd ef BA"},  // an isolate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logical.begin(), c.logical.end()));
        EXPECT_EQ(Visual(c.logical, c.rtl), c.visual);
    }
}

TEST(BidiTest, OnlyRightToLeftLettersAndControlsNeedIt) {
    for (char32_t c : {U'a', U'1', U'\u00e9', U'\u4e2d', U'\u0915', U'\u0e01', U' '})
        EXPECT_FALSE(text::NeedsBidi(c)) << uint32_t(c);
    for (char32_t c :
         {U'\u05D0', U'\u0627', U'\u0710', U'\u200F', U'\u202E', U'\u2067', U'\uFB1D', U'\uFEFC'})
        EXPECT_TRUE(text::NeedsBidi(c)) << uint32_t(c);
}

} // namespace
