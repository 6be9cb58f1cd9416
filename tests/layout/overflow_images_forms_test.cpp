// Overflow, images with and without sizes, forms, sup/sub and headings with anchors.
#include <map>

#include "layout_fixture.h"

namespace {
TEST_F(LayoutTest, WideContentWidensThePageForTheHorizontalScrollBar) {
    LoadInto(EngineWindow(), "overflow.html");
    engine::Box far = EngineBox("far-cell");
    EXPECT_GT(Engine().ContentWidth(), 1800);
    EXPECT_GE(Engine().ContentWidth(), far.x + far.width);
    EXPECT_EQ(EngineBackground("far-cell"), 0xff00ffu);
    float farWidth = far.width;
    // Laid out narrower, the page reflows: paragraphs take the new width.
    Engine().Layout(300);
    EXPECT_LE(EngineBox("start").width, 300);
    Engine().Layout(900);
    EXPECT_GT(EngineBox("start").width, 800);
    // The table's columns are shared afresh at every width: back at the first width,
    // the same shares.
    Engine().Layout(640);
    EXPECT_EQ(EngineBox("far-cell").width, farWidth);
}

TEST_F(LayoutTest, ImagesTakeTheirOwnSizeWhenTheyArriveAndAltTextWhenTheyFail) {
    Window& pane = EngineWindow();
    LoadInto(pane, "images.html");
    auto images = Of(NM_INLINE_IMAGE);
    // Four pictures and two backgrounds (a cell's background attribute, a CSS one).
    ASSERT_EQ(images.size(), 6u);
    std::map<std::string, uint32_t> cookie;
    for (const auto& n : images)
        cookie[n.target] = n.cookie;
    EXPECT_TRUE(cookie.count("cellbg.png"));
    EXPECT_TRUE(cookie.count("cssbg.png"));
    EXPECT_EQ(EngineBox("sized").width, 50);
    EXPECT_EQ(EngineBox("sized").height, 40);
    auto deliver = [&pane](uint32_t c, int w, int h) {
        Bitmap bitmap;
        bitmap.width = w;
        bitmap.height = h;
        bitmap.pixels.assign(static_cast<size_t>(w) * h, 0xff336699u);
        InlineImageInfo info{c, h, w, &bitmap, false, nullptr};
        return pane.SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info));
    };
    EXPECT_EQ(deliver(cookie["unsized.png"], 120, 70), 1);
    EXPECT_EQ(EngineBox("unsized").width, 120);
    EXPECT_EQ(EngineBox("unsized").height, 70);
    EXPECT_EQ(deliver(cookie["sized.png"], 10, 10), 1); // the attributes keep their size
    EXPECT_EQ(EngineBox("sized").width, 50);
    EXPECT_EQ(deliver(cookie["half.png"], 200, 80), 1); // width only: in proportion
    EXPECT_EQ(EngineBox("half").width, 100);
    EXPECT_EQ(EngineBox("half").height, 40);
    // A failed picture without a size makes room for its alt text, and the words after
    // it move along.
    float before = EngineBox("failing").width;
    EXPECT_EQ(pane.SendMessage(DTM_IMAGEFAIL, 0, cookie["missing.png"]), 1);
    engine::Box failing = EngineBox("failing");
    EXPECT_GT(failing.width, before + 100);
    EXPECT_GT(EngineTextBox("failing-para").x, failing.x + failing.width - 1);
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

TEST_F(LayoutTest, FormControlsArePlacedWhereTheyShowAndLabelsReachThem) {
    LoadText(EngineWindow(),
             "<form><input id=plain name=a><div style='display:none'><input id=gone></div>"
             "<input id=unseen style='visibility:hidden'>"
             "<div style='overflow:hidden; height:10px'><input id=cut></div>"
             "<div style='overflow:hidden; height:0'><input id=away></div>"
             "<button id=button>Go</button><input type=hidden name=h value=1>"
             "<div style='position:fixed; top:0'><input id=pinned></div></form>"
             "<label id=for for=loose>Loose</label> <input id=loose>"
             "<label id=around>Around <input id=inner type=checkbox></label>");
    std::map<engine::NodeId, FieldPlace> places;
    for (const FieldPlace& p : Engine().FieldPlaces())
        places[p.node] = p;
    // Every control but the hidden field, the one outside the form among them.
    EXPECT_EQ(places.size(), 9u);
    EXPECT_EQ(places[EngineNode("loose")].form, Engine().Forms().size());
    EXPECT_EQ(Engine().Forms()[0].fields.size(), 8u);
    struct Case {
        const char* id;
        bool shown, fixed;
    } cases[] = {
        {"plain", true, false}, {"gone", false, false}, {"unseen", false, false},
        {"cut", true, false},   {"away", false, false}, {"button", true, false},
        {"pinned", true, true}, {"loose", true, false}, {"inner", true, false},
    };
    for (const Case& c : cases) {
        const FieldPlace& p = places[EngineNode(c.id)];
        EXPECT_EQ(p.shown, c.shown) << c.id;
        EXPECT_EQ(p.fixed, c.fixed) << c.id;
    }
    // A field's widget fills its content box, a button's the whole button; what an
    // overflow clips is left out.
    engine::Box plain = EngineBox("plain"), button = EngineBox("button");
    const FieldPlace& p = places[EngineNode("plain")];
    EXPECT_FLOAT_EQ(p.rect.x, plain.content_x());
    EXPECT_FLOAT_EQ(p.rect.height, plain.content_height());
    EXPECT_FLOAT_EQ(places[EngineNode("button")].rect.width, button.width);
    const FieldPlace& cut = places[EngineNode("cut")];
    EXPECT_LE(cut.clip.height, 10.f);
    EXPECT_LT(cut.clip.height, cut.rect.height);
    // A click on a label's words reaches its control; beside every label, none.
    for (auto [label, control] : {std::pair{"for", "loose"}, std::pair{"around", "inner"}}) {
        engine::NodeRect r = EngineTextBox(label);
        EXPECT_EQ(Engine().LabelledControlAt(r.x + 2, r.y + r.height / 2), EngineNode(control))
            << label;
    }
    EXPECT_EQ(Engine().LabelledControlAt(600, 5), engine::kNoNode);
}

TEST_F(LayoutTest, SupAndSubLeaveTheBaselineAndHeadingsHaveNoGaps) {
    Window& pane = EngineWindow();
    LoadInto(pane, "forms.html");
    float normal = EngineBaseline("normal");
    EXPECT_LT(EngineBaseline("sup"), normal - 2);
    EXPECT_GT(EngineBaseline("sub"), normal + 2);
    EXPECT_LT(EngineTextBox("sup").y, EngineTextBox("normal").y);

    LoadInto(pane, "headings.html");
    // Wrapped in four divs, the heading is one heading margin below the paragraph
    // (margins collapse through the wrappers), not four.
    engine::Box intro = EngineBox("intro"), first = EngineBox("first");
    float gap = first.y - (intro.y + intro.height);
    EXPECT_GT(first.margin.top, 10);
    EXPECT_NEAR(gap, std::max(intro.margin.bottom, first.margin.top), 1);
    engine::Box second = EngineBox("second"), firstText = EngineBox("first-text");
    EXPECT_LT(second.y - (firstText.y + firstText.height), 30);
    EXPECT_LT(EngineBox("third").y - (second.y + second.height), 80);
    // Anchors inside the headings scroll there.
    EXPECT_NEAR(Engine().AnchorY("second-anchor"), second.y, 30);
}
} // namespace
