// Overflow, images with and without sizes, forms, sup/sub and headings with anchors.
#include "layout_fixture.h"

namespace {
TEST_F(LayoutTest, WideContentWidensThePageForTheHorizontalScrollBar) {
    Load("overflow.html");
    auto far = Box("far-cell");
    EXPECT_GT(Doc().ContentWidth(), 1800);
    EXPECT_GE(Doc().ContentWidth(), far.right());
    EXPECT_EQ(Background("far-cell"), 0xff00ffu);
    int farWidth = far.width;
    // Laid out narrower, the page reflows: paragraphs take the new width.
    Doc().Layout(300);
    EXPECT_LE(Box("start").width, 300);
    Doc().Layout(900);
    EXPECT_GT(Box("start").width, 800);
    // The table's columns are shared afresh at every width: back at the first width,
    // the same shares.
    Doc().Layout(640);
    EXPECT_EQ(Box("far-cell").width, farWidth);
}

TEST_F(LayoutTest, ImagesTakeTheirOwnSizeWhenTheyArriveAndAltTextWhenTheyFail) {
    Load("images.html");
    auto images = Of(NM_INLINE_IMAGE);
    // Four pictures and two backgrounds (a cell's background attribute, a CSS one).
    ASSERT_EQ(images.size(), 6u);
    std::map<std::string, uint32_t> cookie;
    for (const auto& n : images)
        cookie[n.target] = n.cookie;
    EXPECT_TRUE(cookie.count("cellbg.png"));
    EXPECT_TRUE(cookie.count("cssbg.png"));
    EXPECT_EQ(Box("sized").width, 50);
    EXPECT_EQ(Box("sized").height, 40);
    auto deliver = [this](uint32_t c, int w, int h) {
        Bitmap bitmap;
        bitmap.width = w;
        bitmap.height = h;
        bitmap.pixels.assign(static_cast<size_t>(w) * h, 0xff336699u);
        InlineImageInfo info{c, h, w, &bitmap, false};
        return window->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info));
    };
    EXPECT_EQ(deliver(cookie["unsized.png"], 120, 70), 1);
    EXPECT_EQ(Box("unsized").width, 120);
    EXPECT_EQ(Box("unsized").height, 70);
    EXPECT_EQ(deliver(cookie["sized.png"], 10, 10), 1); // the attributes keep their size
    EXPECT_EQ(Box("sized").width, 50);
    EXPECT_EQ(deliver(cookie["half.png"], 200, 80), 1); // width only: in proportion
    EXPECT_EQ(Box("half").width, 100);
    EXPECT_EQ(Box("half").height, 40);
    // A failed picture without a size makes room for its alt text.
    int before = Box("failing").width;
    EXPECT_EQ(window->SendMessage(DTM_IMAGEFAIL, 0, cookie["missing.png"]), 1);
    EXPECT_GT(Box("failing").width, before + 100);
    EXPECT_GT(TextBox("failing-para").x, Box("failing").right() - 1);
}

TEST_F(LayoutTest, FormControlsSitOnTheLineAndListBoxesShowTheirRows) {
    LoadInto(EngineWindow(), "forms.html");
    engine::Box input = EngineBox("name");
    engine::NodeRect text = EngineTextBox("line");
    // The field reaches below the text's baseline as in browsers, not above it, and its
    // top stays level with the text's.
    EXPECT_GE(input.y + input.height, text.y + text.height);
    EXPECT_LE(std::abs(input.y - text.y), 3);
    // On the line: after the words before it, before the words after it.
    EXPECT_GT(input.x, text.x + text.width - 1);
    // size=3 multiple select: three rows high; a plain select one row.
    EXPECT_GE(EngineBox("multi").height, 3 * 16);
    EXPECT_LT(EngineBox("single").height, 30);
    // The button's own text is left to the button widget: drawn once, by the widget, and
    // the options are no text on the page.
    engine::PaintList list = Engine().Paint(0, 0, 2000, 2000, 0, 0);
    for (const engine::PaintItem& it : list.items)
        if (it.kind == engine::PaintItem::kText) {
            std::string words(list.text(it));
            EXPECT_EQ(words.find("Press"), std::string::npos);
            EXPECT_EQ(words.find("three"), std::string::npos);
        }
}

TEST_F(LayoutTest, SupAndSubLeaveTheBaselineAndHeadingsHaveNoGaps) {
    Load("forms.html");
    int normal = TextBox("normal").y;
    EXPECT_LT(TextBox("sup").y, normal - 2);
    EXPECT_GT(TextBox("sub").bottom(), TextBox("normal").bottom() + 2);

    Load("headings.html");
    // Wrapped in four divs, the heading is one heading margin below the paragraph
    // (margins collapse through the wrappers), not four.
    auto intro = Box("intro");
    auto first = El("first");
    int gap = Box("first").y - intro.bottom();
    EXPECT_NEAR(gap, first->margin_top() > 0 ? first->margin_top() : 19, 20);
    EXPECT_LT(gap, 30);
    auto second = Box("second");
    auto firstText = Box("first-text");
    EXPECT_LT(second.y - firstText.bottom(), 30);
    EXPECT_LT(Box("third").y - second.bottom(), 80);
    // Anchors inside the headings scroll there.
    EXPECT_NEAR(Doc().AnchorY("second-anchor"), second.y, 30);
}
} // namespace
