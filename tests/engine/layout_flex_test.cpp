// Flex containers: grow, shrink and basis, wrap, order, gaps, justify and align.
#include <gtest/gtest.h>

#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// Checks flex layout by building small box trees in a LayoutFixture, running layout and comparing
// the boxes that come out. A FlexCase pairs a container style with Items, which become child
// blocks in source order, and with the Rects wanted for them in that same order. Items are filled
// by position: -1 leaves a property unset, and the other defaults match CSS's initial values. A
// separate test with its own tree covers auto basis and loose text.
struct Item {
    float basis = -1; // -1: auto
    float grow = 0, shrink = 1;
    float width = -1, height = -1;
    int order = 0;
    FlexAlign align_self = FlexAlign::Auto;
};

// The check indexes boxes by item number, so a case needs one Rect per item, listed in source
// order even where the container reorders them.
struct FlexCase {
    const char* fault;
    Mod container;
    std::vector<Item> items;
    std::vector<Rect> boxes;
};

TEST(FlexLayout, Cases) {
    // Fixes the container at 600px, then applies the case's own changes. The returned lambda
    // captures more by value because it outlives this call.
    auto row = [](Mod more = nullptr) {
        return [=](ComputedStyle& s) {
            s.width = Px(600);
            if (more)
                more(s);
        };
    };
    // With factors 1, 2, 1 the 100px items leave 300px free, 75 per unit: 175, 250, 175. Shrinking
    // weighs the factor by the basis: 400 and 200 split a 200px overflow 2:1, losing 133.33 and
    // 66.67, while shrink 0 keeps its 200.
    const std::vector<FlexCase> cases = {
        {"flex-grow does not share the free space by its factors",
         row(),
         {{100, 1}, {100, 2}, {100, 1}},
         {{0, 0, 175, 0}, {175, 0, 250, 0}, {425, 0, 175, 0}}},
        {"flex-shrink does not weigh by the base size",
         row(),
         {{400, 0, 1}, {200, 0, 1}, {200, 0, 0}},
         {{0, 0, 266.67f, 0}, {266.67f, 0, 133.33f, 0}, {400, 0, 200, 0}}},
        {"max-width does not stop an item from growing (the rest goes to the others)",
         row(),
         {{100, 1, 1, -1}, {100, 1}},
         {{0, 0, 150, 0}, {150, 0, 450, 0}}},
        {"justify-content: space-between",
         row([](ComputedStyle& s) { s.justify_content = FlexAlign::SpaceBetween; }),
         {{100}, {100}, {100}},
         {{0, 0, 100, 0}, {250, 0, 100, 0}, {500, 0, 100, 0}}},
        {"justify-content: center",
         row([](ComputedStyle& s) { s.justify_content = FlexAlign::Center; }),
         {{100}, {100}},
         {{200, 0, 100, 0}, {300, 0, 100, 0}}},
        {"justify-content: space-evenly",
         row([](ComputedStyle& s) { s.justify_content = FlexAlign::SpaceEvenly; }),
         {{100}, {100}},
         {{133.33f, 0, 100, 0}, {366.67f, 0, 100, 0}}},
        {"column-gap is not between items",
         row([](ComputedStyle& s) { s.column_gap = Px(10); }),
         {{100}, {100}},
         {{0, 0, 100, 0}, {110, 0, 100, 0}}},
        {"order does not reorder",
         row(),
         {{100, 0, 1, -1, -1, 2}, {100, 0, 1, -1, -1, 1}},
         {{100, 0, 100, 0}, {0, 0, 100, 0}}},
        {"row-reverse starts at the wrong end",
         row([](ComputedStyle& s) { s.flex_direction = FlexDirection::RowReverse; }),
         {{100}, {100}},
         {{500, 0, 100, 0}, {400, 0, 100, 0}}},
        {"align-items: stretch does not give items the line's height",
         row(),
         {{100, 0, 1, -1, 50}, {100}},
         {{0, 0, 100, 50}, {100, 0, 100, 50}}},
        {"align-items: center",
         row([](ComputedStyle& s) { s.align_items = FlexAlign::Center; }),
         {{100, 0, 1, -1, 50}, {100, 0, 1, -1, 10}},
         {{0, 0, 100, 50}, {100, 20, 100, 10}}},
        {"align-self: flex-end overrides align-items",
         row(),
         {{100, 0, 1, -1, 50}, {100, 0, 1, -1, 10, 0, FlexAlign::FlexEnd}},
         {{0, 0, 100, 50}, {100, 40, 100, 10}}},
        {"flex-wrap: wrap does not start a new line",
         row([](ComputedStyle& s) {
             s.flex_wrap = FlexWrap::Wrap;
             // The first line is as high as its tallest item, 20px, so the wrapped third item
             // starts at 20 + 5 = 25.
             s.row_gap = Px(5);
         }),
         {{250, 0, 1, -1, 10}, {250, 0, 1, -1, 20}, {250, 0, 1, -1, 10}},
         {{0, 0, 250, 10}, {250, 0, 250, 20}, {0, 25, 250, 10}}},
        {"column direction does not stack items or grow them into the height",
         [](ComputedStyle& s) {
             s.flex_direction = FlexDirection::Column;
             // The items' heights of 20 and 30 leave 50px of this, which the one with grow 1 takes
             // to reach 70.
             s.height = Px(100);
             s.width = Px(300);
         },
         {{-1, 1, 1, -1, 20}, {-1, 0, 1, 50, 30}},
         {{0, 0, 300, 70}, {0, 70, 50, 30}}},
    };
    for (const FlexCase& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        BoxId flex = f.Flex(f.root, c.container);
        std::vector<BoxId> ids;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const Item it = c.items[i];
            // Item has no field for a maximum width, so the words "max-width" in the fault text
            // switch it on; rewording that case changes its layout.
            const bool max_case = std::string(c.fault).find("max-width") != std::string::npos;
            ids.push_back(f.Block(flex, [=](ComputedStyle& s) {
                if (it.basis >= 0)
                    s.flex_basis = Px(it.basis);
                s.flex_grow = it.grow;
                s.flex_shrink = it.shrink;
                if (it.width >= 0)
                    s.width = Px(it.width);
                if (it.height >= 0)
                    s.height = Px(it.height);
                // Uncapped, both items would grow to 300. The first stops at 150 and the second
                // gets the remaining 450.
                if (max_case && i == 0)
                    s.max_width = Px(150);
                s.order = it.order;
                s.align_self = it.align_self;
            }));
        }
        f.Run();
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            EXPECT_BOX(f, ids[i], c.boxes[i].x, c.boxes[i].y, c.boxes[i].w, c.boxes[i].h);
        }
    }
}

TEST(FlexLayout, AutoBasisIsTheContentWidthAndTextGetsAnItem) {
    LayoutFixture f;
    BoxId flex = f.Flex(f.root);
    BoxId a = f.Block(flex);
    f.Text(a, "abcd");
    f.Text(flex, "loose text");
    f.Run();
    EXPECT_BOX(f, a, 0, 0, 32, 16);
    // The loose text has no id kept here, so its item is reached as the sibling after a. Ten 8px
    // glyphs make it 80px wide.
    BoxId anon = f[a].next_sibling;
    ASSERT_NE(anon, kNoBox);
    EXPECT_TRUE(f[anon].anonymous());
    EXPECT_BOX(f, anon, 32, 0, 80, 16);
    EXPECT_BOX(f, flex, 0, 0, 800, 16);
}

} // namespace
} // namespace engine::test
