// Trees of every kind of box in random shapes and styles: layout, painting and hit
// testing always finish, and every box, line and fragment comes out with finite
// geometry that points only inside the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/engine/hit_test.h"
#include "platform/engine/paint_list.h"
#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// False for NaN as well as for both infinities, so one check covers overflow and an undefined
// result such as 0/0.
bool Finite(float v) {
    return std::isfinite(v);
}

TEST(RandomTrees, LayOutPaintAndHitTestWithFiniteGeometry) {
    // The fixed seed repeats the same draws on every run, so the round number in a failure's trace
    // is enough to find the tree again. Adding, removing or reordering a draw changes everything
    // generated after it.
    std::mt19937 rng(20261231);
    // Gives 0 to n - 1. n must be above zero, since it is the divisor.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Px can be negative, from -50 to 249, and percentages run past 100, up to 149, so boxes get
    // margins that pull them backwards and sizes larger than their parents.
    auto length = [&]() -> Length {
        switch (pick(5)) {
        case 0:
            return Auto();
        case 1:
            return Px(float(pick(300)) - 50);
        case 2:
            return Pct(float(pick(150)));
        case 3:
            return {float(pick(40)), float(pick(50)), Length::kFixed};
        default:
            return Px(float(pick(40)));
        }
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LayoutFixture f;
        // Holds the boxes that may be given children. It starts with the root, so the pick of a
        // parent has something to choose from on the first pass.
        std::vector<BoxId> containers{f.root};
        for (int i = 0; i < 60; ++i) {
            // The kind of the parent is not considered, so a cell can land in a flex box or a row
            // in a span.
            BoxId parent = containers[size_t(pick(int(containers.size())))];
            // Each property is drawn separately and otherwise keeps the value it came with, so one
            // box can combine, say, a float, a position and a percentage width.
            Mod mod = [&](ComputedStyle& s) {
                if (pick(3) == 0)
                    s.width = length();
                if (pick(4) == 0)
                    s.height = length();
                if (pick(4) == 0)
                    s.margin = {length(), length(), length(), length()};
                if (pick(4) == 0)
                    s.padding = All(Px(float(pick(20))));
                if (pick(5) == 0)
                    s.float_ = pick(2) ? Float::Left : Float::Right;
                // Here and below a number is cast straight to an enum, so the bound given to pick
                // must not exceed the number of its enumerators.
                if (pick(6) == 0)
                    s.position = Position(pick(4));
                if (pick(6) == 0)
                    s.offset = {length(), length(), length(), length()};
                if (pick(6) == 0)
                    s.clear = Clear(pick(4));
                if (pick(5) == 0)
                    s.white_space = WhiteSpace(pick(6));
                if (pick(5) == 0)
                    s.text_align = TextAlign(pick(4));
                if (pick(5) == 0)
                    s.vertical_align = VerticalAlign(pick(8));
                if (pick(6) == 0)
                    s.overflow_x = s.overflow_y = Overflow::Hidden;
                if (pick(6) == 0)
                    s.flex_wrap = FlexWrap::Wrap;
                if (pick(6) == 0)
                    s.flex_direction = FlexDirection(pick(4));
                if (pick(4) == 0)
                    s.flex_grow = float(pick(3));
                if (pick(5) == 0)
                    s.border_collapse = BorderCollapse::Collapse;
                if (pick(4) == 0)
                    s.border_left = s.border_top = Solid(float(pick(5)));
                if (pick(5) == 0)
                    s.line_height = {LineHeight::kPx, float(pick(40))};
            };
            BoxId b;
            // Numbers 10 and 11 both fall to the default, which makes blocks twice as likely as
            // any other kind.
            switch (pick(12)) {
            case 0:
                b = f.Span(parent, mod);
                break;
            case 1:
                b = f.InlineBlock(parent, mod);
                break;
            case 2:
                b = f.Table(parent, mod);
                break;
            case 3:
                b = f.Row(parent, mod);
                break;
            case 4:
                b = f.Cell(parent, mod, 1 + pick(3), 1 + pick(3));
                break;
            case 5:
                b = f.Flex(parent, mod);
                break;
            case 6:
                b = f.Image(parent, float(pick(200)), float(pick(100)), mod);
                break;
            case 7:
                b = f.Br(parent);
                break;
            case 8:
                b = f.Text(parent, pick(2) ? "some words here" : "  \n ");
                break;
            case 9:
                b = f.Marker(parent, "3. ");
                break;
            default:
                b = f.Block(parent, mod);
                break;
            }
            // Boxes of these four kinds stay leaves; all others join the possible parents.
            const BoxKind k = f[b].kind;
            if (k != BoxKind::Text && k != BoxKind::LineBreak && k != BoxKind::Replaced &&
                k != BoxKind::Marker)
                containers.push_back(b);
        }
        f.Run(float(100 + pick(900)), 600);
        for (BoxId id = 0; id < f.tree.size(); ++id) {
            const Box& b = f[id];
            ASSERT_TRUE(Finite(b.x) && Finite(b.y) && Finite(b.width) && Finite(b.height))
                << "box " << id << " " << Describe(b);
            // The sum is one past the box's last line, so it may equal the number of lines: first
            // 7 and count 3 fit in 10.
            ASSERT_LE(size_t(b.first_line) + b.line_count, f.tree.lines().size());
        }
        for (const LineBox& l : f.tree.lines()) {
            ASSERT_TRUE(Finite(l.y) && Finite(l.height) && Finite(l.baseline));
            ASSERT_LE(size_t(l.first_fragment) + l.fragment_count, f.tree.fragments().size());
        }
        for (const Fragment& fr : f.tree.fragments()) {
            ASSERT_LT(fr.box, f.tree.size());
            ASSERT_TRUE(Finite(fr.x) && Finite(fr.y) && Finite(fr.width));
        }
        PaintOptions o;
        o.region = {0, 0, 1000, 2000};
        PaintList list = BuildPaintList(f.tree, o);
        int depth = 0;
        for (const PaintItem& it : list.items) {
            // Checking after each item catches a pop that comes before its push, which the final
            // balance alone would miss: pop then push goes to -1 and back to 0.
            depth += it.kind == PaintItem::kPushClip ? 1 : it.kind == PaintItem::kPopClip ? -1 : 0;
            ASSERT_GE(depth, 0);
        }
        EXPECT_EQ(depth, 0);
        // Points reach 999 both ways, often beside or below the content, and even there the answer
        // must name a box in the tree.
        for (int k = 0; k < 10; ++k)
            ASSERT_LT(HitTest(f.tree, float(pick(1000)), float(pick(1000))).box, f.tree.size());
    }
}

} // namespace
} // namespace engine::test
