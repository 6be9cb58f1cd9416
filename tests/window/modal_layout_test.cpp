// Where dialogs and message boxes come up, and a message's text broken into lines that fit.
#include <gtest/gtest.h>

#include "platform/modal_layout.h"

namespace {
// Checks two layout functions through tables of cases whose results are turned into short strings,
// so that a failure shows the whole result at once. CentredOver gets a size, an optional owner and
// a list of screens, and its rectangle is printed by Str as "left,top WxH". WrapText gets its text
// measure as a function, here a fixed ten pixels per character, so the expected breaks do not
// depend on a font.
std::string Str(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) +
           "x" + std::to_string(r.Height());
}

TEST(ModalLayoutTest, CentresOverTheMainWindowOnItsScreen) {
    const Rect big{0, 0, 1280, 1024}, small{0, 0, 1024, 768};
    const Rect right{1280, 0, 2304, 768};   // a second screen right of `big`
    const Rect panelled{0, 32, 1280, 1024}; // a panel along the top edge
    struct Case {
        const char* what;
        int width, height;
        // Empty when the main window is hidden; the first screen in the list then takes its place.
        std::optional<Rect> owner;
        std::vector<Rect> screens;
        const char* expected;
    };
    // The box is centred first and then moved onto the screen. For the right edge case the owner's
    // centre is x 1200, less half of 400 gives 1000, and 1000 + 400 passes 1280, so left becomes
    // 880. Where the box is larger than the screen, the left and top edges win: 1493 wide on 1024
    // starts at 0.
    const Case cases[] = {
        {"centred over the main window",
         300,
         200,
         Rect{100, 100, 900, 700},
         {big},
         "350,300 300x200"},
        {"main window hidden: centred on the primary screen",
         300,
         200,
         {},
         {big},
         "490,412 300x200"},
        {"primary screen is the first", 300, 200, {}, {right, big}, "1642,284 300x200"},
        {"main window near the right edge: kept on the screen",
         400,
         300,
         Rect{1100, 100, 1300, 300},
         {big},
         "880,50 400x300"},
        {"main window above the screen: below the panel",
         400,
         300,
         Rect{200, -400, 1000, 100},
         {panelled},
         "400,32 400x300"},
        {"on the second screen",
         300,
         200,
         Rect{1400, 100, 2200, 700},
         {big, right},
         "1650,300 300x200"},
        {"main window across two screens: the screen of its centre",
         300,
         200,
         Rect{1000, 0, 1700, 700},
         {big, right},
         "1280,250 300x200"},
        {"main window on no screen: the one it overlaps most",
         300,
         200,
         Rect{-500, 900, 300, 1300},
         {big, right},
         "0,824 300x200"},
        {"wider than the screen: its left edge on the screen",
         1493,
         120,
         Rect{0, 0, 1024, 768},
         {small},
         "0,324 1493x120"},
        {"taller than the screen: its title bar on the screen",
         300,
         900,
         Rect{0, 0, 1024, 768},
         {small},
         "362,0 300x900"},
        {"no screens: centred over the main window",
         100,
         50,
         Rect{0, 0, 400, 300},
         {},
         "150,125 100x50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(CentredOver(c.width, c.height, c.owner, c.screens)), c.expected) << c.what;
}

// Ten pixels for every character, whatever its length in UTF-8.
int TenPerCharacter(std::string_view s) {
    int n = 0;
    // The bytes after the first in a UTF-8 character have the form 10xxxxxx and are skipped. The
    // euro sign, three bytes, counts once and measures 10.
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n * 10;
}

// The brackets make empty lines and blanks at the ends visible: "one" followed by an empty line
// gives "[one][]".
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += "[" + line + "]";
    return out;
}

TEST(ModalLayoutTest, WrapsAMessageToTheWidthItMayTake) {
    struct Case {
        const char* what;
        const char* text;
        // In the measure's pixels, ten to a character: 60 has room for six.
        int maxWidth;
        size_t maxLines;
        const char* expected;
    };
    // In the cases cut short, the dots count towards the width. At 50 pixels the last line holds
    // five characters, so "fghij" keeps two and becomes "fg...".
    const Case cases[] = {
        {"fits on one line", "Load cancelled!", 200, 10, "[Load cancelled!]"},
        {"exactly the width", "abcde fghij", 110, 10, "[abcde fghij]"},
        {"broken at blanks, the blanks dropped", "the quick  brown fox jumps", 100, 10,
         "[the quick][brown fox][jumps]"},
        {"a word wider than a line is cut between characters", "see abcdefghijklmnop now", 60, 10,
         "[see][abcdef][ghijkl][mnop][now]"},
        {"a long word after text starts its own line", "host: aaaaaaaaaa", 80, 10,
         "[host:][aaaaaaaa][aa]"},
        {"line feeds kept, empty lines too", "one\n\ntwo three\r\nfour", 60, 10,
         "[one][][two][three][four]"},
        {"never inside a character", "\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac\xe2\x82\xac", 20, 10,
         "[\xc3\xa9\xc3\xa9][\xc3\xa9\xe2\x82\xac][\xe2\x82\xac]"},
        {"leading blanks stay, trailing ones go", "  indented   ", 200, 10, "[  indented]"},
        {"too many lines: the last kept one shows the cut", "aa bb cc dd ee ff", 50, 2,
         "[aa bb][cc...]"},
        {"the mark takes the room of the last characters", "abcde fghij klmno", 50, 2,
         "[abcde][fg...]"},
        {"empty text is one empty line", "", 100, 10, "[]"},
        {"a line narrower than one character still takes one", "abc", 5, 10, "[a][b][c]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(WrapText(c.text, c.maxWidth, c.maxLines, TenPerCharacter)), c.expected)
            << c.what;
}

TEST(ModalLayoutTest, AMessageOfManyLinesStopsMeasuringOnceItIsCut) {
    // A hostile text: a megabyte of words, shown in a few lines; the wrap measures little
    // more than what it keeps.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "word12345 ";
    size_t measured = 0;
    // Adds up the bytes of every call, so text measured twice counts twice. A line of 200 pixels
    // holds twenty characters: two words and a blank take 19, and the cut line fills all 20 with
    // its dots.
    auto lines = WrapText(text, 200, 5, [&](std::string_view s) {
        measured += s.size();
        return TenPerCharacter(s);
    });
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "word12345 word12345");
    EXPECT_EQ(lines[4], "word12345 word123...");
    // The five lines keep about a hundred of the million bytes, so the bound leaves room for
    // repeated measuring but not for a walk through the whole text.
    EXPECT_LT(measured, 5000u);
}
} // namespace
