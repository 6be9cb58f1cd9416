// Breaking inside words: overflow-wrap, word-break and soft hyphens. Fixed metrics:
// every glyph (a hyphen included) is 8px wide at 16px, lines are 16px high.
#include <gtest/gtest.h>

#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// Lays out short texts in narrow blocks and checks where words are cut, which spaces take room and
// how wide the results are. A test builds a LayoutFixture, adds styled boxes and text, calls Run
// and then reads the tree that Run has filled. Piece flattens a text fragment to its words and
// place, and TextPieces gathers these in line order so that expectations can be plain tables. The
// min-content test reads a float's width instead.
struct Piece {
    std::string words;
    float x, y, width;
};

// The text fragments of a block, in line order.
std::vector<Piece> TextPieces(const LayoutFixture& f, BoxId block) {
    std::vector<Piece> out;
    for (const LineBox& line : f.Lines(block))
        for (uint32_t i = 0; i < line.fragment_count; ++i) {
            const Fragment& fr = f.tree.fragments()[line.first_fragment + i];
            // Fragments of other kinds are skipped so that the piece count equals the runs of
            // text, which the span test relies on when it expects two.
            if (fr.kind == Fragment::kText)
                out.push_back({f.Words(fr), fr.x, fr.y, fr.width});
        }
    return out;
}

// Sets the width first and then runs more, which could therefore override it. Both are captured by
// value because the returned function outlives this call. An empty std::function would throw when
// called, so cases with nothing to add pass a lambda with an empty body.
Mod Style(float width, std::function<void(ComputedStyle&)> more) {
    return [=](ComputedStyle& s) {
        s.width = Px(width);
        more(s);
    };
}

TEST(WordWrap, BreaksInsideWordsOnlyWhereTheStyleAllows) {
    struct Case {
        // Names what has gone wrong if the case fails, so it reads as the opposite of what pieces
        // expects.
        const char* fault;
        Mod block;
        const char* text;
        std::vector<Piece> pieces;
    };
    auto wrap = [](OverflowWrap w) { return [=](ComputedStyle& s) { s.overflow_wrap = w; }; };
    auto word_break = [](WordBreak w) { return [=](ComputedStyle& s) { s.word_break = w; }; };
    // Widths follow from 8px a glyph. A 40px line holds five, so twelve letters split 5, 5, 2. In
    // "ab cdefghij" the space is used first, and the eight letters left over split 5 and 3. An
    // unused soft hyphen takes no room: "hyphenation" is 11 glyphs, 88px. In 64px, "hyphen-" takes
    // 56px with its visible hyphen, and "ation" moves down.
    const std::vector<Case> cases = {
        {"overflow-wrap: normal cuts a long word",
         Style(40, wrap(OverflowWrap::Normal)),
         "abcdefghij",
         {{"abcdefghij", 0, 0, 80}}},
        {"overflow-wrap: break-word lets a long word overflow",
         Style(40, wrap(OverflowWrap::BreakWord)),
         "abcdefghijkl",
         {{"abcde", 0, 0, 40}, {"fghij", 0, 16, 40}, {"kl", 0, 32, 16}}},
        {"overflow-wrap: break-word cuts a word where a space would do",
         Style(40, wrap(OverflowWrap::BreakWord)),
         "ab cdefghij",
         {{"ab", 0, 0, 16}, {"cdefg", 0, 16, 40}, {"hij", 0, 32, 24}}},
        {"overflow-wrap: anywhere does not break like break-word",
         Style(40, wrap(OverflowWrap::Anywhere)),
         "abcdefg",
         {{"abcde", 0, 0, 40}, {"fg", 0, 16, 16}}},
        {"word-break: break-word is not overflow-wrap: anywhere",
         Style(40, word_break(WordBreak::BreakWord)),
         "abcdefg",
         {{"abcde", 0, 0, 40}, {"fg", 0, 16, 16}}},
        {"white-space: nowrap lets overflow-wrap cut",
         Style(40,
               [](ComputedStyle& s) {
                   // Seven letters need 56px in a 40px block, yet one piece is expected: nowrap
                   // rules out the cuts that break-word would allow.
                   s.overflow_wrap = OverflowWrap::BreakWord;
                   s.white_space = WhiteSpace::Nowrap;
               }),
         "abcdefg",
         {{"abcdefg", 0, 0, 56}}},
        {"word-break: break-all does not fill the line up to the last letter",
         Style(40, word_break(WordBreak::BreakAll)),
         "ab cdefgh",
         {{"ab cd", 0, 0, 40}, {"efgh", 0, 16, 32}}},
        {"word-break: normal does not break between ideographs",
         Style(16, [](ComputedStyle&) {}),
         "日本語 中文",
         {{"日本", 0, 0, 16}, {"語", 0, 16, 8}, {"中文", 0, 32, 16}}},
        {"word-break: keep-all breaks an ideographic word",
         Style(16, word_break(WordBreak::KeepAll)),
         "日本語 中文",
         {{"日本語", 0, 0, 24}, {"中文", 0, 16, 16}}},
        {"keep-all drops the break after ideographic punctuation",
         Style(24, word_break(WordBreak::KeepAll)),
         "日本、中文",
         {{"日本、", 0, 0, 24}, {"中文", 0, 16, 16}}},
        {"a soft hyphen shows where the line does not break",
         Style(800, [](ComputedStyle&) {}),
         "hy\u00ADphen\u00ADation",
         {{"hyphenation", 0, 0, 88}}},
        {"a line does not break at the last soft hyphen that fits, with a hyphen",
         Style(64, [](ComputedStyle&) {}),
         "hy\u00ADphen\u00ADation",
         {{"hyphen-", 0, 0, 56}, {"ation", 0, 16, 40}}},
        {"hyphens: none breaks at soft hyphens",
         Style(64, [](ComputedStyle& s) { s.hyphens = Hyphens::None; }),
         "hy\u00ADphen\u00ADation",
         {{"hyphenation", 0, 0, 88}}},
        {"overflow-wrap cuts a word where a soft hyphen breaks it",
         Style(64, wrap(OverflowWrap::BreakWord)),
         "ab\u00ADcdefghijkl",
         {{"ab-", 0, 0, 24}, {"cdefghij", 0, 16, 64}, {"kl", 0, 32, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        BoxId b = f.Block(f.root, c.block);
        f.Text(b, c.text);
        f.Run();
        const std::vector<Piece> got = TextPieces(f, b);
        // A wrong count is reported without ending the test, and the case is then skipped: the
        // loop below indexes both vectors by the same i, and later cases still get their turn.
        EXPECT_EQ(got.size(), c.pieces.size());
        if (got.size() != c.pieces.size())
            continue;
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("piece " + std::to_string(i) + " '" + got[i].words + "'");
            EXPECT_EQ(got[i].words, c.pieces[i].words);
            EXPECT_NEAR(got[i].x, c.pieces[i].x, 0.5);
            EXPECT_NEAR(got[i].y, c.pieces[i].y, 0.5);
            EXPECT_NEAR(got[i].width, c.pieces[i].width, 0.5);
        }
    }
}

// Available width is 20px and the whole text is 88px, so the float takes the larger of 20 and its
// min-content width. Where that is the longest word, "abcdefgh", the result is 8 * 8 = 64 and the
// float overflows the column. Where it is one 8px letter, the result is 20.
TEST(WordWrap, OnlyAnywhereNarrowsTheMinContentWidth) {
    // A float shrinks to fit its text in a 20px column: to its longest word, or to one
    // letter where any letter may end a line.
    struct Case {
        OverflowWrap wrap;
        WordBreak word_break;
        float width;
    };
    const Case cases[] = {{OverflowWrap::Normal, WordBreak::Normal, 64},
                          {OverflowWrap::BreakWord, WordBreak::Normal, 64},
                          {OverflowWrap::Anywhere, WordBreak::Normal, 20},
                          {OverflowWrap::Normal, WordBreak::BreakWord, 20},
                          {OverflowWrap::Normal, WordBreak::BreakAll, 20}};
    for (const Case& c : cases) {
        // Packs both enum values into one number for the failure message: wrap in the tens,
        // word_break in the units.
        SCOPED_TRACE(int(c.wrap) * 10 + int(c.word_break));
        LayoutFixture f;
        BoxId col = f.Block(f.root, [](ComputedStyle& s) { s.width = Px(20); });
        BoxId fl = f.Block(col, [&](ComputedStyle& s) {
            s.float_ = Float::Left;
            s.overflow_wrap = c.wrap;
            s.word_break = c.word_break;
        });
        f.Text(fl, "abcdefgh ij");
        f.Run();
        EXPECT_NEAR(f[fl].width, c.width, 0.5);
    }
}

TEST(WordWrap, CutWordInsideAnInlineBoxKeepsTheBoxOnBothLines) {
    // "<b>abcdefgh</b>" with 2px borders in a 40px column: the box's left edge on the
    // first piece, its right edge after the second.
    LayoutFixture f;
    BoxId b = f.Block(
        f.root, Style(40, [](ComputedStyle& s) { s.overflow_wrap = OverflowWrap::BreakWord; }));
    BoxId span = f.Span(b, [](ComputedStyle& s) {
        s.border_left = Solid(2);
        s.border_right = Solid(2);
    });
    f.Text(span, "abcdefgh");
    f.Run();
    // The 2px left border leaves 38px on the first line, room for four glyphs (32px); a fifth
    // would need 42px in all. The other four and the right border take 34px on the second.
    const std::vector<Piece> got = TextPieces(f, b);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].words, "abcd");
    EXPECT_NEAR(got[0].x, 2, 0.5);
    EXPECT_EQ(got[1].words, "efgh");
    EXPECT_NEAR(got[1].x, 0, 0.5);
    const std::vector<Fragment> boxes = f.FragmentsOf(span);
    ASSERT_EQ(boxes.size(), 2u);
    // The mask drops all edge bits but start and end, so the comparison proves that one is set and
    // the other is not.
    EXPECT_EQ(boxes[0].edges & (Fragment::kStart | Fragment::kEnd), Fragment::kStart);
    EXPECT_EQ(boxes[1].edges & (Fragment::kStart | Fragment::kEnd), Fragment::kEnd);
    EXPECT_NEAR(boxes[1].x + boxes[1].width, 32 + 2, 0.5);
}

TEST(WordWrap, PreservedSpacesHangOrWrap) {
    struct Case {
        const char* fault;
        WhiteSpace white_space;
        TextAlign align;
        float width;
        const char* text;
        std::vector<Piece> pieces;
    };
    // Widths show the trailing spaces that the words leave out: "aaa" at 32px is three letters and
    // a space. With pre-wrap and right alignment it starts at 24, so the letters end at 48 and the
    // space hangs past the edge. With break-spaces the space takes room, so it starts at 16. The
    // run of six spaces stays on the first line under pre-wrap (64px), but break-spaces splits it
    // three and three, filling 40px twice.
    const std::vector<Case> cases = {
        {"pre-wrap aligns a wrapped line by the spaces at its end",
         WhiteSpace::PreWrap,
         TextAlign::Right,
         48,
         "aaa bbb",
         {{"aaa", 24, 0, 32}, {"bbb", 24, 16, 24}}},
        {"pre-wrap spaces past the line's end push the next word further",
         WhiteSpace::PreWrap,
         TextAlign::Left,
         40,
         "aa      bb",
         {{"aa", 0, 0, 64}, {"bb", 0, 16, 16}}},
        {"break-spaces lets its spaces hang",
         WhiteSpace::BreakSpaces,
         TextAlign::Right,
         48,
         "aaa bbb",
         {{"aaa", 16, 0, 32}, {"bbb", 24, 16, 24}}},
        {"break-spaces does not wrap a run of spaces",
         WhiteSpace::BreakSpaces,
         TextAlign::Left,
         40,
         "aa      bb",
         {{"aa  ", 0, 0, 40}, {"   bb", 0, 16, 40}}},
        {"pre-wrap spaces before a newline hang",
         WhiteSpace::PreWrap,
         TextAlign::Right,
         48,
         "aa  \nb",
         {{"aa", 16, 0, 32}, {"b", 40, 16, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        BoxId b = f.Block(f.root, Style(c.width, [&](ComputedStyle& s) {
                              s.white_space = c.white_space;
                              s.text_align = c.align;
                          }));
        f.Text(b, c.text);
        f.Run();
        const std::vector<Piece> got = TextPieces(f, b);
        EXPECT_EQ(got.size(), c.pieces.size());
        if (got.size() != c.pieces.size())
            continue;
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("piece " + std::to_string(i) + " '" + got[i].words + "'");
            EXPECT_EQ(got[i].words, c.pieces[i].words);
            EXPECT_NEAR(got[i].x, c.pieces[i].x, 0.5);
            EXPECT_NEAR(got[i].y, c.pieces[i].y, 0.5);
            EXPECT_NEAR(got[i].width, c.pieces[i].width, 0.5);
        }
    }
}

} // namespace
} // namespace engine::test
