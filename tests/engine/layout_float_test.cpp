// Floats: placement, negative margins, clear, and the room they leave for lines and
// for boxes that start a formatting context.
#include <gtest/gtest.h>

#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// Checks where floats land and how lines, cleared blocks and formatting contexts give way to them.
// The tests build a tree in a LayoutFixture, run layout once, then read box positions or the lines
// of a block. Floating makes the style of a fixed-size float and applies more last, so a caller
// can override the size it was given. PlacementCases is a table whose callbacks build trees of
// different shapes; the remaining tests cover how lines and floats meet, which needs the line
// positions too.
Mod Floating(Float side, float w, float h, Mod more = nullptr) {
    return [=](ComputedStyle& s) {
        s.float_ = side;
        s.width = Px(w);
        s.height = Px(h);
        if (more)
            more(s);
    };
}

TEST(FloatLayout, LinesGoBesideFloats) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, [](ComputedStyle& s) { s.width = Px(200); });
    BoxId left = f.Block(b, Floating(Float::Left, 50, 20));
    BoxId right = f.Block(b, Floating(Float::Right, 30, 40));
    // With 8px glyphs, 120px holds three four-letter words (14 glyphs, 112px) and 170px holds four
    // (19 glyphs, 152px).
    f.Text(b, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk");
    f.Run();
    EXPECT_BOX(f, left, 0, 0, 50, 20);
    EXPECT_BOX(f, right, 170, 0, 30, 40);
    auto lines = f.Lines(b);
    ASSERT_GE(lines.size(), 3u);
    // 120px between the floats for the first line, 170 once the left one ends.
    EXPECT_NEAR(lines[0].x, 50, 0.5);
    // The second line starts at 16, still above the left float's end at 20, so it stays indented.
    // The third starts at 32, where just the right float remains.
    EXPECT_NEAR(lines[1].x, 50, 0.5);
    EXPECT_NEAR(lines[2].x, 0, 0.5);
    EXPECT_LE(lines[0].width, 120.5);
    EXPECT_LE(lines[2].width, 170.5);
    // The block does not grow for its floats; the root does.
    EXPECT_NEAR(f[b].height, lines.size() * 16, 0.5);
}

TEST(FloatLayout, PlacementCases) {
    struct Case {
        const char* fault;
        // Pushes the ids to check in the order of the case's boxes; helper boxes that are not
        // checked can be left out.
        std::function<void(LayoutFixture&, std::vector<BoxId>&)> build;
        std::vector<Rect> boxes;
    };
    const std::vector<Case> cases = {
        {"the sidebar of float:left; margin-left:-100% vanishes or leaves its column empty",
         [](LayoutFixture& f, auto& ids) {
             // The width of 0 is a placeholder: the extra style runs after it and sets 100%, so
             // this float fills the 800px row.
             BoxId doc = f.Block(f.root, Floating(Float::Left, 0, 100,
                                                  [](ComputedStyle& s) { s.width = Pct(100); }));
             BoxId body = f.Block(doc, [](ComputedStyle& s) { s.margin.left = Px(230); });
             f.Text(body, "text");
             ids.push_back(doc);
             ids.push_back(body);
             ids.push_back(f.Block(f.root, Floating(Float::Left, 230, 50, [](ComputedStyle& s) {
                                       // -100% is -800px, which makes the float's outer width 230
                                       // - 800 = -570. It therefore fits on the row that doc
                                       // already fills, and lands at 800 - 800 = 0.
                                       s.margin.left = Pct(-100);
                                   })));
         },
         {{0, 0, 800, 100}, {230, 0, 570, 16}, {0, 0, 230, 50}}},
        {"left floats do not stack side by side",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Floating(Float::Left, 100, 20)));
             ids.push_back(f.Block(f.root, Floating(Float::Left, 100, 30)));
         },
         {{0, 0, 100, 20}, {100, 0, 100, 30}}},
        {"a float too wide for the room left does not go below",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Floating(Float::Left, 500, 20)));
             // 500 + 400 is more than 800, so this float drops to the first one's bottom edge at
             // 20.
             ids.push_back(f.Block(f.root, Floating(Float::Left, 400, 30)));
         },
         {{0, 0, 500, 20}, {0, 20, 400, 30}}},
        {"clear: both does not go below the floats",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Floating(Float::Left, 100, 20)));
             ids.push_back(f.Block(f.root, Floating(Float::Right, 100, 45)));
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) {
                 // The block must pass the lower of the two float bottoms, 45 rather than 20.
                 s.clear = Clear::Both;
                 s.height = Px(10);
             }));
         },
         {{0, 0, 100, 20}, {700, 0, 100, 45}, {0, 45, 800, 10}}},
        {"clear: left also clears right floats",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Floating(Float::Left, 100, 20)));
             ids.push_back(f.Block(f.root, Floating(Float::Right, 100, 45)));
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) {
                 // Just the left float's bottom at 20 counts. The block still spans the full
                 // 800px, since an ordinary block box runs behind the right float.
                 s.clear = Clear::Left;
                 s.height = Px(10);
             }));
         },
         {{0, 0, 100, 20}, {700, 0, 100, 45}, {0, 20, 800, 10}}},
        {"a block with overflow:hidden overlaps the float beside it",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Floating(Float::Left, 100, 20)));
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) {
                 // Overflow other than visible starts a formatting context, which may not overlap
                 // the float: it begins at 100 and takes the 700px left.
                 s.overflow_x = s.overflow_y = Overflow::Hidden;
                 s.height = Px(10);
             }));
         },
         {{0, 0, 100, 20}, {100, 0, 700, 10}}},
        {"a float's width auto does not shrink to its content",
         [](LayoutFixture& f, auto& ids) {
             // Six glyphs give a 48px float, and 800 - 48 puts it at 752.
             BoxId fl = f.Block(f.root, [](ComputedStyle& s) { s.float_ = Float::Right; });
             f.Text(fl, "abc de");
             ids.push_back(fl);
         },
         {{752, 0, 48, 16}}},
        {"a shrink-to-fit float loses its percentage padding to the width computation",
         [](LayoutFixture& f, auto& ids) {
             BoxId fl = f.Block(f.root, [](ComputedStyle& s) {
                 s.float_ = Float::Left;
                 // Percentages resolve against the 800px container: 80px of padding on each side
                 // plus 24px of text makes 184, and the margin puts the box at 40.
                 s.padding.left = s.padding.right = Pct(10);
                 s.margin.left = Pct(5);
             });
             f.Text(fl, "abc");
             ids.push_back(fl);
         },
         {{40, 0, 184, 16}}},
        {"a floated or block picture without a size in its style is 0 high",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(
                 f.Image(f.root, 120, 60, [](ComputedStyle& s) { s.float_ = Float::Right; }));
             ids.push_back(f.Image(f.root, 100, 50, [](ComputedStyle& s) {
                 s.display = Display::Block;
                 // The height follows the picture's 100 by 50 ratio, so half the width gives 25.
                 s.width = Px(50);
             }));
         },
         {{680, 0, 120, 60}, {0, 0, 50, 25}}},
        {"a block formatting context does not grow to hold its floats",
         [](LayoutFixture& f, auto& ids) {
             BoxId bfc = f.Block(
                 f.root, [](ComputedStyle& s) { s.overflow_x = s.overflow_y = Overflow::Hidden; });
             ids.push_back(bfc);
             // The container has no other content, so its height of 70 can come from this float
             // alone.
             ids.push_back(f.Block(bfc, Floating(Float::Left, 10, 70)));
         },
         {{0, 0, 800, 70}, {0, 0, 10, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        std::vector<BoxId> ids;
        c.build(f, ids);
        f.Run();
        // Both vectors are indexed together below, so a callback that pushes too few or too many
        // ids must stop the test here.
        ASSERT_EQ(ids.size(), c.boxes.size());
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_BOX(f, ids[i], c.boxes[i].x, c.boxes[i].y, c.boxes[i].w, c.boxes[i].h);
    }
}

TEST(FloatLayout, LineDoesNotOverlapAFloatStartingBelowItsTop) {
    // A float 20px down; the next block pulled up by a negative margin starts a 40px
    // line at -10, so the float's top lies inside the line: the line must go beside it.
    LayoutFixture f;
    f.Block(f.root, [](ComputedStyle& s) { s.height = Px(20); });
    BoxId fl = f.Block(f.root, Floating(Float::Left, 100, 100));
    BoxId b = f.Block(f.root, [](ComputedStyle& s) {
        s.margin.top = Px(-30);
        // The line covers -10 to 30 and so crosses the float's top edge at 20.
        s.line_height = {LineHeight::kPx, 40};
    });
    f.Text(b, "text");
    f.Run();
    EXPECT_BOX(f, fl, 0, 20, 100, 100);
    auto lines = f.Lines(b);
    ASSERT_EQ(lines.size(), 1u);
    // The block's top is at 20 - 30 = -10. The line's y matches that, so it is not measured from
    // the block's own top.
    EXPECT_NEAR(lines[0].y, -10, 0.5);
    EXPECT_NEAR(lines[0].x, 100, 0.5);
}

TEST(FloatLayout, TallLineMeetsAFloatItsStrutMissed) {
    // The strut (16px) stops above the float; the image makes the line 40px and so
    // reaches it. The line goes beside the float.
    LayoutFixture f;
    f.Block(f.root, [](ComputedStyle& s) { s.height = Px(20); });
    f.Block(f.root, Floating(Float::Left, 100, 100));
    // The block starts at -10, so a 16px strut ends at 6, above the float at 20. The 40px image
    // stretches the line to at least 30.
    BoxId b = f.Block(f.root, [](ComputedStyle& s) { s.margin.top = Px(-30); });
    f.Image(b, 50, 40);
    f.Run();
    auto lines = f.Lines(b);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x, 100, 0.5);
}

TEST(FloatLayout, WordTooWideBesideAFloatGoesBelowIt) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, [](ComputedStyle& s) { s.width = Px(200); });
    // This leaves 50px, too little for the eight-glyph word at 64px. Below the float the whole
    // text needs 88px of 200, hence a single line at 40.
    f.Block(b, Floating(Float::Left, 150, 40));
    f.Text(b, "abcdefgh ij");
    f.Run();
    auto lines = f.Lines(b);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].y, 40, 0.5);
    EXPECT_NEAR(lines[0].x, 0, 0.5);
}

TEST(FloatLayout, FloatAmongWordsGoesBesideTheLine) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, [](ComputedStyle& s) { s.width = Px(200); });
    f.Text(b, "aa ");
    // The float comes after "aa " in the source yet still sits at the top of that line, so the
    // word already placed has to shift right by 40px.
    BoxId fl = f.Span(b, Floating(Float::Left, 40, 40));
    f.Text(b, "bb");
    f.Run();
    EXPECT_BOX(f, fl, 0, 0, 40, 40);
    auto lines = f.Lines(b);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].x, 40, 0.5);
}

} // namespace
} // namespace engine::test
