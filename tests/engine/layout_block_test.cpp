// Block flow: widths, heights and the collapsing of vertical margins.
#include <gtest/gtest.h>

#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// Checks block layout by building small box trees, laying them out with fixed font metrics and
// comparing border boxes to within half a pixel. The table-driven cases go through one runner: a
// callback builds the tree and records the ids to check, layout runs, and the recorded boxes are
// matched by position with the expected rectangles. All rectangles share one coordinate system, so
// a nested box is not measured from its parent. Two further tests cover loose text mixed with
// blocks and containers nested two hundred deep.
struct BoxCase {
    const char* fault; // what goes wrong when this case fails
    std::function<void(LayoutFixture&, std::vector<BoxId>&)> build;
    std::vector<Rect> boxes; // border boxes of the ids build() lists, in order
    // Handed to Run() as the viewport width; the percentage and centring cases below work out
    // their numbers from 800.
    float width = 800;
};

// Each case gets a new fixture, so styles, node ids and boxes from one case cannot affect the
// next. build() must come before Run(), since the positions and sizes it is checked on are filled
// in by layout.
void RunCases(const std::vector<BoxCase>& cases) {
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        std::vector<BoxId> ids;
        c.build(f, ids);
        f.Run(c.width);
        // Guards the indexing of c.boxes below. Being an ASSERT, it leaves the whole function on a
        // mismatch, so the remaining cases do not run either.
        ASSERT_EQ(ids.size(), c.boxes.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE("box #" + std::to_string(i));
            EXPECT_BOX(f, ids[i], c.boxes[i].x, c.boxes[i].y, c.boxes[i].w, c.boxes[i].h);
        }
    }
}

// Captures by value because the returned function is called after this one has returned. The side
// margins are left as they were.
Mod Margins(float top, float bottom) {
    return [=](ComputedStyle& s) {
        s.margin.top = Px(top);
        s.margin.bottom = Px(bottom);
    };
}
// Takes a second modifier so that a height can be combined with margins in one expression; a null
// one is skipped.
Mod Height(float h, Mod more = nullptr) {
    return [=](ComputedStyle& s) {
        s.height = Px(h);
        // Runs after the height is set, so a modifier that also sets the height wins.
        if (more)
            more(s);
    };
}

TEST(BlockLayout, WidthsHeightsAndMargins) {
    RunCases({
        {"siblings' margins add up instead of collapsing to the larger",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Height(10, Margins(16, 16))));
             // The first block ends at 16 + 10 = 26; the gap is the larger of 16 and 24, giving
             // 50. Added margins would give 66.
             ids.push_back(f.Block(f.root, Height(10, Margins(24, 0))));
         },
         {{0, 16, 800, 10}, {0, 50, 800, 10}}},
        {"a negative margin does not subtract from the positive one",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Height(10, Margins(0, 20))));
             // Positive and negative margins are summed: 10 + 20 - 5 = 25.
             ids.push_back(f.Block(f.root, Height(10, Margins(-5, 0))));
         },
         {{0, 0, 800, 10}, {0, 25, 800, 10}}},
        {"a first child's top margin stays inside a parent without border or padding",
         [](LayoutFixture& f, auto& ids) {
             BoxId div = f.Block(f.root);
             ids.push_back(div);
             // With nothing between the two top edges the margin moves the parent as well, so both
             // boxes start at 20 and the parent is only 10 high.
             ids.push_back(f.Block(div, Height(10, Margins(20, 0))));
         },
         {{0, 20, 800, 10}, {0, 20, 800, 10}}},
        {"a parent's padding does not stop its child's margin from collapsing",
         [](LayoutFixture& f, auto& ids) {
             BoxId div = f.Block(f.root, [](ComputedStyle& s) { s.padding.top = Px(1); });
             ids.push_back(div);
             // One pixel of padding separates the margins: the child starts at 1 + 20 = 21 and the
             // parent is 1 + 20 + 10 = 31 high.
             ids.push_back(f.Block(div, Height(10, Margins(20, 0))));
         },
         {{0, 0, 800, 31}, {0, 21, 800, 10}}},
        {"margins do not collapse through an empty block",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, Height(10, Margins(0, 10))));
             ids.push_back(f.Block(f.root, Margins(30, 5)));
             // Margins of 10, 30, 5 and 10 all meet through the empty block, and the largest, 30,
             // counts once: 10 + 30 = 40 for both later boxes.
             ids.push_back(f.Block(f.root, Height(10, Margins(10, 0))));
         },
         {{0, 0, 800, 10}, {0, 40, 800, 0}, {0, 40, 800, 10}}},
        {"margins do not collapse through list items (ul > li > p)",
         [](LayoutFixture& f, auto& ids) {
             BoxId ul = f.Block(f.root, Margins(16, 16));
             BoxId li = f.Add(ul, BoxKind::Block, Display::ListItem,
                              [](ComputedStyle& s) { s.list_style_type = ListStyleType::None; });
             ids.push_back(ul);
             ids.push_back(li);
             ids.push_back(f.Block(li, Height(10, Margins(16, 16))));
             // Three nested top margins become one at 16. The bottom margins of the paragraph and
             // list meet this block's 16 in the same way, so it starts at 26 + 16 = 42.
             ids.push_back(f.Block(f.root, Height(10, Margins(16, 0))));
         },
         {{0, 16, 800, 10}, {0, 16, 800, 10}, {0, 16, 800, 10}, {0, 42, 800, 10}}},
        {"the last child's bottom margin is lost instead of passing through its parent",
         [](LayoutFixture& f, auto& ids) {
             BoxId div = f.Block(f.root);
             ids.push_back(div);
             ids.push_back(f.Block(div, Height(10, Margins(0, 30))));
             // The parent stays 10 high while its child's 30 comes out below it, putting this
             // block at 40.
             ids.push_back(f.Block(f.root, Height(10)));
         },
         {{0, 0, 800, 10}, {0, 0, 800, 10}, {0, 40, 800, 10}}},
        {"a block with overflow other than visible lets its children's margins out",
         [](LayoutFixture& f, auto& ids) {
             BoxId div = f.Block(
                 f.root, [](ComputedStyle& s) { s.overflow_x = s.overflow_y = Overflow::Hidden; });
             ids.push_back(div);
             // Both margins are kept inside, so the parent's height is 20 + 10 + 20 = 50 and it
             // starts at 0.
             ids.push_back(f.Block(div, Height(10, Margins(20, 20))));
         },
         {{0, 0, 800, 50}, {0, 20, 800, 10}}},
        {"auto side margins do not centre a block of fixed width",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) {
                 s.width = Px(200);
                 s.height = Px(10);
                 // The free 800 - 200 = 600 is shared equally, which puts the left edge at 300.
                 s.margin.left = s.margin.right = Auto();
             }));
         },
         {{300, 0, 200, 10}}},
        {"percentages, paddings and borders are not in the width",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) {
                 // Half of 800 is 400 for the content; padding of 10 and a border of 2 on each
                 // side add 24, giving 424. The auto height is 0, so those same 24 make up the
                 // whole height.
                 s.width = Pct(50);
                 s.padding = All(Px(10));
                 s.border_left = s.border_right = s.border_top = s.border_bottom = Solid(2);
                 s.margin.left = Px(5);
             }));
         },
         {{5, 0, 424, 24}}},
        {"box-sizing: border-box counts paddings and borders twice",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) {
                 s.width = Px(100);
                 s.height = Px(50);
                 // The given size already includes the padding; counted again, it would make the
                 // box 120 by 70.
                 s.box_sizing = BoxSizing::BorderBox;
                 s.padding = All(Px(10));
             }));
         },
         {{0, 0, 100, 50}}},
        {"max-height is ignored",
         [](LayoutFixture& f, auto& ids) {
             BoxId div = f.Block(f.root, [](ComputedStyle& s) { s.max_height = Px(20); });
             ids.push_back(div);
             // Taller than the limit on purpose and not recorded in ids, because only the parent's
             // 20 is checked.
             f.Block(div, Height(100));
         },
         {{0, 0, 800, 20}}},
        {"min-height and max-width do not bound the box",
         [](LayoutFixture& f, auto& ids) {
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) {
                 s.min_height = Px(30);
                 // An empty block would otherwise be 0 high and 800 wide, so each limit changes
                 // one dimension.
                 s.max_width = Px(300);
             }));
         },
         {{0, 0, 300, 30}}},
        {"a percentage height against an auto-height parent is not auto",
         [](LayoutFixture& f, auto& ids) {
             BoxId div = f.Block(f.root);
             // The parent's height depends on its content, so the percentage acts as auto and the
             // empty box is 0 high. The next block therefore also starts at 0.
             ids.push_back(f.Block(div, [](ComputedStyle& s) { s.height = Pct(50); }));
             BoxId sized = f.Block(f.root, Height(200));
             // Here the parent has a definite height, and half of 200 is 100.
             ids.push_back(f.Block(sized, [](ComputedStyle& s) { s.height = Pct(50); }));
         },
         {{0, 0, 800, 0}, {0, 0, 800, 100}}},
    });
}

TEST(BlockLayout, InlineContentBesideBlocksGetsAnonymousBlocks) {
    // <div>text<p>para</p>more</div>: the loose text goes into blocks of its own,
    // and the white space between blocks makes no empty lines.
    LayoutFixture f;
    BoxId div = f.Block(f.root);
    f.Text(div, "text");
    BoxId p = f.Block(div, Margins(8, 8));
    f.Text(p, "para");
    f.Text(div, "  \n  ");
    BoxId q = f.Block(div);
    f.Text(q, "q");
    f.Text(div, "more");
    f.Run();
    // The terms run from top to bottom: the first text line, the margin, the paragraph, its other
    // margin, q, and the last text line, 80 in all. The paragraph thus starts at 16 + 8 = 24 and q
    // at 24 + 16 + 8 = 48.
    EXPECT_BOX(f, div, 0, 0, 800, 16 + 8 + 16 + 8 + 16 + 16);
    EXPECT_BOX(f, p, 0, 24, 800, 16);
    EXPECT_BOX(f, q, 0, 48, 800, 16);
    std::vector<BoxId> kids;
    // Walks the sibling links after Run(), because the anonymous blocks were not added by the test
    // and have no ids it could have kept.
    for (BoxId c = f[div].first_child; c != kNoBox; c = f[c].next_sibling)
        kids.push_back(c);
    ASSERT_EQ(kids.size(), 4u); // anon, p, q, anon: the white space went
    EXPECT_TRUE(f[kids[0]].anonymous());
    EXPECT_TRUE(f[kids[3]].anonymous());
    EXPECT_BOX(f, kids[3], 0, 64, 800, 16);
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

TEST(BlockLayout, DeeplyNestedContainersLayOutTheirInnermostText) {
    // Flex rows, flex columns, tables, floats and inline-blocks two hundred deep: each
    // level is laid out a bounded number of times, so the innermost text gets its line.
    struct Kind {
        const char* name;
        std::function<BoxId(LayoutFixture&, BoxId)> nest;
        // "deep" is four glyphs of 8px, hence 32 where the container shrinks to fit; a column
        // stretches its item to the full 800.
        float inner_width; // shrink-to-fit kinds give the text's width, columns stretch
    };
    const std::vector<Kind> kinds = {
        {"flex row", [](LayoutFixture& f, BoxId p) { return f.Flex(p); }, 32},
        {"flex column",
         [](LayoutFixture& f, BoxId p) {
             return f.Flex(p, [](ComputedStyle& s) { s.flex_direction = FlexDirection::Column; });
         },
         800},
        {"table", [](LayoutFixture& f, BoxId p) { return f.Cell(f.Row(f.Group(f.Table(p)))); }, 32},
        {"float",
         [](LayoutFixture& f, BoxId p) {
             return f.Block(p, [](ComputedStyle& s) { s.float_ = Float::Left; });
         },
         32},
        {"inline-block", [](LayoutFixture& f, BoxId p) { return f.InlineBlock(p); }, 32},
    };
    for (const auto& [name, nest, inner_width] : kinds) {
        SCOPED_TRACE(name);
        LayoutFixture f;
        BoxId at = f.root;
        // The depth is what exposes repeated work: laying out a child twice at each level would
        // mean 2 to the power of 200 passes for the innermost one.
        for (int i = 0; i < 200; ++i)
            at = nest(f, at);
        BoxId inner = f.Block(at);
        f.Text(inner, "deep");
        f.Run();
        ASSERT_EQ(f.Lines(inner).size(), 1u);
        EXPECT_NEAR(f[inner].width, inner_width, 0.5);
    }
}

} // namespace
} // namespace engine::test
