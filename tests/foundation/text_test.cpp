#include "platform/text.h"

#include <gtest/gtest.h>

TEST(Text, RoundTripsThroughUtf8) {
    std::u16string text = u"Grüße \u20AC \U0001F600";
    EXPECT_EQ(WideToAnsi(text), "Gr\xC3\xBC\xC3\x9F"
                                "e \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(AnsiToWide(WideToAnsi(text)), text);
}

TEST(Text, InvalidInputBecomesReplacementCharacters) {
    // A stray continuation byte, an overlong form, a truncated sequence, a lone surrogate.
    EXPECT_EQ(AnsiToWide("a\x80"
                         "b"),
              u"a\uFFFDb");
    EXPECT_EQ(AnsiToWide("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(AnsiToWide("x\xE2\x82"), u"x\uFFFD\uFFFD");
    EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, CutNeverSplitsACharacter) {
    std::string s = "ab\xE2\x82\xAC";
    EXPECT_EQ(CutUtf8(s, 4), "ab");
    EXPECT_EQ(CutUtf8(s, 5), s);
    EXPECT_EQ(CutUtf8(s, 2), "ab");
}

TEST(Text, BoundedCopyRefusesWhatDoesNotFit) {
    char16_t buf[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_TRUE(CopyToBuffer(buf, 4, u"abc"));
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_FALSE(CopyToBuffer(buf, 4, u"abcd"));
    EXPECT_EQ(buf[0], 0);
}

TEST(Text, FormatsWideText) {
    EXPECT_EQ(FormatWide(u"%s: %ld of %ld Bytes", u"a.htm", 10L, 20L), u"a.htm: 10 of 20 Bytes");
    EXPECT_EQ(FormatWide(u"%d.%d.%d.%d", 192, 168, 0, 1), u"192.168.0.1");
    EXPECT_EQ(FormatWide(u"%sc%lx%lx.cac", u"\\Temp\\", 0x1BE9A3CUL, 0x5D2E8F10UL),
              u"\\Temp\\c1be9a3c5d2e8f10.cac");
    EXPECT_EQ(FormatWide(u"%hs 100%%", "text"), u"text 100%");
}
