// Tables and presentational attributes: cell padding and spacing, borders, column
// shares, colours, alignment, rules, lists and fonts as browsers map them.
#include "layout_fixture.h"

namespace {
template <class R> float Right(const R& r) {
    return r.x + r.width;
}

TEST_F(LayoutTest, CellPaddingSpacingAndBordersComeFromTheTableAttributes) {
    LoadInto(EngineWindow(), "tables.html");
    // cellpadding=6: the text sits 6 px inside its cell, on every side.
    engine::Box cell = EngineBox("pad-cell");
    EXPECT_EQ(cell.padding.left, 6);
    EXPECT_EQ(cell.padding.top, 6);
    EXPECT_EQ(EngineTextBox("pad-cell").x - cell.x, 6);
    // cellspacing=0 and border=0: the cell starts at the table's edge, without borders.
    EXPECT_EQ(cell.x, EngineBox("padded").x);
    EXPECT_EQ(cell.border.left, 0);
    EXPECT_EQ(EngineBox("nb-cell").border.left, 0);
    // border=1: the cells get a 1-px border; cellspacing=4 sets them apart.
    engine::Box bordered = EngineBox("bordered");
    EXPECT_EQ(EngineBox("b-cell").border.left, 1);
    EXPECT_EQ(bordered.border.left, 1);
    EXPECT_EQ(EngineBox("b-cell").x - (bordered.x + bordered.border.left), 4);
    // Colours of the table and the cell; height and valign of a cell.
    EXPECT_EQ(EngineBackground("padded"), 0xccddeeu);
    EXPECT_EQ(EngineBackground("pad-cell"), 0xffcc00u);
    engine::Box top = EngineBox("pad-cell2");
    EXPECT_GE(top.height, 60);
    EXPECT_LT(EngineTextBox("pad-cell2").y - top.content_y(), 4);
    // A row's colour and alignment reach its cells.
    engine::BoxId rowCell = EngineBoxId("row-cell");
    ASSERT_NE(rowCell, engine::kNoBox);
    const engine::Box& row = Engine().Tree()->box(Engine().Tree()->box(rowCell).parent);
    ASSERT_EQ(row.kind, engine::BoxKind::TableRow);
    EXPECT_EQ(EngineRgb(row.style->background_color), 0x00ff00u);
    EXPECT_GT(EngineTextBox("row-cell").x, EngineBox("row-cell").x + 150);
}

TEST_F(LayoutTest, AWideTableSharesItsColumnsAndScrollsToItsLastColumn) {
    LoadInto(EngineWindow(), "tables.html");
    engine::Box first = EngineBox("w1"), second = EngineBox("w2"), last = EngineBox("w11");
    // Eleven short columns of an 1800-px table: none starved, none given all the rest.
    EXPECT_GT(first.width, 100);
    EXPECT_GT(second.width, 100);
    EXPECT_LT(last.width, 400);
    EXPECT_NEAR(EngineBox("wide").width, 1800, 2);
    // The page is as wide as the table, so the pane scrolls to its last column.
    EXPECT_GE(Engine().ContentWidth(), Right(last));
    EXPECT_GT(Engine().ContentWidth(), 640);
}

TEST_F(LayoutTest, AnAutoTableKeepsOnALineWhatFits) {
    LoadInto(EngineWindow(), "tables.html");
    // One line: the cell is as high as one line of text.
    EXPECT_LT(EngineBox("a1").height, 2 * EngineTextBox("a1").height);
    EXPECT_EQ(EngineTextRange("a1").height, EngineTextBox("a1").height);
    // A centred table sits in the middle of the page.
    engine::Box centred = EngineBox("centred");
    float left = centred.x - 8, right = 640 - 8 - Right(centred);
    EXPECT_NEAR(left, right, 4);
}

TEST_F(LayoutTest, PresentationalAttributesReachTheLayout) {
    LoadInto(EngineWindow(), "attributes.html");
    // body bgcolor fills the canvas; body text colours the page.
    EXPECT_EQ(EngineRgb(Engine().CanvasColour()), 0xffffccu);
    EXPECT_EQ(EngineColour("right-para"), 0x333333u);
    // align on headings, paragraphs, divs; the center tag.
    for (const char* id : {"centre-head", "centre-div", "centre-tag"}) {
        engine::Box box = EngineBox(id);
        engine::NodeRect text = EngineTextRange(id);
        EXPECT_NEAR(text.x - box.content_x(), box.content_x() + box.content_width() - Right(text),
                    3)
            << id;
        EXPECT_GT(text.x, box.content_x() + 100) << id;
    }
    engine::Box right = EngineBox("right-para");
    EXPECT_NEAR(Right(EngineTextRange("right-para")), right.content_x() + right.content_width(), 2);
    // hr width=50% size=6 align=left noshade: half the page, 6 px high, on the left,
    // filled grey; a plain rule spans the page.
    engine::Box rule = EngineBox("half-rule");
    EXPECT_NEAR(rule.width, (640 - 16) / 2, 2);
    EXPECT_EQ(rule.height, 6);
    EXPECT_LE(rule.x, 8);
    EXPECT_EQ(EngineBackground("half-rule"), 0x808080u);
    EXPECT_GT(EngineBox("plain-rule").width, 600);
    // Lists take their marker type from type=.
    EXPECT_EQ(EngineStyle("alpha").list_style_type, engine::ListStyleType::LowerAlpha);
    engine::BoxId square = EngineBoxId("square-item");
    ASSERT_NE(square, engine::kNoBox);
    const engine::Box& list = Engine().Tree()->box(Engine().Tree()->box(square).parent);
    EXPECT_EQ(list.style->list_style_type, engine::ListStyleType::Square);
    // font color, size and face.
    EXPECT_EQ(EngineColour("big-font"), 0xff0000u);
    EXPECT_GT(EngineStyle("big-font").font_size, EngineStyle("small-font").font_size + 8);
    EXPECT_EQ(EngineStyle("big-font").font_family, "monospace");
    // img align=right floats the picture to the right edge, hspace keeps it 5 px off.
    engine::Box img = EngineBox("right-img");
    EXPECT_EQ(img.width, 40);
    EXPECT_NEAR(Right(img) + 5, 640 - 8, 1);
    EXPECT_LT(EngineTextBox("img-para").x, img.x);
}
} // namespace
