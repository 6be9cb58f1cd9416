#include "platform/text.h"

#include <gtest/gtest.h>

TEST(Text, RoundTripsThroughUtf8) {
    std::u16string text = u"Grüße \u20AC \U0001F600";
    EXPECT_EQ(WideToAnsi(text), "Gr\xC3\xBC\xC3\x9F"
                                "e \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(AnsiToWide(WideToAnsi(text)), text);
}

TEST(Text, BytesThatAreNotUtf8SurviveConversion) {
    // A stray continuation byte, an overlong form, a truncated sequence, an encoded
    // surrogate, Latin-1 text: each byte comes back as it was, and texts that differ in
    // one such byte stay different.
    const char* cases[] = {"a\x80"
                           "b",
                           "\xC0\xAF",
                           "x\xE2\x82",
                           "\xED\xB2\x80",
                           "N\xE9",
                           "\xFF\xFE"};
    for (const char* bytes : cases) {
        std::u16string wide = AnsiToWide(bytes);
        EXPECT_EQ(WideToAnsi(wide), bytes);
        EXPECT_EQ(wide.find(u'\uFFFD'), std::u16string::npos) << bytes;
    }
    EXPECT_NE(AnsiToWide("N\xE9"), AnsiToWide("N\xE8"));
    EXPECT_EQ(AnsiToWide("a\x80"
                         "b"),
              (std::u16string{u'a', char16_t(0xDC80), u'b'}));
    // Valid UTF-8 keeps its characters, also next to a stray byte.
    EXPECT_EQ(AnsiToWide("\xC3\xA9\xE9"), (std::u16string{u'\u00E9', char16_t(0xDCE9)}));
    // Other lone surrogates have no byte to stand for.
    EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xDC10))), "\xEF\xBF\xBD");
    // For parsers and displays every lone surrogate is U+FFFD.
    EXPECT_EQ(WideToValidUtf8(AnsiToWide("a\xE9")), "a\xEF\xBF\xBD");
    EXPECT_TRUE(IsValidUtf8(WideToValidUtf8(AnsiToWide("\xFF\xC3\xA9\x80"))));
}

TEST(Text, ControlCharactersAreFound) {
    EXPECT_FALSE(HasControlCharacter("A=1 x\ty\xE9~"));
    for (const char* bad : {"A=1\r", "\nX", "a\x01", "\x1F", "\x7F"})
        EXPECT_TRUE(HasControlCharacter(bad)) << bad;
    EXPECT_TRUE(HasControlCharacter(std::string_view("a\0b", 3)));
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
