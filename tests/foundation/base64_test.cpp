/*
 * Checks a Base64 coder in both directions. Two helpers run each table case through a fresh coder
 * and hand back a copy of the result, so the cases cannot affect one another. The later tests work
 * on a coder directly to look at its buffer capacities, at what a second call leaves of the first,
 * and at its 16-bit text entry points.
 */
#include "nav/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Encoded(const std::string& plain) {
    CBase64 coder;
    coder.Encode(reinterpret_cast<const uint8_t*>(plain.data()), uint32_t(plain.size()));
    return coder.GetText();
}
std::string Decoded(const std::string& text) {
    CBase64 coder;
    coder.Decode(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    // The length is passed along, so a decoded zero byte would not end the string early.
    return std::string(reinterpret_cast<const char*>(coder.GetPlain()), coder.PlainLength());
}
} // namespace

TEST(Base64, EncodesWithPadding) {
    EXPECT_EQ(Encoded("abc"), "YWJj");
    EXPECT_EQ(Encoded("ab"), "YWI=");
    EXPECT_EQ(Encoded("a"), "YQ==");
    EXPECT_EQ(Encoded(""), "");
    EXPECT_EQ(Encoded(":"), "Og==");
    EXPECT_EQ(Encoded("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(Base64, DecodesSkippingWhiteSpace) {
    struct Case {
        const char* text;
        std::string plain;
    } cases[] = {
        {"YWJj", "abc"},
        {"YW Jj", "abc"},
        {"YW\r\nJj", "abc"},
        {"YQ==", "a"},
        {"YWI", "ab"},
        {"YWI=", "ab"},
        {"QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Aladdin:open sesame"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decoded(c.text), c.plain) << c.text;
    // Bytes with the top bit set decode like their 7-bit counterparts.
    EXPECT_EQ(Decoded("\xD9\xD7\xCA\xEA"), "abc");
}

TEST(Base64, BuffersGrowInSteps) {
    CBase64 coder;
    std::string plain(4096, 'x');
    coder.Encode(reinterpret_cast<const uint8_t*>(plain.data()), 4096);
    // 4096 bytes make 5464 characters of text (1366 groups of 4). An input of exactly 4096 already
    // takes the next step of the plain buffer, 8192, while 4095 stays at 4096.
    EXPECT_EQ(coder.TextCapacity(), 12288u);
    EXPECT_EQ(coder.PlainCapacity(), 8192u);
    CBase64 other;
    other.Encode(reinterpret_cast<const uint8_t*>(plain.data()), 4095);
    EXPECT_EQ(other.TextCapacity(), 8192u);
    EXPECT_EQ(other.PlainCapacity(), 4096u);
}

TEST(Base64, ReusedCoderKeepsNoTrace) {
    CBase64 coder;
    std::string longer = "a long first input";
    coder.Encode(reinterpret_cast<const uint8_t*>(longer.data()), uint32_t(longer.size()));
    coder.Encode(reinterpret_cast<const uint8_t*>("a"), 1);
    EXPECT_STREQ(coder.GetText(), "YQ==");
    coder.Decode(reinterpret_cast<const uint8_t*>("YWJj"), 4);
    coder.Decode(reinterpret_cast<const uint8_t*>("YQ=="), 4);
    EXPECT_EQ(coder.PlainLength(), 1u);
    // Three bytes were there before; without a new zero after the single 'a', the old 'b' would
    // still follow it.
    EXPECT_EQ(coder.GetPlain()[1], 0);
}

TEST(Base64, EncodesTextAsUtf8) {
    CBase64 coder;
    coder.EncodeText(u"\u00E9");
    EXPECT_STREQ(coder.GetText(), "w6k=");
    coder.DecodeText(u"w6k=");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(coder.GetPlain())), "\xC3\xA9");
}
