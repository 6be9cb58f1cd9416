// Inline flow: line breaking over text runs, inline boxes, alignment, spacing and
// white space.
#include <gtest/gtest.h>

#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// Hand-built box trees are laid out through the fixture, and the text and inline box fragments
// that come out are compared with places worked out by hand. The expected numbers rest on fixed
// metrics: 8px a character, 16px a plain line, its baseline 12px down. Styles and content have to
// be in place before Run, because lines and fragments are read from the tree it has laid out.
// Table cases each build a fresh fixture, so no state passes from one to the next, and their fault
// text tells which rule broke.
Mod Width(float w, Mod more = nullptr) {
    // Captures by value, because the returned function is called after w and more have gone out of
    // scope.
    return [=](ComputedStyle& s) {
        // The width goes in first, so a modifier passed as more can still replace it.
        s.width = Px(w);
        if (more)
            more(s);
    };
}

// The text fragments of a block as (words, x, y, width), in order.
struct Piece {
    // Stays empty where a piece stands for an inline box rather than text; the two sides then
    // compare equal on words and only the geometry counts.
    std::string words;
    float x, y, width;
};
// A line owns a run of consecutive fragments, and those of inline boxes and other non-text kinds
// are skipped. Text inside a span still appears, since it lies on the block's lines. Separate text
// nodes give separate pieces, while words of one node on one line come as a single piece, such as
// "aaa bbb".
std::vector<Piece> TextPieces(const LayoutFixture& f, BoxId block) {
    std::vector<Piece> out;
    for (const LineBox& line : f.Lines(block))
        for (uint32_t i = 0; i < line.fragment_count; ++i) {
            // first_fragment indexes the array shared by the whole tree, not one kept for each
            // block or line.
            const Fragment& fr = f.tree.fragments()[line.first_fragment + i];
            if (fr.kind == Fragment::kText)
                out.push_back({f.Words(fr), fr.x, fr.y, fr.width});
        }
    return out;
}

// The size check must be fatal, as the loop indexes both vectors by the same i. It returns from
// this helper only, so a caller's loop goes on to its next case.
void ExpectPieces(const std::vector<Piece>& got, const std::vector<Piece>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i) + " '" + got[i].words + "'");
        EXPECT_EQ(got[i].words, want[i].words);
        EXPECT_NEAR(got[i].x, want[i].x, 0.5);
        EXPECT_NEAR(got[i].y, want[i].y, 0.5);
        EXPECT_NEAR(got[i].width, want[i].width, 0.5);
    }
}

struct TextCase {
    const char* fault;
    Mod block;
    // Called with the fixture and the block before layout; it may add text, spans and breaks but
    // must leave Run to the loop.
    std::function<void(LayoutFixture&, BoxId)> content;
    std::vector<Piece> pieces;
};

TEST(InlineLayout, LinesOfText) {
    // Widths follow from 8px a character. "aaa bbb" takes 56 of 64px and " ccc" would make it 88,
    // so "ccc" wraps. For alignment, "ab cd" is 40px wide in 100, leaving 60 on the left when
    // right-aligned and 30 when centred. For justify, "aa bb cc" is 64px in 80: the 16 spare
    // pixels are shared by two gaps, and "dd" on the last line keeps its natural 16.
    const std::vector<TextCase> cases = {
        {"words are not broken onto the next line at a space",
         Width(64),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "aaa bbb ccc"); },
         {{"aaa bbb", 0, 0, 56}, {"ccc", 0, 16, 24}}},
        {"runs of white space, newlines and leading spaces do not collapse",
         Width(800),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "  aa \n\t  bb  "); },
         {{"aa bb", 0, 0, 40}}},
        {"a space between two text nodes collapses with the next one's",
         Width(800),
         [](LayoutFixture& f, BoxId b) {
             // The space that ends this node is kept and the one that starts the next is dropped,
             // so "bb" begins at 16 + 8 = 24; keeping both would put it at 32.
             f.Text(b, "aa ");
             f.Text(f.Span(b), " bb");
         },
         {{"aa", 0, 0, 16}, {"bb", 24, 0, 16}}},
        {"a line breaks inside a word that has no space (foo<b>bar</b>)",
         Width(40),
         [](LayoutFixture& f, BoxId b) {
             // "x foo" is exactly 40px and would fit, but no break is allowed between "foo" and
             // "bar", so both go down together. At 48px the joined word is wider than the block
             // and runs over its edge rather than splitting.
             f.Text(b, "x foo");
             f.Text(f.Span(b), "bar");
         },
         {{"x", 0, 0, 8}, {"foo", 0, 16, 24}, {"bar", 24, 16, 24}}},
        {"text-align right and center do not move the line",
         Width(100, [](ComputedStyle& s) { s.text_align = TextAlign::Right; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "ab cd"); },
         {{"ab cd", 60, 0, 40}}},
        {"text-align center",
         Width(100, [](ComputedStyle& s) { s.text_align = TextAlign::Center; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "ab cd"); },
         {{"ab cd", 30, 0, 40}}},
        {"justify does not fill the line, or stretches the last one",
         Width(80, [](ComputedStyle& s) { s.text_align = TextAlign::Justify; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "aa bb cc dd"); },
         {{"aa bb cc", 0, 0, 80}, {"dd", 0, 16, 16}}},
        {"white-space: pre collapses spaces or ignores newlines",
         Width(800, [](ComputedStyle& s) { s.white_space = WhiteSpace::Pre; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "a  b\nc"); },
         {{"a b", 0, 0, 32}, {"c", 0, 16, 8}}},
        {"white-space: nowrap wraps",
         Width(20, [](ComputedStyle& s) { s.white_space = WhiteSpace::Nowrap; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "aaa bbb"); },
         {{"aaa bbb", 0, 0, 56}}},
        {"white-space: pre-line keeps spaces or drops newlines",
         Width(800, [](ComputedStyle& s) { s.white_space = WhiteSpace::PreLine; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "a   b  \n  c"); },
         {{"a b", 0, 0, 24}, {"c", 0, 16, 8}}},
        {"letter-spacing is not applied after each letter",
         Width(800, [](ComputedStyle& s) { s.letter_spacing = 2; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "abc"); },
         {{"abc", 0, 0, 30}}},
        {"word-spacing is not added to spaces",
         Width(800, [](ComputedStyle& s) { s.word_spacing = 4; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "a b"); },
         {{"a b", 0, 0, 28}}},
        {"text-transform: uppercase leaves the letters alone",
         Width(800, [](ComputedStyle& s) { s.text_transform = TextTransform::Uppercase; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "abc de"); },
         {{"ABC DE", 0, 0, 48}}},
        {"capitalize",
         Width(800, [](ComputedStyle& s) { s.text_transform = TextTransform::Capitalize; }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "abc de"); },
         {{"Abc De", 0, 0, 48}}},
        {"text-indent is not on the first line only",
         Width(64, [](ComputedStyle& s) { s.text_indent = Px(16); }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "aaa bbb ccc"); },
         {{"aaa", 16, 0, 24}, {"bbb ccc", 0, 16, 56}}},
        {"line-height does not set the line's height",
         Width(800,
               [](ComputedStyle& s) {
                   // The 30px line has 14px more than the 16px text, split evenly above and below.
                   // A text fragment's y is the top of its own glyph box, hence 7 and not 0.
                   s.line_height = {LineHeight::kPx, 30};
               }),
         [](LayoutFixture& f, BoxId b) { f.Text(b, "a"); },
         {{"a", 0, 7, 8}}},
        {"<br> does not end the line, or two give no empty line",
         Width(800),
         [](LayoutFixture& f, BoxId b) {
             f.Text(b, "a");
             f.Br(b);
             // This break closes a line with nothing on it, which still takes 16px: "b" lands at
             // 32 instead of 16.
             f.Br(b);
             f.Text(b, "b");
         },
         {{"a", 0, 0, 8}, {"b", 0, 32, 8}}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        BoxId b = f.Block(f.root, c.block);
        c.content(f, b);
        f.Run();
        ExpectPieces(TextPieces(f, b), c.pieces);
    }
}

TEST(InlineLayout, InlinePaddingOnlyAtTheBoxEdges) {
    // "ab <span>cd ef</span> gh" with 10px side padding: the padding sits before "cd"
    // and after "ef", never between the words.
    LayoutFixture f;
    BoxId b = f.Block(f.root);
    f.Text(b, "ab ");
    BoxId span = f.Span(b, [](ComputedStyle& s) { s.padding.left = s.padding.right = Px(10); });
    f.Text(span, "cd ef");
    f.Text(b, " gh");
    f.Run();
    // "ab" and its space end at 24, 10px of padding puts "cd" at 34, the words end at 74 and the
    // padding at 84, and one more space brings "gh" to 92.
    ExpectPieces(TextPieces(f, b), {{"ab", 0, 0, 16}, {"cd ef", 34, 0, 40}, {"gh", 92, 0, 16}});
    auto parts = f.FragmentsOf(span);
    ASSERT_EQ(parts.size(), 1u);
    // The box's fragment includes its padding: from 24 to 84, which is 10 + 40 + 10.
    EXPECT_NEAR(parts[0].x, 24, 0.5);
    EXPECT_NEAR(parts[0].width, 60, 0.5);
}

TEST(InlineLayout, InlineBoxEdgesAroundCollapsedSpaces) {
    // Where an inline box's fragment starts and ends (x, width) with the spaces around it
    // collapsed: a space before the box lies outside it, one inside at its end stays in
    // it, and one that hangs at a line's end belongs to neither.
    struct Case {
        const char* fault;
        // An empty before or after means that no text node is made on that side, so the span is
        // then the first or last child.
        const char *before, *inside, *after;
        Mod span;
        float width; // of the block
        // One entry for each line the box is on. "this " counts five characters, 40px, when text
        // follows on the same line. In the 40px block "aaa bbb" would need 56, so the line ends
        // after "aaa" and the box is 24px without its hanging space. In the padding case the inner
        // space counts before the padding: 16 + 8 + 4 = 28.
        std::vector<Piece> spans;
    } cases[] = {
        {"the box starts at the space before its text",
         "see ",
         "this",
         "",
         nullptr,
         800,
         {{"", 32, 0, 32}}},
        {"the box does not end after its own trailing space",
         "",
         "this ",
         "next",
         nullptr,
         800,
         {{"", 0, 0, 40}}},
        {"the second of two collapsed spaces is not the one dropped",
         "",
         "this ",
         " next",
         nullptr,
         800,
         {{"", 0, 0, 40}}},
        {"the space between two text nodes goes into the box after it",
         "a ",
         " b",
         "",
         nullptr,
         800,
         {{"", 16, 0, 8}}},
        {"a trailing space that hangs at the line's end widens the box",
         "",
         "aaa ",
         "bbb",
         nullptr,
         40,
         {{"", 0, 0, 24}}},
        {"a line breaks inside the box rather than before it",
         "aaa ",
         "bbb",
         "",
         nullptr,
         40,
         {{"", 0, 16, 24}}},
        {"padding at the end sits after the space inside the box",
         "",
         "ab ",
         "cd",
         [](ComputedStyle& s) { s.padding.right = Px(4); },
         800,
         {{"", 0, 0, 28}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        BoxId b = f.Block(f.root, Width(c.width));
        // Tests the first character, so an empty string adds nothing rather than an empty text
        // node.
        if (*c.before)
            f.Text(b, c.before);
        BoxId span = f.Span(b, c.span);
        f.Text(span, c.inside);
        if (*c.after)
            f.Text(b, c.after);
        f.Run();
        std::vector<Piece> got;
        // These are the span's own fragments, not its text, so padding and inner spaces show up in
        // the width.
        for (const Fragment& p : f.FragmentsOf(span))
            got.push_back({"", p.x, p.y, p.width});
        ExpectPieces(got, c.spans);
    }
}

TEST(InlineLayout, JustifiedBoxEdgesFollowTheirStretchedSpaces) {
    // "aa <span>bb </span>cc dd" justified over 72px: the first line's two gaps stretch
    // by 4px each; the box runs from "bb" to the end of its stretched space.
    LayoutFixture f;
    BoxId b =
        f.Block(f.root, Width(72, [](ComputedStyle& s) { s.text_align = TextAlign::Justify; }));
    f.Text(b, "aa ");
    BoxId span = f.Span(b);
    f.Text(span, "bb ");
    f.Text(b, "cc");
    // The space before "dd" falls at the line break. It is not a third gap to stretch: "aa bb cc"
    // is 64px, the 8 spare pixels go to two gaps, and "cc" ends exactly at 72.
    f.Text(b, " dd");
    f.Run();
    ExpectPieces(TextPieces(f, b),
                 {{"aa", 0, 0, 16}, {"bb", 28, 0, 16}, {"cc", 56, 0, 16}, {"dd", 0, 16, 16}});
    auto parts = f.FragmentsOf(span);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NEAR(parts[0].x, 28, 0.5);
    // 16px of text and a 12px space, 8 of its own and 4 from justifying.
    EXPECT_NEAR(parts[0].width, 28, 0.5);
}

TEST(InlineLayout, InlineBoxSplitOverLinesHasEdgesOnlyAtItsEnds) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, Width(60));
    // Unequal padding and border make the arithmetic tell: a start or end edge takes 12px, and one
    // repeated at the break would widen both pieces from 44 to 56.
    BoxId span = f.Span(b, [](ComputedStyle& s) {
        s.padding.left = s.padding.right = Px(10);
        s.border_left = s.border_right = Solid(2);
    });
    f.Text(span, "aaaa bbbb");
    f.Run();
    // After the 12px start edge "aaaa" ends at 44, and " bbbb" would reach 84 in a 60px block. The
    // second line starts flush at 0 because the start edge is not repeated there.
    ExpectPieces(TextPieces(f, b), {{"aaaa", 12, 0, 32}, {"bbbb", 0, 16, 32}});
    auto parts = f.FragmentsOf(span);
    ASSERT_EQ(parts.size(), 2u);
    // Each piece carries just the flag of the edge it really has; one flag too many would mean an
    // edge at the break.
    EXPECT_EQ(parts[0].edges, Fragment::kStart);
    EXPECT_NEAR(parts[0].x, 0, 0.5);
    EXPECT_NEAR(parts[0].width, 44, 0.5);
    EXPECT_EQ(parts[1].edges, Fragment::kEnd);
    EXPECT_NEAR(parts[1].x, 0, 0.5);
    EXPECT_NEAR(parts[1].width, 44, 0.5);
}

TEST(InlineLayout, TextAndInlineBoxesCoverTheirPiecesWhereverTheirBlockGoes) {
    // Text inside a right float and inside a table cell: both blocks are laid out first
    // and moved into place afterwards; the records of their text and inline boxes move
    // with them (a stale place once widened the page and doubled its height).
    LayoutFixture f;
    BoxId outer = f.Block(f.root, Width(300));
    BoxId side = f.Block(outer, [](ComputedStyle& s) {
        s.float_ = Float::Right;
        s.width = Px(100);
    });
    BoxId span = f.Span(side);
    // 14 characters need 112px in the 100px float, so the text takes two lines and its record has
    // to span both.
    BoxId inSpan = f.Text(span, "aaaa bbbb cccc");
    // Puts the table well below the top, so that cell text left at its place before the move would
    // have a visibly wrong y.
    f.Block(f.root, [](ComputedStyle& s) { s.height = Px(50); });
    BoxId table = f.Table(f.root);
    BoxId cell = f.Cell(f.Row(f.Group(table)));
    BoxId inCell = f.Text(cell, "dd");
    BoxId empty = f.Span(cell);
    f.Run();
    // For each box the rectangle around all its fragments must equal the box's own record. The
    // empty span is not in this list, as the check below asks for a width above zero; it is only
    // held to lie within its cell.
    for (BoxId id : {span, inSpan, inCell}) {
        // The limits start inverted, so a box without fragments leaves x0 above x1 and fails the
        // assertion instead of passing with a made-up rectangle.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Fragment& p : f.FragmentsOf(id)) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x + p.width);
            y1 = std::max(y1, p.y + p.height);
        }
        ASSERT_LT(x0, x1) << "box " << id;
        EXPECT_BOX(f, id, x0, y0, x1 - x0, y1 - y0);
    }
    // The float's 100px end at the right edge of the 300px block, which puts its left at 200.
    EXPECT_NEAR(f[inSpan].x, 200, 0.5);
    EXPECT_NEAR(f[inSpan].height, 2 * 16, 0.5); // "aaaa bbbb" and "cccc"
    EXPECT_NEAR(f[inCell].y, f[cell].content_y(), 0.5);
    // An empty inline box sits inside its cell.
    EXPECT_GE(f[empty].x, f[cell].x);
    EXPECT_LE(f[empty].y + f[empty].height, f[cell].y + f[cell].height);
}

TEST(InlineLayout, EmptyInlineBoxKeepsItsBorders) {
    LayoutFixture f;
    BoxId b = f.Block(f.root);
    f.Text(b, "a");
    BoxId span = f.Span(b, [](ComputedStyle& s) {
        s.border_left = s.border_right = s.border_top = s.border_bottom = Solid(1);
        s.padding.left = s.padding.right = Px(4);
    });
    f.Text(b, "b");
    f.Run();
    auto parts = f.FragmentsOf(span);
    ASSERT_EQ(parts.size(), 1u);
    // With no content to split, one fragment carries both edges. Its 10px are two 1px borders and
    // two 4px paddings, and they push "b" from 8 to 18.
    EXPECT_EQ(parts[0].edges, Fragment::kStart | Fragment::kEnd);
    EXPECT_NEAR(parts[0].x, 8, 0.5);
    EXPECT_NEAR(parts[0].width, 10, 0.5);
    ExpectPieces(TextPieces(f, b), {{"a", 0, 0, 8}, {"b", 18, 0, 8}});
}

TEST(InlineLayout, VerticalAlign) {
    struct Case {
        const char* fault;
        VerticalAlign align;
        // The line grows by the distance the span is shifted, since the shifted text sticks out by
        // that much: 16 + 5.28 for super, 16 + 3.2 for sub.
        float line_height; // of the line holding "a" and the aligned span
        // Negative is up, as y grows downwards.
        float shift;       // the span's baseline against the line's
    } cases[] = {
        {"sup is not raised", VerticalAlign::Super, 16 + 0.33f * 16, -0.33f * 16},
        {"sub is not lowered", VerticalAlign::Sub, 16 + 0.2f * 16, 0.2f * 16},
        {"baseline text moves", VerticalAlign::Baseline, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        BoxId b = f.Block(f.root);
        f.Text(b, "a");
        BoxId span = f.Span(b, [&](ComputedStyle& s) { s.vertical_align = c.align; });
        BoxId t = f.Text(span, "b");
        f.Run();
        auto lines = f.Lines(b);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(lines[0].height, c.line_height, 0.5);
        auto text = f.FragmentsOf(t);
        ASSERT_EQ(text.size(), 1u);
        // Measured against the line's baseline, because raising the span also moves that baseline
        // down within the line; the text's y alone would not show the shift.
        EXPECT_NEAR(text[0].baseline - lines[0].baseline, c.shift, 0.5);
    }
}

TEST(InlineLayout, AtomicInlinesSitOnTheBaseline) {
    LayoutFixture f;
    BoxId b = f.Block(f.root);
    f.Text(b, "a ");
    BoxId img = f.Image(b, 100, 50);
    f.Text(b, " ");
    // Its left edge is at 16 + 100 + 8 = 124, after the image and the second space. The text's
    // baseline is 2 + 12 = 14px below the box's top, so the top goes to 36 to meet the line's
    // baseline at 50.
    BoxId ib = f.InlineBlock(b, [](ComputedStyle& s) { s.padding = All(Px(2)); });
    f.Text(ib, "xy");
    f.Run();
    // The image's bottom is on the baseline; the inline-block's text baseline too.
    auto lines = f.Lines(b);
    ASSERT_EQ(lines.size(), 1u);
    // The 50px image reaches higher above the baseline than the text's 12px, so it decides where
    // the baseline lies.
    EXPECT_NEAR(lines[0].baseline, 50, 0.5);
    EXPECT_BOX(f, img, 16, 0, 100, 50);
    // Shrink-to-fit: "xy" and 2px of padding each side.
    EXPECT_BOX(f, ib, 124, 50 - 12 - 2, 20, 20);
    // Below the baseline the inline-block reaches furthest: 4px of its text and 2px of padding.
    EXPECT_NEAR(lines[0].height, 50 + 4 + 2, 0.5);
}

TEST(InlineLayout, LongWordOverflowsInsteadOfLoopingOrVanishing) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, Width(16));
    f.Text(b, "abcdefgh ij");
    f.Run();
    // The 64px word keeps the first line to itself although it is four times the block's width,
    // and "ij" still wraps after it, at exactly 16px.
    ExpectPieces(TextPieces(f, b), {{"abcdefgh", 0, 0, 64}, {"ij", 0, 16, 16}});
}

} // namespace
} // namespace engine::test
