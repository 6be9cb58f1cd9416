// Tables and presentational attributes: cell padding and spacing, borders, column
// shares, colours, alignment, rules, lists and fonts as browsers map them.
#include "layout_fixture.h"

namespace {
int BorderLeft(const litehtml::element::ptr& el) {
    return el->get_placement().x - el->padding_left() - el->border_left();
}

TEST_F(LayoutTest, CellPaddingSpacingAndBordersComeFromTheTableAttributes) {
    Load("tables.html");
    // cellpadding=6: the text sits 6 px inside its cell, on every side.
    auto cell = El("pad-cell");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->padding_left(), 6);
    EXPECT_EQ(cell->padding_top(), 6);
    EXPECT_EQ(TextBox("pad-cell").x - BorderLeft(cell), 6);
    // cellspacing=0 and border=0: the cell starts at the table's edge, without borders.
    EXPECT_EQ(BorderLeft(cell), Box("padded").x);
    EXPECT_EQ(cell->border_left(), 0);
    EXPECT_EQ(El("nb-cell")->border_left(), 0);
    // border=1: the cells get a 1-px border; cellspacing=4 sets them apart.
    EXPECT_EQ(El("b-cell")->border_left(), 1);
    EXPECT_EQ(El("bordered")->border_left(), 1);
    EXPECT_EQ(BorderLeft(El("b-cell")) - Box("bordered").x, 4);
    // Colours of the table and the cell; height and valign of a cell.
    EXPECT_EQ(Background("padded"), 0xccddeeu);
    EXPECT_EQ(Background("pad-cell"), 0xffcc00u);
    EXPECT_GE(Box("pad-cell2").height, 60 - 12);
    EXPECT_LT(TextBox("pad-cell2").y - Box("pad-cell2").y, 4);
    // A row's colour and alignment reach its cells.
    const litehtml::background* row = El("row-cell")->parent()->get_background(true);
    ASSERT_TRUE(row);
    EXPECT_EQ(Rgb(row->m_color), 0x00ff00u);
    EXPECT_GT(TextBox("row-cell").x, Box("row-cell").x + 150);
}

TEST_F(LayoutTest, AWideTableSharesItsColumnsAndScrollsToItsLastColumn) {
    Load("tables.html");
    auto first = Box("w1"), second = Box("w2"), last = Box("w11");
    // Eleven short columns of an 1800-px table: none starved, none given all the rest.
    EXPECT_GT(first.width, 100);
    EXPECT_GT(second.width, 100);
    EXPECT_LT(last.width, 400);
    EXPECT_NEAR(Box("wide").width, 1800, 2);
    // The page is as wide as the table, so the pane scrolls to its last column.
    EXPECT_GE(Doc().ContentWidth(), last.right());
    EXPECT_GT(Doc().ContentWidth(), 640);
}

TEST_F(LayoutTest, AnAutoTableKeepsOnALineWhatFits) {
    Load("tables.html");
    // One line: the cell is as high as one line of text.
    EXPECT_LT(Box("a1").height, 2 * TextBox("a1").height);
    // A centred table sits in the middle of the page.
    auto centred = Box("centred");
    int left = centred.x - 8, right = 640 - 8 - centred.right();
    EXPECT_NEAR(left, right, 4);
}

TEST_F(LayoutTest, PresentationalAttributesReachTheLayout) {
    Load("attributes.html");
    // body bgcolor fills the canvas; body text colours the page.
    EXPECT_EQ(Rgb(Doc().CanvasColour()), 0xffffccu);
    EXPECT_EQ(Colour("right-para"), 0x333333u);
    // align on headings, paragraphs, divs; the center tag.
    auto head = Box("centre-head");
    auto headText = TextRange("centre-head");
    EXPECT_NEAR(headText.x - head.x, head.right() - headText.right(), 3);
    EXPECT_NEAR(TextRange("right-para").right(), Box("right-para").right(), 2);
    auto div = Box("centre-div"), divText = TextRange("centre-div");
    EXPECT_NEAR(divText.x - div.x, div.right() - divText.right(), 3);
    auto tag = Box("centre-tag"), tagText = TextRange("centre-tag");
    EXPECT_NEAR(tagText.x - tag.x, tag.right() - tagText.right(), 3);
    // hr width=50% size=6 align=left noshade: half the page, 6 px high, on the left,
    // filled grey; a plain rule spans the page.
    auto rule = El("half-rule");
    auto rp = rule->get_placement();
    EXPECT_NEAR(rp.width + rule->border_left() + rule->border_right(), (640 - 16) / 2, 2);
    EXPECT_EQ(rp.height + rule->border_top() + rule->border_bottom(), 6);
    EXPECT_LE(BorderLeft(rule), 8);
    EXPECT_EQ(Background("half-rule"), 0x808080u);
    EXPECT_GT(Box("plain-rule").width, 600);
    // Lists take their marker type from type=.
    EXPECT_STREQ(El("alpha")->get_style_property("list-style-type", false, ""), "lower-alpha");
    EXPECT_STREQ(El("square-item")->parent()->get_style_property("list-style-type", false, ""),
                 "square");
    // font color, size and face.
    EXPECT_EQ(Colour("big-font"), 0xff0000u);
    EXPECT_GT(El("big-font")->get_font_size(), El("small-font")->get_font_size() + 8);
    EXPECT_STREQ(El("big-font")->get_style_property("font-family", true, ""), "monospace");
    // img align=right floats the picture to the right edge, hspace keeps it 5 px off.
    auto img = Box("right-img");
    EXPECT_EQ(img.width, 40);
    EXPECT_NEAR(img.right() + 5, 640 - 8, 1);
    EXPECT_LT(TextBox("img-para").x, img.x);
}
} // namespace

namespace {
TEST(ListMarkerTest, NumbersLettersAndRomanNumerals) {
    using T = litehtml::list_style_type;
    struct Case {
        T type;
        int number;
        const char* text;
    } cases[] = {
        {litehtml::list_style_type_decimal, 3, "3."},
        {litehtml::list_style_type_lower_alpha, 3, "c."},
        {litehtml::list_style_type_lower_alpha, 28, "ab."},
        {litehtml::list_style_type_upper_alpha, 26, "Z."},
        {litehtml::list_style_type_lower_roman, 1994, "mcmxciv."},
        {litehtml::list_style_type_upper_roman, 4, "IV."},
        {litehtml::list_style_type_upper_roman, 0, "0."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaneDocument::ListMarkerText(c.type, c.number), c.text) << c.number;
}
} // namespace
