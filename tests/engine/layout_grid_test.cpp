// Grid containers laid out from whole pages: templates, placement, track sizing and
// alignment, each case with the boxes it must give (border boxes, within a pixel) and
// the fault it guards against; and the grid values the cascade must refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/cascade.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"
#include "platform/engine/layout.h"
#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// Runs small HTML pages through parsing, the cascade, box building and layout, then compares boxes
// or computed styles with what is expected. GridPage does all of this in its constructor and keeps
// the results as members, so a test just looks up an element by id. Layout tests compare border
// boxes, while the style test compares an element carrying one declaration with a sibling that has
// none. HalfEmQuery and the fixture's measurer and sizer stand in for real fonts and images, which
// keeps the numbers fixed.
class HalfEmQuery : public FontMetricsQuery {
  public:
    // Half the font size is 8px at the page's 16px text, the same as the glyph width the expected
    // boxes rely on.
    float XHeight(const ComputedStyle& s) const override { return s.font_size / 2; }
    float ZeroWidth(const ComputedStyle& s) const override { return s.font_size / 2; }
};

// A page at 16px text with 8px glyphs and 16px lines, body without margins.
struct GridPage {
    // The order of the steps is fixed by their inputs: sheets are found in the parsed document,
    // styles need the sheets, boxes need the styles, and layout fills in the boxes. The tests here
    // keep the default width, so a block grid without a width of its own is 800px wide.
    explicit GridPage(const std::string& html, float width = 800) {
        // The base rules come first, so a rule of equal specificity in the page itself wins over
        // them.
        doc = Document::Parse(
            "<style>html{font-size:16px;line-height:normal}body{margin:0}</style>" + html);
        std::vector<AuthorSheet> sheets;
        for (const PageSheet& ps : FindPageSheets(doc)) {
            // The sheet list holds plain pointers to the parsed sheets. Owning each through a
            // unique_ptr keeps its address fixed while this vector grows.
            parsed.push_back(std::make_unique<StyleSheet>(StyleSheet::Parse(ps.text)));
            sheets.push_back({parsed.back().get(), ps.media, {}, nullptr, {}});
        }
        StyleOptions o;
        // The cascade and layout must be given the same viewport width, or the two stages would
        // work out sizes for different pages.
        o.viewport_width = width;
        o.metrics = &query;
        styles = StyleDocument(doc, sheets, o);
        tree = BuildBoxTree(doc, styles);
        LayoutOptions lo;
        lo.viewport_width = width;
        lo.measurer = &measurer;
        lo.replaced = &sizer;
        LayoutTree(tree, lo);
    }
    // Finds the first element with this id in node order, or returns kNoNode.
    NodeId Element(std::string_view id) const {
        AtomId atom = doc.find_atom(id);
        // A name the document does not contain has no atom. Testing for that keeps the lookup from
        // matching a node whose id_atom is kNoAtom as well.
        for (NodeId n = 0; n < doc.size(); ++n)
            if (atom != kNoAtom && doc.is_element(n) && doc.node(n).id_atom == atom)
                return n;
        return kNoNode;
    }
    // Returns the first box made for the element, or null when there is no such element or it has
    // no box. The pointer refers into tree, so it must not be used after the page is gone.
    const Box* BoxOf(std::string_view id) const {
        NodeId n = Element(id);
        // Checking n against kNoNode keeps an unknown id from matching a box that belongs to no
        // node.
        for (BoxId b = 0; b < tree.size(); ++b)
            if (n != kNoNode && tree.box(b).node == n)
                return &tree.box(b);
        return nullptr;
    }

    HalfEmQuery query;
    FixedMeasurer measurer;
    FixedSizer sizer;
    Document doc;
    // Owns the sheets the cascade was given pointers to, and keeps them for as long as the styles
    // computed from them.
    std::vector<std::unique_ptr<StyleSheet>> parsed;
    DocumentStyles styles;
    BoxTree tree;
};

// Being a marker, it also means that a box edge expected at exactly -1 cannot be written in the
// table.
constexpr float kAny = -1; // not checked

// Filled by position, so trailing values can be left off, while one skipped in the middle needs
// kAny. {"a", 0, kAny, 100} checks x and width but neither y nor height.
struct Expect {
    const char* id;
    float x = kAny, y = kAny, width = kAny, height = kAny;
};

// One page can carry several expectations. Boxes are found by id, so their order in the list does
// not matter and items without an id go unchecked.
struct Case {
    const char* fault;
    const char* html;
    std::vector<Expect> boxes;
};

// Empty items 20px high, so rows have a size without text.
constexpr const char* kRows20 = "<style>.r>div{height:20px}</style>";

// Each entry is a page plus the boxes that decide whether the fault is present. In the pair on
// sparse and dense flow, two items spanning 2 of 3 columns leave a hole at the end of the first
// row. Sparse flow puts the third item after the second, at (200, 20), while dense flow goes back
// to the hole at (200, 0).
TEST(GridLayout, BoxesOfFixturePages) {
    // Fixed tracks come off first: 400 - 100 leaves 300, shared 1:2 as 100 and 200. Auto tracks
    // start from their content, 32 and 16, and split the remaining 152 of 200 evenly, giving 108
    // and 92. An fr track does not go below its content: thirty glyphs need 240 of 300, so the
    // other track gets 60 rather than half.
    const std::vector<Case> cases = {
        {"fr tracks do not share what the fixed ones leave",
         "<div style='display:grid;width:400px;grid-template-columns:100px 1fr 2fr'>"
         "<div id=a></div><div id=b></div><div id=c></div></div>",
         {{"a", 0, kAny, 100}, {"b", 100, kAny, 100}, {"c", 200, kAny, 200}}},
        {"gaps are put around the tracks, or row and column gaps are swapped",
         "<div class=r style='display:grid;width:410px;grid-template-columns:1fr 1fr;gap:20px "
         "10px'>"
         "<div id=a></div><div id=b></div><div id=c></div><div id=d></div></div>",
         {{"a", 0, 0, 200, 20}, {"b", 210, 0, 200}, {"c", 0, 40}, {"d", 210, 40, 200, 20}}},
        {"legacy grid-gap names are not read",
         "<div class=r style='display:grid;width:410px;grid-template-columns:1fr 1fr;"
         "grid-column-gap:10px;grid-row-gap:5px'><div></div><div id=b></div><div id=c></div></div>",
         {{"b", 210}, {"c", 0, 25}}},
        {"percentage tracks do not resolve against the grid's width",
         "<div style='display:grid;width:400px;grid-template-columns:25% 75%'>"
         "<div id=a></div><div id=b></div></div>",
         {{"a", 0, kAny, 100}, {"b", 100, kAny, 300}}},
        {"repeat() with a count does not repeat the whole track list",
         "<div style='display:grid;grid-template-columns:repeat(2, 50px 20px)'>"
         "<div></div><div></div><div id=c></div><div id=d></div></div>",
         {{"c", 70, kAny, 50}, {"d", 120, kAny, 20}}},
        {"auto-fill does not repeat as many tracks as fit",
         "<div class=r style='display:grid;width:350px;"
         "grid-template-columns:repeat(auto-fill, minmax(100px, 1fr))'>"
         "<div></div><div></div><div id=c></div><div id=d></div></div>",
         {{"c", 233.33f, 0, 116.67f}, {"d", 0, 20, 116.67f}}},
        {"auto-fit keeps the empty repetitions",
         "<div style='display:grid;width:350px;"
         "grid-template-columns:repeat(auto-fit, minmax(100px, 1fr));gap:10px'><div "
         "id=a></div></div>",
         {{"a", 0, kAny, 350}}},
        {"auto tracks do not stretch into what their content leaves",
         "<div style='display:grid;width:200px;grid-template-columns:auto auto'>"
         "<div id=a>aaaa</div><div id=b>bb</div></div>",
         {{"a", 0, 0, 108, 16}, {"b", 108, 0, 92}}},
        {"justify-content start still stretches auto tracks",
         "<div style='display:grid;width:200px;grid-template-columns:auto auto;"
         "justify-content:start'><div id=a>aaaa</div><div id=b>bb</div></div>",
         {{"a", 0, kAny, 32}, {"b", 32, kAny, 16}}},
        {"justify-content center does not move the tracks",
         "<div style='display:grid;width:200px;grid-template-columns:auto auto;"
         "justify-content:center'><div id=a>aaaa</div><div id=b>bb</div></div>",
         {{"a", 76, kAny, 32}, {"b", 108, kAny, 16}}},
        {"an fr track gets narrower than its content",
         "<div style='display:grid;width:300px;grid-template-columns:1fr 1fr'>"
         "<div id=a>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</div><div id=b>b</div></div>",
         {{"a", 0, kAny, 240}, {"b", 240, kAny, 60}}},
        {"fit-content() does not cap the track at its limit",
         "<div style='display:grid;width:400px;grid-template-columns:fit-content(100px) 1fr'>"
         "<div id=a>aaaa aaaa aaaa aaaa</div><div id=b></div></div>",
         {{"a", 0, 0, 100, 32}, {"b", 100, kAny, 300}}},
        {"minmax() does not grow to its maximum before fr tracks take the rest",
         "<div style='display:grid;width:400px;grid-template-columns:minmax(50px, 100px) 1fr'>"
         "<div id=a></div><div id=b></div></div>",
         {{"a", 0, kAny, 100}, {"b", 100, kAny, 300}}},
        {"line numbers do not place an item",
         "<div style='display:grid;grid-template-columns:repeat(3, 100px);"
         "grid-template-rows:repeat(3, 20px)'><div id=a style='grid-column:2 / 4;grid-row:2'>"
         "</div></div>",
         {{"a", 100, 20, 200, 20}}},
        {"negative lines do not count from the end of the explicit grid",
         "<div style='display:grid;grid-template-columns:repeat(3, 100px)'>"
         "<div id=a style='grid-column:1 / -1'></div><div id=b style='grid-column:-2'></div></div>",
         {{"a", 0, kAny, 300}, {"b", 200, kAny, 100}}},
        {"a span does not widen an automatically placed item",
         "<div class=r style='display:grid;grid-template-columns:repeat(3, 100px)'>"
         "<div id=a style='grid-column:span 2'></div><div id=b></div></div>",
         {{"a", 0, 0, 200}, {"b", 200, 0, 100}}},
        {"named areas do not place their items",
         "<div style='display:grid;grid-template-columns:100px 200px;grid-template-rows:20px 30px;"
         "grid-template-areas:\"head head\" \"side main\"'>"
         "<div id=m style='grid-area:main'></div><div id=h style='grid-area:head'></div>"
         "<div id=s style='grid-area:side'></div></div>",
         {{"m", 100, 20, 200, 30}, {"h", 0, 0, 300, 20}, {"s", 0, 20, 100, 30}}},
        {"grid-template's areas form is not read",
         "<div style='display:grid;grid-template:\"a b\" 20px \"c c\" 30px / 50px 60px'>"
         "<div id=c style='grid-area:c'></div><div id=b style='grid-area:b'></div></div>",
         {{"c", 0, 20, 110, 30}, {"b", 50, 0, 60, 20}}},
        {"the grid shorthand's auto-flow form is not read",
         "<div style='display:grid;grid:20px 20px / auto-flow dense 50px'>"
         "<div></div><div id=b></div><div id=c></div></div>",
         {{"b", 0, 20, 50, 20}, {"c", 50, 0, 50, 20}}},
        {"the grid shorthand does not reset what it does not name",
         "<div style='display:grid;grid-auto-flow:column;grid-auto-rows:99px;"
         "grid:auto-flow / 60px 40px'><div></div><div id=b></div><div id=c></div></div>",
         {{"b", 60, 0, 40}, {"c", 0, 0, 60}}},
        {"named lines do not place an item",
         "<div style='display:grid;grid-template-columns:[left] 100px [mid] 100px [right]'>"
         "<div id=a style='grid-column:mid / right'></div></div>",
         {{"a", 100, kAny, 100}}},
        {"an area's -start and -end lines are not named",
         "<div style='display:grid;grid-template-columns:50px 50px 50px;"
         "grid-template-areas:\"x y y\"'><div id=a style='grid-column:y-start / y-end'></div>"
         "<div id=b style='grid-column:x'></div></div>",
         {{"a", 50, kAny, 100}, {"b", 0, kAny, 50}}},
        {"grid-auto-flow column does not fill columns first",
         "<div style='display:grid;grid-auto-flow:column;grid-template-rows:20px 20px;"
         "grid-auto-columns:50px'><div></div><div id=b></div><div id=c></div></div>",
         {{"b", 0, 20, 50, 20}, {"c", 50, 0, 50, 20}}},
        {"sparse placement goes back to fill a hole",
         "<div class=r style='display:grid;grid-template-columns:repeat(3, 100px)'>"
         "<div style='grid-column:span 2'></div><div style='grid-column:span 2'></div>"
         "<div id=c></div></div>",
         {{"c", 200, 20}}},
        {"dense placement does not fill the hole",
         "<div class=r style='display:grid;grid-auto-flow:row dense;"
         "grid-template-columns:repeat(3, 100px)'><div style='grid-column:span 2'></div>"
         "<div style='grid-column:span 2'></div><div id=c></div></div>",
         {{"c", 200, 0}}},
        {"an item locked to a row is placed after the fully automatic ones",
         "<div class=r style='display:grid;grid-template-columns:repeat(3, 100px)'>"
         "<div id=a></div><div id=b style='grid-row:1'></div></div>",
         {{"a", 100, 0}, {"b", 0, 0}}},
        {"grid-auto-rows does not size implicit rows, or is not repeated",
         "<div style='display:grid;grid-template-columns:100px;grid-auto-rows:10px 30px'>"
         "<div></div><div id=b></div><div id=c></div></div>",
         {{"b", 0, 10, 100, 30}, {"c", 0, 40, 100, 10}}},
        {"implicit tracks before the explicit grid are not made",
         "<div class=r style='display:grid;grid-template-columns:100px 100px;"
         "grid-auto-columns:50px'><div id=a style='grid-column:-4'></div><div id=b></div></div>",
         {{"a", 0, 0, 50}, {"b", 50, 0, 100}}},
        {"items do not stretch to their area by default",
         "<div style='display:grid;grid-template-columns:200px;grid-template-rows:100px'>"
         "<div id=a>aa</div></div>",
         {{"a", 0, 0, 200, 100}}},
        {"justify-self and align-self do not place an item in its area",
         "<div style='display:grid;grid-template-columns:200px;grid-template-rows:100px'>"
         "<div id=a style='justify-self:center;align-self:end'>aa</div></div>",
         {{"a", 92, 84, 16, 16}}},
        {"justify-items and align-items do not reach the items",
         "<div style='display:grid;grid-template-columns:200px;grid-template-rows:100px;"
         "justify-items:end;align-items:center'><div id=a>aa</div></div>",
         {{"a", 184, 42, 16, 16}}},
        {"auto margins do not centre an item in its area",
         "<div style='display:grid;grid-template-columns:200px;grid-template-rows:100px'>"
         "<div id=a style='margin:auto'>aa</div></div>",
         {{"a", 92, 42, 16, 16}}},
        {"space-between and align-content end do not move the tracks",
         "<div class=r style='display:grid;width:300px;height:100px;"
         "grid-template-columns:50px 50px;grid-template-rows:20px;justify-content:space-between;"
         "align-content:end'><div id=a></div><div id=b></div></div>",
         {{"a", 0, 80}, {"b", 250, 80}}},
        {"space-evenly does not share the space evenly",
         "<div style='display:grid;width:300px;grid-template-columns:50px 50px;"
         "justify-content:space-evenly'><div id=a></div><div id=b></div></div>",
         {{"a", 66.67f}, {"b", 183.33f}}},
        {"a row is not as high as its content at its column's width",
         "<div id=g style='display:grid;grid-template-columns:80px 80px'>"
         "<div id=a>aaaa aaaa aaaa</div><div id=b>b</div></div>",
         {{"a", 0, 0, 80, 32}, {"b", 80, 0, 80, 32}, {"g", 0, 0, kAny, 32}}},
        {"an item's percentage height does not resolve against its area",
         "<div style='display:grid;grid-template-rows:100px;grid-template-columns:50px'>"
         "<div id=a style='height:50%'></div></div>",
         {{"a", 0, 0, 50, 50}}},
        {"percentage rows do not resolve against a definite height",
         "<div style='display:grid;height:200px;grid-template-rows:25% 1fr'>"
         "<div id=a></div><div id=b></div></div>",
         {{"a", 0, 0, kAny, 50}, {"b", 0, 50, kAny, 150}}},
        {"min-height does not stretch the auto rows",
         "<div style='display:grid;min-height:100px;grid-template-rows:auto 20px'>"
         "<div id=a></div><div id=b></div></div>",
         {{"a", 0, 0, kAny, 80}, {"b", 0, 80, kAny, 20}}},
        {"an inline grid is not as wide as its tracks",
         "<div><span id=g style='display:inline-grid;grid-template-columns:50px 70px'>"
         "<span></span></span></div>",
         {{"g", 0, kAny, 120}}},
        {"a floated grid does not shrink to its auto tracks' content",
         "<div id=g style='display:grid;float:left;grid-template-columns:auto auto'>"
         "<div>aaaa</div><div id=b>bb</div></div>",
         {{"g", 0, 0, 48, 16}, {"b", 32, 0, 16}}},
        {"text directly in a grid does not become an item",
         "<div style='display:grid;grid-template-columns:100px 100px'>loose<div id=b>b</div></div>",
         {{"b", 100, 0, 100}}},
        {"an absolute child of a positioned grid is not placed in the area of its lines (an "
         "auto line is the padding edge)",
         "<div style='display:grid;position:relative;padding:5px;grid-template-columns:50px "
         "100px;grid-template-rows:20px 30px'><div></div>"
         "<div id=a style='position:absolute;grid-column:2 / 3;grid-row:2 / 3;inset:0'></div>"
         "<div id=b style='position:absolute;grid-column:2;top:0;left:0;right:0;height:10px'>"
         "</div></div>",
         {{"a", 55, 25, 100, 30}, {"b", 55, 0, 745, 10}}},
        {"a huge line number or repeat count is not bounded",
         "<div style='display:grid;grid-template-columns:repeat(100000, 10px)'>"
         "<div id=a style='grid-column:100000'></div>"
         "<div id=b style='grid-row:-100000 / span 100000'></div></div>",
         {{"a", 9990, kAny, 10}, {"b", kAny, 0}}},
    };
    // A page is built afresh for each case, so ids such as a and b can be reused throughout the
    // table.
    for (const Case& c : cases) {
        // The row rule goes in front of every page but affects just the children of a container
        // with class r; the other cases size their rows by themselves.
        GridPage page(std::string(kRows20) + c.html);
        for (const Expect& e : c.boxes) {
            const Box* b = page.BoxOf(e.id);
            // This has to be an ASSERT because the box is dereferenced below. It ends the whole
            // test, so later cases do not run, whereas a wrong size further down is reported and
            // the loop goes on.
            ASSERT_NE(b, nullptr) << c.fault << ": no box #" << e.id;
            auto near = [&](const char* what, float got, float want) {
                if (want != kAny) {
                    // The 1px tolerance absorbs rounding in cases with thirds, such as 350 / 3 =
                    // 116.67 for the auto-fill tracks.
                    EXPECT_NEAR(got, want, 1.0f) << c.fault << ": #" << e.id << " " << what;
                }
            };
            // Example for x: with space-evenly, two 50px tracks in 300px leave 200, split into
            // three parts of 66.67. The second track then starts at 66.67 + 50 + 66.67 = 183.33.
            near("x", b->x, e.x);
            // Example for y: grid-auto-rows of 10px 30px repeats as 10, 30, 10, so the second item
            // starts at 10 and the third at 40.
            near("y", b->y, e.y);
            // Example for width: the absolute item with no end line runs from column 2, at 5 + 50
            // = 55, to the padding edge at 800, which is 745.
            near("width", b->width, e.width);
            // Example for height: nineteen glyphs need 152px, but fit-content stops the track at
            // 100. Two words of 72px fit on a line and three do not, so the text takes two lines,
            // 32px.
            near("height", b->height, e.height);
        }
    }
}

// Many items in one column: the rows stop at the bound and the items past it share
// the last row, instead of the grid growing (and costing) without end.
TEST(GridLayout, ManyItemsStayWithinTheTrackBound) {
    // With rows 1px high and no gaps, an item's y equals the number of rows above it, so the check
    // can compare y with a track count directly.
    std::string html = "<div style='display:grid;grid-template-columns:1px;grid-auto-rows:1px'>";
    for (int i = 0; i < 3000; ++i)
        html += i == 2999 ? "<div id=last></div>" : "<div></div>";
    html += "</div>";
    GridPage page(html);
    const Box* last = page.BoxOf("last");
    ASSERT_NE(last, nullptr);
    // An upper limit is enough here: the test does not fix the exact row, so it holds for
    // whichever row within the bound the surplus items share.
    EXPECT_LE(last->y, float(kGridMaxTracks));
}

// A refused declaration must leave no trace. Both divs have the same parent and tag, so their
// computed styles can differ only through the declaration on a, and comparing whole styles avoids
// naming the property each entry touches.
TEST(GridStyle, InvalidValuesAreDropped) {
    struct Value {
        // An entry marked valid must set something other than the initial value. Otherwise the two
        // styles would be equal and the declaration would look refused.
        const char* declaration;
        bool valid;
    } values[] = {
        {"grid-template-columns: 10px [a b] 1fr repeat(2, minmax(10px, 20%))", true},
        {"grid-template-columns: repeat(auto-fill, 1fr)", false}, // not a fixed size
        {"grid-template-columns: repeat(0, 10px)", false},
        {"grid-template-columns: repeat(auto-fill, 10px) repeat(auto-fit, 10px)", false},
        {"grid-template-columns: minmax(1fr, 10px)", false},
        {"grid-template-columns: -10px", false},
        {"grid-template-areas: \"a b\" \"a a\"", false}, // not a rectangle
        {"grid-template-areas: \"a b\" \"c\"", false},   // rows of different lengths
        {"grid-template-areas: \"a . b\" \"a . b\"", true},
        {"grid-template-areas: \"a ! b\"", false},
        {"grid-column: span 0", false},
        {"grid-column: span -1", false},
        {"grid-row: 0", false},
        {"grid-row: 2 / span name 3", true},
        {"grid-area: a / b / c / d / e", false},
        {"grid-auto-flow: column dense", true},
        {"grid-auto-flow: row column", false},
        {"justify-self: space-between", false},
        {"justify-items: center", true},
    };
    for (const Value& v : values) {
        // The style attribute is in single quotes so that declarations can contain the
        // double-quoted strings of grid-template-areas; a single quote in an entry would end the
        // attribute early.
        GridPage page(std::string("<div id=a style='") + v.declaration +
                      "'></div><div id=b></div>");
        const ComputedStyle* a = page.styles.style(page.Element("a"));
        const ComputedStyle* b = page.styles.style(page.Element("b"));
        // Both pointers are dereferenced next, so a missing style has to stop the test.
        ASSERT_TRUE(a && b);
        // Differing styles mean the declaration was accepted. For "grid-row: 0" the styles must be
        // equal, since 0 is not a line number, while "grid-row: 2 / span name 3" must make them
        // differ.
        EXPECT_EQ(!(*a == *b), v.valid) << v.declaration;
    }
}

} // namespace
} // namespace engine::test
