// Tables: row group order, spans, column widths (auto and fixed, percentages),
// spacing, collapsed borders, captions and cell alignment.
#include <gtest/gtest.h>

#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// One table and the geometry expected of it. Rectangles are x, y, width, height from an origin
// common to the whole page, not from the parent: in the caption case the table and its first cell
// both have y 16.
struct TableCase {
    // Says what has gone wrong if the case fails, not what should happen, so the trace reads as a
    // diagnosis.
    const char* fault;
    // Builds the tree and pushes the boxes to be measured; their order must match that of the
    // rectangles, which need not be the order on the page.
    std::function<void(LayoutFixture&, std::vector<BoxId>&)> build;
    std::vector<Rect> boxes;
};

// Each case gets a fixture of its own, so no boxes carry over from one to the next. Layout runs
// once the tree is complete, with the fixture's default page, 800 wide in the expected numbers.
void RunCases(const std::vector<TableCase>& cases) {
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.fault);
        LayoutFixture f;
        std::vector<BoxId> ids;
        c.build(f, ids);
        f.Run();
        // Guards the indexing of both lists below. A mismatch returns from this function, so the
        // cases after it do not run, while a wrong rectangle lets the rest go on.
        ASSERT_EQ(ids.size(), c.boxes.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE("box #" + std::to_string(i));
            EXPECT_BOX(f, ids[i], c.boxes[i].x, c.boxes[i].y, c.boxes[i].w, c.boxes[i].h);
        }
    }
}

// The expected sizes count 8 per character and 16 per line, so "aa" makes a cell of 16 by 16 when
// nothing else stretches it. The style goes to the cell, not to the text, and colspan comes before
// rowspan.
BoxId TextCell(LayoutFixture& f, BoxId row, const char* text, Mod mod = nullptr,
               uint32_t colspan = 1, uint32_t rowspan = 1) {
    BoxId c = f.Cell(row, mod, colspan, rowspan);
    f.Text(c, text);
    return c;
}

Mod Spacing(float h) {
    // Captures by value, because the returned function is called after h has gone out of scope.
    return [=](ComputedStyle& s) { s.border_spacing_h = s.border_spacing_v = h; };
}

TEST(TableLayout, Cases) {
    RunCases({
        {"thead and tfoot rows overprint the body instead of going first and last",
         [](LayoutFixture& f, auto& ids) {
             BoxId t = f.Table(f.root);
             BoxId head = f.Group(t, Display::TableHeaderGroup);
             // The footer is made before the body, so only its display type can put it last: the
             // rows come out as h at 0, b1 at 16, b2 at 32 and f at 48.
             BoxId foot = f.Group(t, Display::TableFooterGroup);
             BoxId body = f.Group(t);
             ids.push_back(TextCell(f, f.Row(head), "h"));
             ids.push_back(TextCell(f, f.Row(foot), "f"));
             ids.push_back(TextCell(f, f.Row(body), "b1"));
             ids.push_back(TextCell(f, f.Row(body), "b2"));
             ids.push_back(t);
         },
         {{0, 0, 16, 16}, {0, 48, 16, 16}, {0, 16, 16, 16}, {0, 32, 16, 16}, {0, 0, 16, 64}}},
        {"a rowspan cell does not keep its column in the next row",
         [](LayoutFixture& f, auto& ids) {
             BoxId g = f.Group(f.Table(f.root));
             BoxId r1 = f.Row(g), r2 = f.Row(g);
             // Spans both rows, 2 * 16 = 32 high, and holds column one in the second. "cc"
             // therefore starts at x 16 and is as wide as the "bbbb" column, 32.
             ids.push_back(TextCell(f, r1, "aa", nullptr, 1, 2));
             ids.push_back(TextCell(f, r1, "bbbb"));
             ids.push_back(TextCell(f, r2, "cc"));
         },
         {{0, 0, 16, 32}, {16, 0, 32, 16}, {16, 16, 32, 16}}},
        {"a colspan cell wider than its columns does not widen them",
         [](LayoutFixture& f, auto& ids) {
             BoxId g = f.Group(f.Table(f.root));
             BoxId r1 = f.Row(g), r2 = f.Row(g);
             ids.push_back(TextCell(f, r1, "aa"));
             ids.push_back(TextCell(f, r1, "bbbb"));
             // Needs 8 * 8 = 64 where the columns have 16 + 32 = 48. The missing 16 is split
             // evenly, 8 to each, giving 24 and 40.
             ids.push_back(TextCell(f, r2, "dddddddd", nullptr, 2));
         },
         {{0, 0, 24, 16}, {24, 0, 40, 16}, {0, 16, 64, 16}}},
        {"an auto table of given width does not share the extra by content width",
         [](LayoutFixture& f, auto& ids) {
             // The contents are 16 and 32 wide, so the 200 is shared one to two: 66.67 and 133.33.
             BoxId t = f.Table(f.root, [](ComputedStyle& s) { s.width = Px(200); });
             BoxId r = f.Row(f.Group(t));
             ids.push_back(TextCell(f, r, "aa"));
             ids.push_back(TextCell(f, r, "bbbb"));
         },
         {{0, 0, 66.67f, 16}, {66.67f, 0, 133.33f, 16}}},
        {"a narrow table does not wrap its cells between min and max widths",
         [](LayoutFixture& f, auto& ids) {
             // On one line the cells want 64 + 16 = 80. At their narrowest they need 16 + 16, and
             // the 32 left over goes to the first column, the only one that can use it. At 48 it
             // fits "aa aa" (40) and wraps the last word, so the row is two lines high.
             BoxId t = f.Table(f.root, [](ComputedStyle& s) { s.width = Px(64); });
             BoxId r = f.Row(f.Group(t));
             ids.push_back(TextCell(f, r, "aa aa aa"));
             ids.push_back(TextCell(f, r, "bb"));
         },
         {{0, 0, 48, 32}, {48, 0, 16, 32}}},
        {"table-layout: fixed takes widths from content instead of the first row",
         [](LayoutFixture& f, auto& ids) {
             BoxId t = f.Table(f.root, [](ComputedStyle& s) {
                 s.width = Px(300);
                 // The first row alone sets the columns: 100 as given, and the remaining 200 for
                 // the cell without a width. Its long word overflows instead of widening the
                 // column, and "c" below takes the 100.
                 s.table_layout = TableLayout::Fixed;
             });
             BoxId g = f.Group(t);
             BoxId r = f.Row(g);
             ids.push_back(TextCell(f, r, "a", [](ComputedStyle& s) { s.width = Px(100); }));
             ids.push_back(TextCell(f, r, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
             ids.push_back(TextCell(f, f.Row(g), "c"));
         },
         {{0, 0, 100, 16}, {100, 0, 200, 16}, {0, 16, 100, 16}}},
        {"a percentage cell width is not a share of the table",
         [](LayoutFixture& f, auto& ids) {
             BoxId t = f.Table(f.root, [](ComputedStyle& s) { s.width = Px(400); });
             BoxId r = f.Row(f.Group(t));
             // A quarter of 400 is 100, and the auto column gets the other 300.
             ids.push_back(TextCell(f, r, "a", [](ComputedStyle& s) { s.width = Pct(25); }));
             ids.push_back(TextCell(f, r, "b"));
         },
         {{0, 0, 100, 16}, {100, 0, 300, 16}}},
        {"a 100% cell beside another takes the whole width and runs past the page",
         [](LayoutFixture& f, auto& ids) {
             BoxId r = f.Row(f.Group(f.Table(f.root)));
             ids.push_back(TextCell(f, r, "aa"));
             // The table grows to the page's 800, but the neighbour keeps the 16 its text needs,
             // so this cell gets 800 - 16 = 784 rather than the full width.
             ids.push_back(TextCell(f, r, "bb", [](ComputedStyle& s) { s.width = Pct(100); }));
         },
         {{0, 0, 16, 16}, {16, 0, 784, 16}}},
        {"border-spacing (cellspacing) is not around and between the cells",
         [](LayoutFixture& f, auto& ids) {
             // Across, 10 + 16 + 10 + 16 + 10 = 62, with the second cell at 36. Down, 10 + 16 + 10
             // = 36.
             BoxId t = f.Table(f.root, Spacing(10));
             BoxId r = f.Row(f.Group(t));
             ids.push_back(TextCell(f, r, "aa"));
             ids.push_back(TextCell(f, r, "bb"));
             ids.push_back(t);
         },
         {{10, 10, 16, 16}, {36, 10, 16, 16}, {0, 0, 62, 36}}},
        {"collapsed borders are drawn twice between cells",
         [](LayoutFixture& f, auto& ids) {
             BoxId t = f.Table(f.root, [](ComputedStyle& s) {
                 s.border_collapse = BorderCollapse::Collapse;
                 // Must have no effect once borders collapse; if it did, the cells would lie
                 // further apart than the expected 1 and 18.
                 s.border_spacing_h = s.border_spacing_v = 5;
                 s.border_left = s.border_right = s.border_top = s.border_bottom = Solid(1);
             });
             BoxId r = f.Row(f.Group(t));
             auto cell_border = [](ComputedStyle& s) {
                 s.border_left = s.border_right = s.border_top = s.border_bottom = Solid(1);
             };
             // The single border between the cells counts in the width of the left one, 16 + 1 =
             // 17. The outer borders lie outside the cells, so the table is 1 + 17 + 16 + 1 = 35
             // wide and 1 + 16 + 1 = 18 high.
             ids.push_back(TextCell(f, r, "aa", cell_border));
             ids.push_back(TextCell(f, r, "bb", cell_border));
             ids.push_back(t);
         },
         {{1, 1, 17, 16}, {18, 1, 16, 16}, {0, 0, 35, 18}}},
        {"a collapsed border between cells is not the wider of the two",
         [](LayoutFixture& f, auto& ids) {
             BoxId t = f.Table(
                 f.root, [](ComputedStyle& s) { s.border_collapse = BorderCollapse::Collapse; });
             BoxId g = f.Group(t);
             BoxId r1 = f.Row(g), r2 = f.Row(g);
             // This 1 meets the neighbour's 3 on the same edge. The wider wins and is added to the
             // left cell, 16 + 3 = 19, not the sum of 4.
             ids.push_back(
                 TextCell(f, r1, "aa", [](ComputedStyle& s) { s.border_right = Solid(1); }));
             ids.push_back(
                 TextCell(f, r1, "bb", [](ComputedStyle& s) { s.border_left = Solid(3); }));
             // The edge between rows works likewise: the 2 is added to the row above, 16 + 2 = 18,
             // so this cell starts at 18 and stays 16 high.
             ids.push_back(
                 TextCell(f, r2, "cc", [](ComputedStyle& s) { s.border_top = Solid(2); }));
         },
         {{0, 0, 19, 18}, {19, 0, 16, 18}, {0, 18, 19, 16}}},
        {"the caption is not above the grid",
         [](LayoutFixture& f, auto& ids) {
             BoxId t = f.Table(f.root);
             // Seven characters make 56, which also widens the grid beyond the 32 of "cell". The
             // table's own box covers the grid alone, from y 16.
             BoxId cap = f.Caption(t);
             f.Text(cap, "caption");
             ids.push_back(cap);
             ids.push_back(TextCell(f, f.Row(f.Group(t)), "cell"));
             ids.push_back(t);
             // Shows that the caption and the grid both take up room in the page: 16 + 16 puts
             // this block at 32.
             ids.push_back(f.Block(f.root, [](ComputedStyle& s) { s.height = Px(5); }));
         },
         {{0, 0, 56, 16}, {0, 16, 56, 16}, {0, 16, 56, 16}, {0, 32, 800, 5}}},
        {"vertical-align: middle does not centre the cell's content",
         [](LayoutFixture& f, auto& ids) {
             BoxId r = f.Row(f.Group(f.Table(f.root)));
             BoxId a =
                 f.Cell(r, [](ComputedStyle& s) { s.vertical_align = VerticalAlign::Middle; });
             // Centred in the row's 50: (50 - 10) / 2 = 20. The width is 0 because nothing in the
             // column has any.
             ids.push_back(f.Block(a, [](ComputedStyle& s) { s.height = Px(10); }));
             f.Cell(r, [](ComputedStyle& s) { s.height = Px(50); });
         },
         {{0, 20, 0, 10}}},
        {"cell padding is not inside the cell",
         [](LayoutFixture& f, auto& ids) {
             BoxId r = f.Row(f.Group(f.Table(f.root)));
             // The padding counts on both sides, 3 + 16 + 3 = 22 each way.
             ids.push_back(TextCell(f, r, "aa", [](ComputedStyle& s) { s.padding = All(Px(3)); }));
         },
         {{0, 0, 22, 22}}},
        {"cells outside rows are lost, or each gets a row of its own",
         [](LayoutFixture& f, auto& ids) {
             BoxId t = f.Table(f.root);
             // The two cells put straight into the table share one row, so "b" is at x 8, and the
             // real row follows at y 16.
             ids.push_back(TextCell(f, t, "a"));
             ids.push_back(TextCell(f, t, "b"));
             BoxId row = f.Row(f.Group(t));
             ids.push_back(TextCell(f, row, "c"));
         },
         {{0, 0, 8, 16}, {8, 0, 8, 16}, {0, 16, 8, 16}}},
        {"text loose in a row is lost instead of getting a cell",
         [](LayoutFixture& f, auto& ids) {
             BoxId row = f.Row(f.Group(f.Table(f.root)));
             ids.push_back(TextCell(f, row, "a"));
             // The row is measured rather than the cell made for this text, which has no id here:
             // 8 for "a" and 40 for "loose" give 48.
             f.Text(row, "loose");
             ids.push_back(row);
         },
         {{0, 0, 8, 16}, {0, 0, 48, 16}}},
    });
}

TEST(TableLayout, HeightsOfRowsAndCells) {
    auto height = [](Length h, float padding = 0) {
        // Captures by value, as the style is applied after this helper has returned.
        return [=](ComputedStyle& s) {
            s.height = h;
            s.padding = All(Px(padding));
        };
    };
    // A cell holding a block of the given height, and text: the cell, then the block.
    auto cell_with_block = [](LayoutFixture& f, BoxId row, auto& ids, Mod cell, Length h) {
        BoxId c = f.Cell(row, cell);
        BoxId b = f.Block(c, [=](ComputedStyle& s) { s.height = h; });
        // Gives the block a natural height of 16, which tells a percentage that resolved from one
        // treated as auto.
        f.Text(b, "x");
        ids.push_back(c);
        ids.push_back(b);
    };
    RunCases({
        {"a row's height does not make its cells taller",
         [&](LayoutFixture& f, auto& ids) {
             // The text needs only 16, so the 40 of both the cell and the row comes from this
             // height.
             BoxId r = f.Row(f.Group(f.Table(f.root)), height(Px(40)));
             ids.push_back(TextCell(f, r, "a"));
             ids.push_back(r);
         },
         {{0, 0, 8, 40}, {0, 0, 8, 40}}},
        {"a cell's height cuts its content short instead of being a minimum",
         [&](LayoutFixture& f, auto& ids) {
             BoxId r = f.Row(f.Group(f.Table(f.root)));
             // The 10 is less than the two lines inside, 32, and the neighbour's 50 sets the row,
             // to which both cells stretch.
             BoxId c = f.Cell(r, height(Px(10)));
             f.Text(c, "a");
             f.Br(c);
             f.Text(c, "b");
             ids.push_back(c);
             ids.push_back(TextCell(f, r, "c", height(Px(50))));
         },
         {{0, 0, 8, 50}, {8, 0, 8, 50}}},
        {"height:100% in a cell of a row with a height is not the cell's content height",
         [&](LayoutFixture& f, auto& ids) {
             BoxId r = f.Row(f.Group(f.Table(f.root)), height(Px(60)));
             // The percentage is taken from the cell's height less its padding: 60 - 5 - 5 = 50,
             // and the block starts at 5, 5.
             cell_with_block(f, r, ids, height(Auto(), 5), Pct(100));
         },
         {{0, 0, 18, 60}, {5, 5, 8, 50}}},
        {"a percentage height in a cell with a height of its own does not resolve",
         [&](LayoutFixture& f, auto& ids) {
             BoxId r = f.Row(f.Group(f.Table(f.root)));
             // Half of the cell's own 40 is 20; the row has no height set.
             cell_with_block(f, r, ids, height(Px(40)), Pct(50));
         },
         {{0, 0, 8, 40}, {0, 0, 8, 20}}},
        {"a percentage height in a cell of auto height is not auto",
         [&](LayoutFixture& f, auto& ids) {
             BoxId r = f.Row(f.Group(f.Table(f.root)));
             // The neighbour stretches this cell to 40, but a stretched height is no base for a
             // percentage, so the block keeps the 16 of its text.
             cell_with_block(f, r, ids, nullptr, Pct(100));
             ids.push_back(TextCell(f, r, "tall", height(Px(40))));
         },
         {{0, 0, 8, 40}, {0, 0, 8, 16}, {8, 0, 32, 40}}},
    });
}

TEST(TableLayout, AMiddleCellMovesItsOwnLines) {
    // The cell's words stayed at its top: only its child boxes were moved down; and a
    // height on the cell itself was taken for its content's.
    for (bool own_height : {false, true}) {
        SCOPED_TRACE(own_height ? "the cell's own height" : "a taller cell beside it");
        LayoutFixture f;
        BoxId r = f.Row(f.Group(f.Table(f.root)));
        BoxId a = f.Cell(r, [&](ComputedStyle& s) {
            s.vertical_align = VerticalAlign::Middle;
            if (own_height)
                s.height = Px(48);
        });
        // Put straight into the cell, with no block between, so the line belongs to the cell
        // itself.
        BoxId t = f.Text(a, "aa");
        f.Cell(r, [&](ComputedStyle& s) {
            if (!own_height)
                s.height = Px(48);
        });
        f.Run();
        // Ends the test here if there is no line, before the index below is used.
        ASSERT_EQ(f.Lines(a).size(), 1u);
        EXPECT_NEAR(f.Lines(a)[0].y, 16, 0.01);
        ASSERT_EQ(f.FragmentsOf(t).size(), 1u);
        // Lines and fragments each hold a y of their own, so moving one does not prove that the
        // other moved.
        EXPECT_NEAR(f.FragmentsOf(t)[0].y, 16, 0.01);
        // Only the content moves down; the cell's box still starts at 0 and fills the row.
        EXPECT_BOX(f, a, 0, 0, 16, 48);
    }
}

} // namespace
} // namespace engine::test
