// List markers and their numbers, inline-blocks, and positioned boxes.
#include <gtest/gtest.h>

#include "platform/engine/list_markers.h"
#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// List markers are checked first as plain strings for a style and a number, then as boxes placed
// beside or inside an item's first line. After them come an inline-block that wraps whole and a
// table of relative, absolute and fixed boxes. Apart from the string cases, the tests build a tree
// through the fixture, run layout, and only then read box records and lines. Expected places rest
// on 8px a character and 16px lines in a root 800px wide.
TEST(ListMarkers, CounterTexts) {
    struct Case {
        ListStyleType type;
        // Letters count without a zero digit: 27 is 26 + 1, "aa", and 52 is 26 + 26, "AZ". The
        // three bullet styles ignore the number.
        int value;
        // The whole text as laid out, with its full stop and trailing space; that space is what
        // separates an outside marker from the words. None gives an empty string.
        const char* marker;
    } cases[] = {
        {ListStyleType::Decimal, 1, "1. "}, // every decimal marker was "0."
        {ListStyleType::Decimal, 12, "12. "},
        {ListStyleType::Decimal, -3, "-3. "},
        {ListStyleType::DecimalLeadingZero, 7, "07. "},
        {ListStyleType::LowerAlpha, 1, "a. "},
        {ListStyleType::LowerAlpha, 27, "aa. "}, // z is followed by aa, not ba
        {ListStyleType::UpperAlpha, 52, "AZ. "},
        {ListStyleType::LowerAlpha, 0, "0. "}, // no letter for zero: decimal
        {ListStyleType::LowerRoman, 1994, "mcmxciv. "},
        {ListStyleType::UpperRoman, 4, "IV. "},
        {ListStyleType::UpperRoman, 4000, "4000. "}, // beyond roman: decimal
        {ListStyleType::LowerGreek, 2, "β. "},
        {ListStyleType::Disc, 5, "\u2022 "},
        {ListStyleType::Circle, 5, "\u25e6 "},
        {ListStyleType::Square, 5, "\u25aa "},
        {ListStyleType::None, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkerText(c.type, c.value), c.marker) << int(c.type) << " " << c.value;
}

TEST(ListMarkers, OutsideMarkerSitsLeftOfTheFirstLine) {
    LayoutFixture f;
    // The 40px of padding is the room an outside marker hangs in: "1. " is 24px wide and ends at
    // the item's edge, so it starts at 40 - 24 = 16.
    BoxId ul = f.Block(f.root, [](ComputedStyle& s) { s.padding.left = Px(40); });
    // A line taller than its 16px text shows that the marker follows the line and not the item's
    // top: the 4 spare pixels are halved, giving the marker y = 2.
    BoxId li = f.Add(ul, BoxKind::Block, Display::ListItem, [](ComputedStyle& s) {
        s.line_height = {LineHeight::kPx, 20};
    });
    BoxId marker = f.Marker(li, "1. ");
    BoxId text = f.Text(li, "item");
    // An item whose content starts with a block: the marker goes on that block's line.
    BoxId li2 = f.Add(ul, BoxKind::Block, Display::ListItem);
    BoxId marker2 = f.Marker(li2, "2. ");
    // The margin separates the paragraph's line from the item's start. The first item ends at 20,
    // so the paragraph is at 30, and the second marker must take its baseline from there.
    BoxId p = f.Block(li2, [](ComputedStyle& s) { s.margin.top = Px(10); });
    f.Text(p, "para");
    f.Run();
    EXPECT_BOX(f, li, 40, 0, 760, 20);
    EXPECT_BOX(f, marker, 16, 2, 24, 16);
    // Compared by baseline, to a hundredth of a pixel, since sharing the baseline is the rule
    // here, whatever the line's height.
    EXPECT_NEAR(f.tree.marker_baseline(marker), f.Lines(li)[0].baseline, 0.01);
    // The item's own text starts at its content edge: the marker took room in the line,
    // pushing the words of items without a block inside to the right.
    ASSERT_EQ(f.FragmentsOf(text).size(), 1u);
    EXPECT_NEAR(f.FragmentsOf(text)[0].x, 40, 0.5);
    EXPECT_BOX(f, p, 40, 30, 760, 16);
    EXPECT_NEAR(f[marker2].x, 16, 0.5);
    EXPECT_NEAR(f.tree.marker_baseline(marker2), f.Lines(p)[0].baseline, 0.01);
}

TEST(ListMarkers, InsideMarkerIsTheFirstThingOnTheLine) {
    LayoutFixture f;
    BoxId li = f.Add(f.root, BoxKind::Block, Display::ListItem,
                     [](ComputedStyle& s) { s.list_style_position = ListStylePosition::Inside; });
    // An inside marker takes room in the line: four characters, 32px, and the item's words start
    // right after them at 32, not at 0.
    BoxId marker = f.Marker(li, "iv. ");
    BoxId t = f.Text(li, "item");
    f.Run();
    EXPECT_BOX(f, marker, 0, 0, 32, 16);
    auto text = f.FragmentsOf(t);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NEAR(text[0].x, 32, 0.5);
}

TEST(InlineBlock, ShrinksToFitAndWrapsAsOneUnit) {
    LayoutFixture f;
    BoxId b = f.Block(f.root, [](ComputedStyle& s) { s.width = Px(100); });
    f.Text(b, "aaaa ");
    BoxId ib = f.InlineBlock(b, [](ComputedStyle& s) { s.margin.left = Px(4); });
    // The preferred width of this text, 64px, becomes the box's width. It has spaces to break at,
    // yet the line must not use them to fit a part beside "aaaa".
    f.Text(ib, "bb cc dd");
    f.Run();
    // 32 + space 8 + margin 4 + 64 = 108 > 100: the inline-block moves down whole.
    EXPECT_BOX(f, ib, 4, 16, 64, 16);
    ASSERT_EQ(f.Lines(b).size(), 2u);
}

struct PosCase {
    const char* fault;
    // Builds the tree and pushes the boxes to check, in the same order as the expected rectangles.
    // Boxes that only take up room need not be pushed.
    std::function<void(LayoutFixture&, std::vector<BoxId>&)> build;
    std::vector<Rect> boxes;
};

Mod Positioned(Position p, Mod more = nullptr) {
    // By value, as the function outlives this call; more runs last and can override the position.
    return [=](ComputedStyle& s) {
        s.position = p;
        if (more)
            more(s);
    };
}

TEST(PositionedLayout, Cases) {
    const std::vector<PosCase> cases = {
        {"a relative offset moves the boxes after it too",
         [](LayoutFixture& f, auto& ids) {
             // The box is drawn 7px right and 5px down, but its place in the flow stays: the next
             // block is at 10, not 15.
             ids.push_back(f.Block(f.root, Positioned(Position::Relative, [](ComputedStyle& s) {
                                       s.height = Px(10);
                                       s.offset.top = Px(5);
                                       s.offset.left = Px(7);
                                   })));
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) { s.height = Px(10); }));
         },
         {{7, 5, 800, 10}, {0, 10, 800, 10}}},
        {"an absolute box is not placed against its positioned ancestor's padding box",
         [](LayoutFixture& f, auto& ids) {
             f.Block(f.root, [](ComputedStyle& s) { s.height = Px(30); });
             // Width and height are those of the content, so the 5px borders make the box 210 by
             // 110. Its padding box runs from (5, 35) to (205, 135).
             BoxId rel = f.Block(f.root, Positioned(Position::Relative, [](ComputedStyle& s) {
                                     s.height = Px(100);
                                     s.width = Px(200);
                                     s.border_left = s.border_top = s.border_right =
                                         s.border_bottom = Solid(5);
                                 }));
             ids.push_back(rel);
             ids.push_back(f.Block(rel, Positioned(Position::Absolute, [](ComputedStyle& s) {
                                       // Offsets count from the padding box's edges: 205 - 10 - 50
                                       // = 145 across and 135 - 20 = 115 down. Counted from the
                                       // border box, they would give 150 and 120.
                                       s.offset.right = Px(10);
                                       s.offset.bottom = Px(0);
                                       s.width = Px(50);
                                       s.height = Px(20);
                                   })));
         },
         {{0, 30, 210, 110}, {145, 115, 50, 20}}},
        {"an absolute box with auto offsets leaves the place it had in flow",
         [](LayoutFixture& f, auto& ids) {
             f.Block(f.root, [](ComputedStyle& s) { s.height = Px(30); });
             // With no offsets it stays at y = 30, where the flow had reached, and shrinks to its
             // 24px of text. It takes no room, so the next block is at 30 too.
             BoxId abs = f.Block(f.root, Positioned(Position::Absolute));
             f.Text(abs, "abc");
             ids.push_back(abs);
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) { s.height = Px(10); }));
         },
         {{0, 30, 24, 16}, {0, 30, 800, 10}}},
        {"a fixed box with auto offsets goes to the window's corner",
         [](LayoutFixture& f, auto& ids) {
             f.Block(f.root, [](ComputedStyle& s) { s.height = Px(300); });
             // Fixed changes what offsets count from, but with none given the box keeps its place
             // in the flow, below the 300px block.
             BoxId fixed = f.Block(f.root, Positioned(Position::Fixed, [](ComputedStyle& s) {
                                       s.width = Px(40);
                                       s.height = Px(40);
                                   }));
             ids.push_back(fixed);
         },
         {{0, 300, 40, 40}}},
        {"a fixed box's offsets are not taken against the window",
         [](LayoutFixture& f, auto& ids) {
             BoxId rel = f.Block(f.root, Positioned(Position::Relative, [](ComputedStyle& s) {
                                     // Moves the parent away from the window's top, so that the
                                     // two possible references differ: against the parent the box
                                     // would end at 110, against the 600px window it ends at 600.
                                     s.margin.top = Px(100);
                                     s.height = Px(10);
                                 }));
             ids.push_back(f.Block(rel, Positioned(Position::Fixed, [](ComputedStyle& s) {
                                       s.offset.bottom = Px(0);
                                       s.offset.left = Px(0);
                                       s.offset.right = Px(0);
                                       s.height = Px(20);
                                   })));
         },
         {{0, 580, 800, 20}}},
        {"left and right with width auto do not stretch the box between them",
         [](LayoutFixture& f, auto& ids) {
             // The 600px between the offsets are the whole box, left padding included, so the
             // content gets 590. Nothing is inside and height is auto, hence 0.
             ids.push_back(f.Block(f.root, Positioned(Position::Absolute, [](ComputedStyle& s) {
                                       s.offset.left = Px(100);
                                       s.offset.right = Px(100);
                                       s.offset.top = Px(10);
                                       s.padding.left = Px(10);
                                   })));
         },
         {{100, 10, 600, 0}}},
    };
    for (const PosCase& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        std::vector<BoxId> ids;
        c.build(f, ids);
        // The window size is given outright because the fixed and stretched cases are worked out
        // from 800 by 600.
        f.Run(800, 600);
        // Guards the indexing below. It stands in the test body itself, so a mismatch ends the
        // test and the remaining cases do not run.
        ASSERT_EQ(ids.size(), c.boxes.size());
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_BOX(f, ids[i], c.boxes[i].x, c.boxes[i].y, c.boxes[i].w, c.boxes[i].h);
    }
}

} // namespace
} // namespace engine::test
