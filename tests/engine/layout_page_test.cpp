// Whole pages: HTML and CSS through the document, the cascade and the box tree into
// layout, for the faults that come from how elements become boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/box_tree.h"
#include "platform/engine/cascade.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"
#include "platform/engine/hit_test.h"
#include "platform/engine/layout.h"
#include "platform/engine/paint_list.h"
#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

class FixedFontQuery : public FontMetricsQuery {
  public:
    float XHeight(const ComputedStyle& s) const override { return s.font_size / 2; }
    float ZeroWidth(const ComputedStyle& s) const override { return s.font_size / 2; }
};

// A page styled and laid out with fixed metrics. Its text is set at 16px with lines of
// the font's height (the default sheet's 14px and 1.25 would give 7px glyphs).
struct Page {
    explicit Page(std::string_view html, float width = 800) {
        doc = Document::Parse("<style>html{font-size:16px;line-height:normal}</style>" +
                              std::string(html));
        std::vector<AuthorSheet> sheets;
        for (const PageSheet& ps : FindPageSheets(doc)) {
            if (ps.is_link)
                continue;
            parsed.push_back(std::make_unique<StyleSheet>(StyleSheet::Parse(ps.text)));
            sheets.push_back({parsed.back().get(), ps.media, "", nullptr, {}});
        }
        StyleOptions o;
        o.viewport_width = width;
        o.viewport_height = 600;
        o.metrics = &query;
        styles = StyleDocument(doc, sheets, o);
        tree = BuildBoxTree(doc, styles);
        LayoutOptions lo;
        lo.viewport_width = width;
        lo.viewport_height = 600;
        lo.measurer = &measurer;
        lo.replaced = &sizer;
        lo.contained_layouts = &layouts;
        LayoutTree(tree, lo);
    }

    NodeId Element(std::string_view id) const {
        AtomId atom = doc.find_atom(id);
        for (NodeId n = 0; n < doc.size(); ++n)
            if (doc.is_element(n) && doc.node(n).id_atom == atom && atom != kNoAtom)
                return n;
        return kNoNode;
    }
    BoxId BoxOf(std::string_view id) const {
        NodeId n = Element(id);
        for (BoxId b = 0; b < tree.size(); ++b)
            if (tree.box(b).node == n && n != kNoNode)
                return b;
        return kNoBox;
    }
    const Box& operator[](BoxId id) const { return tree.box(id); }
    const Box& operator[](std::string_view id) const {
        BoxId b = BoxOf(id);
        EXPECT_NE(b, kNoBox) << "no box for #" << id;
        return tree.box(b == kNoBox ? 0 : b);
    }
    // The marker texts of the list items, in tree order.
    std::vector<std::string> Markers() const {
        std::vector<std::string> out;
        for (BoxId b = 0; b < tree.size(); ++b)
            if (tree.box(b).kind == BoxKind::Marker)
                out.emplace_back(tree.text_of(b));
        return out;
    }
    // Every text the tree lays out, generated content included, in tree order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        std::vector<BoxId> stack{0};
        while (!stack.empty()) {
            BoxId id = stack.back();
            stack.pop_back();
            const Box& b = tree.box(id);
            if (b.kind == BoxKind::Text) {
                std::string_view t = tree.text_of(id);
                if (t.find_first_not_of(" \n\t\r") != std::string_view::npos)
                    out.emplace_back(t);
            }
            std::vector<BoxId> kids;
            for (BoxId c = b.first_child; c != kNoBox; c = tree.box(c).next_sibling)
                kids.push_back(c);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back(*it);
        }
        return out;
    }

    FixedFontQuery query;
    FixedMeasurer measurer;
    FixedSizer sizer;
    uint64_t layouts = 0; // boxes laid out in a context of their own
    Document doc;
    std::vector<std::unique_ptr<StyleSheet>> parsed;
    DocumentStyles styles;
    BoxTree tree;
};

TEST(PageLayout, ListNumbers) {
    struct Case {
        const char* fault;
        const char* html;
        std::vector<std::string> markers;
    } cases[] = {
        {"every decimal marker is 0.", "<ol><li>a<li>b<li>c</ol>", {"1. ", "2. ", "3. "}},
        {"start is ignored", "<ol start=5><li>a<li>b</ol>", {"5. ", "6. "}},
        {"value does not renumber the items after it",
         "<ol><li>a<li value=10>b<li>c</ol>",
         {"1. ", "10. ", "11. "}},
        {"reversed does not count down from the number of items",
         "<ol reversed><li>a<li>b<li>c</ol>",
         {"3. ", "2. ", "1. "}},
        {"reversed with start", "<ol reversed start=10><li>a<li>b</ol>", {"10. ", "9. "}},
        {"a nested list does not start again, or the outer one loses its count",
         "<ol><li>a<ol><li>x<li>y</ol><li>b</ol>",
         {"1. ", "1. ", "2. ", "2. "}},
        {"bullets do not change with depth (disc, circle, square)",
         "<ul><li>a<ul><li>b<ul><li>c</ul></ul></ul>",
         {"\u2022 ", "\u25e6 ", "\u25aa "}},
        {"list-style-type alpha and roman",
         "<style>#a li{list-style-type:lower-alpha} #r li{list-style-type:upper-roman}</style>"
         "<ol id=a><li>x<li>y</ol><ol id=r start=4><li>x</ol>",
         {"a. ", "b. ", "IV. "}},
        {"two lists in a row share one count", "<ol><li>a</ol><ol><li>b</ol>", {"1. ", "1. "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Page page(c.html);
        EXPECT_EQ(page.Markers(), c.markers);
    }
}

TEST(PageLayout, GeneratedContentAndCounters) {
    Page page("<style>body{counter-reset:sec} h2{counter-increment:sec}"
              "h2::before{content:counter(sec) \". \"} h2::after{content:\" [\" attr(id) \"]\"}"
              "p::first-letter{font-size:32px}</style>"
              "<h2 id=x>One</h2><h2 id=y>Two</h2><p id=p>Text here</p>");
    EXPECT_EQ(page.Texts(), (std::vector<std::string>{"1. ", "One", " [x]", "2. ", "Two", " [y]",
                                                      "T", "ext here"}));
    // The first letter is a box of its own in its own font.
    const Box& p = page["p"];
    BoxId letter = p.first_child;
    ASSERT_NE(letter, kNoBox);
    EXPECT_EQ(page.tree.box(letter).style->font_size, 32);
}

TEST(PageLayout, FirstLineInItsOwnStyle) {
    Page page("<style>body{margin:0} p{width:100px;margin:0} p::first-line{font-size:32px;"
              "color:red}</style><p id=p>aa bb cc dd</p>");
    auto lines = std::vector<LineBox>(page.tree.lines().begin(), page.tree.lines().end());
    ASSERT_EQ(lines.size(), 2u);
    // 16px glyphs on the first line: "aa bb" (80px) fits, "cc" does not.
    EXPECT_NEAR(lines[0].height, 32, 0.5);
    EXPECT_NEAR(lines[1].y, 32, 0.5);
    const Fragment& first = page.tree.fragments()[lines[0].first_fragment];
    const Fragment& second = page.tree.fragments()[lines[1].first_fragment];
    EXPECT_TRUE(first.edges & Fragment::kFirstLine);
    EXPECT_NEAR(first.width, 80, 0.5);
    EXPECT_FALSE(second.edges & Fragment::kFirstLine);
    EXPECT_NEAR(second.width, 40, 0.5);
    PaintOptions o;
    o.region = {0, 0, 800, 600};
    PaintList list = BuildPaintList(page.tree, o);
    std::vector<std::pair<std::string, float>> texts;
    for (const PaintItem& it : list.items)
        if (it.kind == PaintItem::kText)
            texts.push_back({std::string(list.text(it)), it.style->font_size});
    EXPECT_EQ(texts, (std::vector<std::pair<std::string, float>>{{"aa bb", 32}, {"cc dd", 16}}));
    // Laid out again, the tree gives the same lines (the runs are measured anew).
    LayoutOptions lo;
    lo.viewport_width = 800;
    lo.measurer = &page.measurer;
    const size_t runs = page.tree.runs().size();
    LayoutTree(page.tree, lo);
    EXPECT_EQ(page.tree.lines().size(), 2u);
    EXPECT_EQ(page.tree.runs().size(), runs);
}

TEST(PageLayout, FirstLineReachesTheTextOfElementsInside) {
    // Only the paragraph's own words took the ::first-line style; a link's or an
    // emphasis's words on the first line kept theirs, even what they inherit.
    Page page("<style>body{margin:0} p{width:400px;margin:0} em{color:#00f}"
              "p::first-line{font-size:32px;color:#f00}</style>"
              "<p>aa <a>bb</a> <em>cc</em><br>dd <a>ee</a></p>");
    PaintOptions o;
    o.region = {0, 0, 800, 600};
    PaintList list = BuildPaintList(page.tree, o);
    std::vector<std::tuple<std::string, float, uint32_t>> texts;
    for (const PaintItem& it : list.items)
        if (it.kind == PaintItem::kText)
            texts.push_back({std::string(list.text(it)), it.style->font_size, it.color.rgba()});
    EXPECT_EQ(texts, (std::vector<std::tuple<std::string, float, uint32_t>>{
                         {"aa", 32, 0xff0000ff},
                         {"bb", 32, 0xff0000ff},
                         {"cc", 32, 0x0000ffff}, // its own colour stays
                         {"dd", 16, 0x000000ff},
                         {"ee", 16, 0x000000ff}}));
}

TEST(PageLayout, TableGroupsInDisplayOrder) {
    Page page("<table style='border-spacing:0'>"
              "<tfoot><tr><td id=f>f</td></tr></tfoot>"
              "<tbody><tr><td id=b>b</td></tr></tbody>"
              "<thead><tr><td id=h>h</td></tr></thead></table>");
    EXPECT_LT(page["h"].y, page["b"].y);
    EXPECT_LT(page["b"].y, page["f"].y);
    // The rows do not overlap: each starts where the one above ends.
    EXPECT_NEAR(page["b"].y, page["h"].y + page["h"].height, 0.5);
    EXPECT_NEAR(page["f"].y, page["b"].y + page["b"].height, 0.5);
}

TEST(PageLayout, ColumnElementsGiveWidths) {
    // <col> and <colgroup> widths were dropped: the columns took their content's widths.
    const struct {
        const char *table, *columns;
        float a, b;
    } cases[] = {
        {"", "<col width=120><col style='width:200px'>", 120, 200},
        {"", "<colgroup style='width:150px'><col><col style='width:90px'></colgroup>", 150, 90},
        {"", "<colgroup span=2 width=70></colgroup>", 70, 70},
        {"width:400px", "<col style='width:25%'><col>", 100, 300},
        {"width:400px;table-layout:fixed", "<col width=50><col>", 50, 350},
    };
    for (const auto& c : cases) {
        Page page(std::string("<table style='border-spacing:0;") + c.table + "'>" + c.columns +
                  "<tr><td id=a style='padding:0'>x</td><td id=b style='padding:0'>y</td>"
                  "</tr></table>");
        EXPECT_NEAR(page["a"].width, c.a, 0.5) << c.columns;
        EXPECT_NEAR(page["b"].width, c.b, 0.5) << c.columns;
    }
}

TEST(PageLayout, DocumentationThemeSidebar) {
    // The usual documentation layout: the text column floats at full width and keeps
    // room on the left; the sidebar floats after it with margin-left: -100%.
    Page page("<style>body{margin:0} .wrap{float:left;width:100%}"
              ".body{margin:0 0 0 230px} .side{float:left;width:230px;margin-left:-100%}"
              "</style><div class=wrap id=wrap><div class=body id=text>Words</div></div>"
              "<div class=side id=side>Contents</div>");
    EXPECT_BOX(page, page.BoxOf("wrap"), 0, 0, 800, 16);
    EXPECT_BOX(page, page.BoxOf("text"), 230, 0, 570, 16);
    EXPECT_BOX(page, page.BoxOf("side"), 0, 0, 230, 16);
}

TEST(PageLayout, FlexDocumentationThemeSidebar) {
    // The newer form of the same theme: the wrapper and the sidebar are flex items; a
    // long code line in the text column must not push the sidebar out to the right.
    Page page("<style>body{margin:0} .doc{display:flex} .wrap{float:left;width:100%}"
              ".body{margin:0 0 0 230px} .side{float:left;width:230px;margin-left:-100%}"
              "</style><div class=doc><div class=wrap id=wrap><div class=body id=text>Words "
              "<pre>a_code_line_far_longer_than_the_window_is_wide_____________________________"
              "_____________________________</pre></div></div><div class=side id=side>Contents"
              "</div></div>");
    EXPECT_NEAR(page["wrap"].width, 800, 0.5);
    EXPECT_NEAR(page["side"].x, 0, 0.5);
    EXPECT_NEAR(page["side"].width, 230, 0.5);
    EXPECT_NEAR(page["text"].x, 230, 0.5);
}

TEST(PageLayout, MarginsCollapseThroughListItems) {
    Page page("<style>body{margin:8px} ul{margin:16px 0;padding-left:40px}"
              "p{margin:16px 0}</style><ul><li><p id=p>text</p></li></ul><p id=q>after</p>");
    // body 8, ul 16 and p 16 collapse to 16 at the top; ul's and p's bottoms to 16.
    EXPECT_NEAR(page["p"].y, 16, 0.5);
    EXPECT_NEAR(page["q"].y, 16 + 16 + 16, 0.5);
}

TEST(PageLayout, PlainTextReadsThePageInOrder) {
    Page page("<style>h1::before{content:'1 '} .gone{display:none}</style><h1>Title</h1>\n"
              "<p>some   <b>bold</b>text<span class=gone>hidden</span></p><ul><li>one<li>two</ul>"
              "<table><tr><td>a<td>b</table>");
    EXPECT_EQ(PlainText(page.tree), "1 Title some boldtext one two a b");
}

TEST(PageLayout, ButtonIsOneControl) {
    Page page("<p><button id=b>Go <b>now</b></button></p>");
    const Box& b = page["b"];
    EXPECT_EQ(b.kind, BoxKind::Replaced);
    EXPECT_EQ(b.first_child, kNoBox); // its label is not laid out again as text
}

TEST(PageLayout, LinksUnderThePoint) {
    Page page("<style>body{margin:0}</style><p style='margin:0'>see <a href=/x id=a>the "
              "<b>link</b></a> here</p>");
    // "see " is 32px; the link's words follow.
    HitResult hit = HitTest(page.tree, 36, 8);
    EXPECT_EQ(LinkAt(page.doc, hit.node), page.Element("a"));
    HitResult bold = HitTest(page.tree, 70, 8);
    EXPECT_EQ(LinkAt(page.doc, bold.node), page.Element("a"));
    EXPECT_EQ(LinkAt(page.doc, HitTest(page.tree, 4, 8).node), kNoNode);
}

TEST(PageLayout, InlineBlocksAndFloatsFromTheCascade) {
    Page page("<style>body{margin:0} span.ib{display:inline-block;width:100px;height:20px}"
              "img{float:right}</style><div id=d>a <span class=ib id=ib></span> b"
              "<img id=img width=50 height=40></div>");
    EXPECT_BOX(page, page.BoxOf("ib"), 16, 0, 100, 20);
    EXPECT_NEAR(page["img"].x, 750, 0.5);
}

TEST(PageLayout, HostilePagesLayOutWhole) {
    auto nest = [](const std::string& open, const std::string& close, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += open;
        out += "<i id=deep>deep</i>";
        for (int i = 0; i < n; ++i)
            out += close;
        return out;
    };
    struct Case {
        const char* what;
        std::string html;
    } cases[] = {
        {"inline-blocks", nest("<div style='display:inline-block'>", "</div>", 600)},
        {"tables", nest("<table><tr><td>", "</td></tr></table>", 300)},
        {"floats", nest("<div style='float:left'>", "</div>", 600)},
        {"flex", nest("<div style='display:flex'>", "</div>", 600)},
        {"lists", nest("<ol><li>", "</li></ol>", 600)},
        {"spans", nest("<span style='padding:1px'>", "</span>", 600)},
        {"positioned", nest("<div style='position:absolute;left:1px'>", "</div>", 600)},
        {"huge spans",
         "<table><tr><td colspan=100000 rowspan=100000>a<td>b</table><i id=deep>x</i>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page page(c.html);
        const Box& deep = page["deep"];
        EXPECT_TRUE(std::isfinite(deep.x) && std::isfinite(deep.y));
        // The innermost text got its line.
        bool laid_out = false;
        for (const Fragment& f : page.tree.fragments())
            if (f.box == deep.first_child)
                laid_out = true;
        EXPECT_TRUE(laid_out);
    }
}

TEST(PageLayout, NestedFlexItemsAreLaidOutAFewTimesEach) {
    // Flex containers nested through their items, each level a column with a definite
    // height whose item grows or shrinks to fit it (so is laid out to be measured and
    // then again at its flexed height), in places with a wrapping row between.
    const std::string sheet =
        "<style>body{margin:0}.c{display:flex;flex-direction:column;height:200px}"
        ".r{display:flex;flex-wrap:wrap;align-items:center}.g{flex-grow:1}</style>";
    auto nest = [&](const std::string& levels, const std::string& item_class) {
        std::string open, close;
        for (size_t i = 0; i < levels.size(); ++i) {
            open += "<div class=" + std::string(1, levels[i]) + "><div class=" + item_class +
                    " id=i" + std::to_string(i) + ">x";
            close += "</div></div>";
        }
        return sheet + open + "<i id=deep>deep</i>" + close;
    };
    struct Case {
        const char* what;
        std::string levels; // c: column, r: row
        std::string item_class;
    } cases[] = {
        {"columns whose items grow", "cccccccccccccccc", "g"},
        {"columns whose items shrink", "cccccccccccccccc", "s"},
        {"columns and wrapping rows", "crcrcrcrcrcrcrcrcrcr", "g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page page(nest(c.levels, c.item_class));
        // Each box is laid out about once, not twice per level above it.
        EXPECT_LE(page.layouts, 3 * page.tree.size());
        EXPECT_GE(page.layouts, c.levels.size());
        // And what came out is the layout: every column's item fills its 200px (the
        // ones below grow to it, the ones above shrink to it).
        for (size_t i = 0; i < c.levels.size(); ++i) {
            if (c.levels[i] == 'c' && (c.item_class == "g" || i + 1 < c.levels.size())) {
                EXPECT_NEAR(page["i" + std::to_string(i)].height, 200, 0.01) << "level " << i;
            }
        }
        const Box& deep = page["deep"];
        EXPECT_TRUE(std::isfinite(deep.x) && std::isfinite(deep.y));
    }
}

TEST(PageLayout, BlockInsideAnInlineSplitsTheInline) {
    // The inline box ends before the block and goes on after it, in pieces that take
    // the box's start edge on the first and its end edge on the last; the block sits
    // between them at the level of the section (a <p> would end at the block).
    // Boxes: (x, y, width, height).
    struct Piece {
        const char* id;
        int piece; // which of the element's boxes, in tree order
        float x, y, w, h;
    };
    struct Case {
        const char* fault;
        const char* html;
        int pieces; // boxes of #a
        std::vector<Piece> boxes;
    };
    const std::vector<Case> cases = {
        {"a block in a link is not laid out between the link's two pieces",
         "<section>aa <a id=a>bb<div id=d>cc</div>dd</a> ee</section>",
         2,
         {{"a", 0, 24, 0, 18, 16}, {"d", 0, 0, 16, 800, 20}, {"a", 1, 0, 36, 18, 16}}},
        {"an inline holding a split inline is not split in turn",
         "<section><b id=b>x<a id=a>y<div id=d>z</div></a></b></section>",
         2,
         {{"b", 0, 0, 0, 20, 16},
          {"a", 0, 10, 0, 10, 16},
          {"d", 0, 0, 16, 800, 20},
          {"b", 1, 0, 36, 4, 16},
          {"a", 1, 0, 36, 2, 16}}},
        {"white space between two blocks makes a piece of its own",
         "<section><a id=a>x<div id=d>1</div> <div id=e>2</div>y</a></section>",
         2,
         {{"d", 0, 0, 16, 800, 20}, {"e", 0, 0, 36, 800, 20}, {"a", 1, 0, 56, 10, 16}}},
        {"a flex item is split like an inline box",
         "<div style='display:flex'><a id=a>x<div>y</div></a></div>",
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Page page(std::string("<style>body{margin:0} p{margin:0} div{height:20px}"
                              "a,b{border:0 solid;border-width:0 2px}</style>") +
                  c.html);
        auto piece = [&](const char* id, int n) -> BoxId {
            const NodeId node = page.Element(id);
            for (BoxId b = 0; b < page.tree.size(); ++b)
                if (page.tree.box(b).node == node && node != kNoNode && n-- == 0)
                    return b;
            return kNoBox;
        };
        int count = 0;
        for (BoxId b = 0; b < page.tree.size(); ++b)
            count += page.tree.box(b).node == page.Element("a");
        EXPECT_EQ(count, c.pieces);
        for (const Piece& p : c.boxes) {
            SCOPED_TRACE(std::string("#") + p.id + " piece " + std::to_string(p.piece));
            const BoxId b = piece(p.id, p.piece);
            ASSERT_NE(b, kNoBox);
            EXPECT_BOX(page, b, p.x, p.y, p.w, p.h);
        }
    }
}

TEST(PageLayout, TheWholeBlockInsideALinkIsTheLink) {
    Page page("<style>body{margin:0} p{margin:0}</style>"
              "<section>see <a href=/x id=a>the<div>block</div>end</a> after</section>");
    // The block's line is 16px down: its empty right part is still the link.
    EXPECT_EQ(LinkAt(page.doc, HitTest(page.tree, 600, 24).node), page.Element("a"));
    EXPECT_EQ(LinkAt(page.doc, HitTest(page.tree, 4, 40).node), page.Element("a"));
    EXPECT_EQ(LinkAt(page.doc, HitTest(page.tree, 600, 40).node), kNoNode);
    // The link's rectangle holds its pieces and the block between them.
    const NodeRect r = RectOfNode(page.tree, page.Element("a"));
    EXPECT_NEAR(r.x, 0, 0.5);
    EXPECT_NEAR(r.y, 0, 0.5);
    EXPECT_NEAR(r.width, 800, 0.5);
    EXPECT_NEAR(r.height, 48, 0.5);
}

} // namespace
} // namespace engine::test
