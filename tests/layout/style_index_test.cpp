// Matching through the style index gives every element the styles litehtml's own
// matching of every selector gives it: the same properties, the same boxes, on pages
// with combinators, ids and classes in any case, attribute selectors, pseudo classes,
// generated content, !important, media queries, variables and inline styles.
#include "layout_fixture.h"

#include "platform/html/style_index.h"

namespace {
const char* const kProperties[] = {
    "color",
    "background-color",
    "display",
    "margin-top",
    "margin-left",
    "margin-right",
    "padding-left",
    "border-left-width",
    "border-left-style",
    "border-bottom-style",
    "font-style",
    "font-weight",
    "font-size",
    "line-height",
    "text-indent",
    "text-align",
    "text-decoration",
    "letter-spacing",
    "width",
    "clear",
    "content",
    "font-family",
};

// Every element in document order with its box and the properties it holds itself.
std::string DescribeStyles(const litehtml::element::ptr& el, int depth = 0) {
    std::ostringstream out;
    litehtml::position p = el->get_placement();
    litehtml::tstring text;
    if (el->get_children_count() == 0)
        el->get_text(text);
    out << depth << ' ' << el->get_tagName() << " \"" << text << "\" " << p.x << ',' << p.y << ' '
        << p.width << 'x' << p.height;
    for (const char* name : kProperties) {
        const char* value = el->get_style_property(name, false, nullptr);
        if (value)
            out << ' ' << name << '=' << value;
    }
    out << '\n';
    for (size_t i = 0; i < el->get_children_count(); ++i)
        out << DescribeStyles(el->get_child(static_cast<int>(i)), depth + 1);
    return out.str();
}

// The style index serves the litehtml pane only: its pane is made on litehtml.
class LitehtmlLayoutTest : public LayoutTest {
  protected:
    void SetUp() override {
        SetPageEngineSetting(0);
        LayoutTest::SetUp();
    }
};

class StyleIndexTest : public LitehtmlLayoutTest,
                       public ::testing::WithParamInterface<const char*> {
  protected:
    void TearDown() override {
        StyleIndex::SetEnabled(true);
        LitehtmlLayoutTest::TearDown();
    }
    std::string Styled(bool indexed) {
        StyleIndex::SetEnabled(indexed);
        Load(GetParam());
        auto doc = Doc().Document();
        EXPECT_TRUE(doc && doc->root());
        return doc && doc->root() ? DescribeStyles(doc->root()) : std::string();
    }
};

TEST_P(StyleIndexTest, IndexedMatchingGivesWhatFullMatchingGives) {
    std::string whole = Styled(false);
    std::string indexed = Styled(true);
    ASSERT_FALSE(whole.empty());
    ExpectSameLines(whole, indexed, GetParam());
}

INSTANTIATE_TEST_SUITE_P(FixturePages, StyleIndexTest,
                         ::testing::Values("selectors.html", "sheets.html", "text.html",
                                           "tables.html", "attributes.html", "forms.html"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             return n.substr(0, n.rfind('.'));
                         });

// The fixture exercises what it means to: the cases the index could get wrong do
// apply on it (a selector keyed by an id written in another case, a class selector, a
// descendant chain through an id and a class, generated content, !important).
TEST_F(LitehtmlLayoutTest, SelectorFixtureAppliesTheRulesItTests) {
    Load("selectors.html");
    auto doc = Doc().Document();
    ASSERT_TRUE(doc && doc->root());
    auto main = doc->root()->select_one("#main");
    ASSERT_TRUE(main);
    EXPECT_STREQ(main->get_style_property("background-color", false, ""), "#eef");
    auto em = doc->root()->select_one(".note em");
    ASSERT_TRUE(em);
    EXPECT_STREQ(em->get_style_property("color", false, ""), "green");
    auto quote = doc->root()->select_one(".quote");
    ASSERT_TRUE(quote);
    EXPECT_STREQ(quote->get_style_property("font-weight", false, ""), "bold");
    ASSERT_GT(quote->get_children_count(), 0u);
    EXPECT_STREQ(quote->get_child(0)->get_tagName(), "::before");
    auto num = doc->root()->select_one("td.NUM");
    ASSERT_TRUE(num);
    EXPECT_STREQ(num->get_style_property("text-align", false, ""), "right");
}
} // namespace
