// A page read as it arrives on our engine: its beginning is laid out before the rest has
// come, later parts are appended without laying out again the boxes above them, and the
// page comes out as it does parsed in one go (lists numbered on, classes and sheets that
// appear late, a rule that looks ahead, a table, floats, bytes that are not UTF-8).
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/engine/cascade.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/hit_test.h"
#include "platform/engine/layout.h"
#include "platform/html/engine_pane_document.h"

namespace {
constexpr int kWidth = 640, kHeight = 480;

std::string Words(int n) {
    std::string out;
    static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "elit", "sed"};
    for (int i = 0; i < 40; ++i) {
        out += words[(n + i) % 7];
        out += ' ';
    }
    return out;
}

std::string Paragraphs(int from, int to, const std::string& attrs = "") {
    std::string out;
    for (int i = from; i < to; ++i)
        out += "<p id=p" + std::to_string(i) + attrs + ">Paragraph " + std::to_string(i) + " " +
               Words(i) + "</p>\n";
    return out;
}

// The page laid out in one go through the engine, as the pane does it.
struct WholePage {
    engine::Document doc;
    std::vector<std::unique_ptr<engine::StyleSheet>> parsed;
    std::unique_ptr<engine::DocumentStyles> styles;
    engine::BoxTree tree;
    FixedTextMeasurer measurer;
    explicit WholePage(const std::string& utf8) : doc(engine::Document::Parse(utf8)) {
        std::vector<engine::AuthorSheet> sheets;
        for (const engine::PageSheet& ps : engine::FindPageSheets(doc)) {
            parsed.push_back(
                std::make_unique<engine::StyleSheet>(engine::StyleSheet::Parse(ps.text)));
            sheets.push_back({parsed.back().get(), std::string(ps.media), "", nullptr, {}});
        }
        engine::StyleOptions options;
        options.viewport_width = kWidth;
        options.viewport_height = kHeight;
        styles =
            std::make_unique<engine::DocumentStyles>(engine::StyleDocument(doc, sheets, options));
        tree = engine::BuildBoxTree(doc, *styles);
        engine::LayoutOptions lo;
        lo.viewport_width = kWidth;
        lo.viewport_height = kHeight;
        lo.measurer = &measurer;
        engine::LayoutTree(tree, lo);
    }
};

// Every element with an id, by id.
std::map<std::string, engine::NodeId> Ids(const engine::Document& doc) {
    std::map<std::string, engine::NodeId> out;
    for (engine::NodeId n = 0; n < doc.size(); ++n)
        if (doc.is_element(n))
            if (auto id = doc.attr(n, engine::Attr::id))
                out.emplace(std::string(*id), n);
    return out;
}

// Feeds `page` in pieces of `piece` bytes, taking each part whose bytes are in; `early`
// runs once the first `earlyAt` bytes are in, before the end.
void Feed(EnginePaneDocument& doc, const std::string& page, size_t piece, size_t earlyAt = 0,
          const std::function<void()>& early = {}) {
    doc.SetViewport(kWidth, kHeight);
    bool ran = false;
    for (size_t at = 0; at < page.size(); at += piece) {
        doc.AddText(std::string_view(page).substr(at, piece));
        for (int guard = 0; guard < 1000 && doc.Advance(kWidth); ++guard) {
        }
        if (early && !ran && at + piece >= earlyAt) {
            early();
            ran = true;
        }
    }
    doc.End(kWidth);
}

TEST(EnginePageParts, TheFirstScreenIsLaidOutBeforeTheRestAndTheBoxesAboveStay) {
    const std::string page = "<html><head><title>Parts</title><style>p { margin: 6px 0 }"
                             "</style></head><body>\n" +
                             Paragraphs(0, 1500) + "</body></html>";
    ASSERT_GT(page.size(), 300000u);
    EnginePaneDocument doc;
    doc.CountBoxLayouts(true);
    Feed(doc, page, 8192, 48 * 1024, [&] {
        // A screen and more is laid out; the end of the page is not there yet.
        ASSERT_TRUE(doc.HasDocument());
        EXPECT_FALSE(doc.Ended());
        EXPECT_GE(doc.ContentHeight(), kHeight);
        const std::string text = doc.PlainText();
        EXPECT_NE(text.find("Paragraph 0 lorem"), std::string::npos);
        EXPECT_EQ(text.find("Paragraph 1499"), std::string::npos);
    });
    EXPECT_GT(doc.Parts(), 4u);
    EXPECT_NE(doc.PlainText().find("Paragraph 1499"), std::string::npos);
    // Each paragraph was laid out once, but for the one open where a part ended (the next
    // part's first tag closes it): above the parts that came later, nothing moved.
    const engine::BoxTree& tree = *doc.Tree();
    const auto ids = Ids(*doc.Doc());
    size_t twice = 0, found = 0;
    for (engine::BoxId b = 0; b < tree.size(); ++b) {
        engine::NodeId n = tree.box(b).node;
        if (n == engine::kNoNode || doc.Doc()->tag(n) != engine::Tag::p)
            continue;
        ++found;
        ASSERT_LT(b, doc.BoxLayouts().size());
        EXPECT_LE(doc.BoxLayouts()[b], 2u) << "box " << b;
        twice += doc.BoxLayouts()[b] == 2;
    }
    EXPECT_EQ(found, 1500u);
    EXPECT_LE(twice, doc.Parts());
    const engine::NodeId first = ids.at("p0");
    for (engine::BoxId b = 0; b < tree.size(); ++b) {
        if (tree.box(b).node == first) {
            EXPECT_EQ(doc.BoxLayouts()[b], 1u) << "the first paragraph was laid out once";
        }
    }
}

TEST(EnginePageParts, APageInPartsComesOutAsParsedWhole) {
    const std::string head = "<html><head><style>p { margin: 4px 0 } .late { margin-left: 40px }"
                             " li { padding: 1px } #wrap { padding: 3px; border: 1px solid }"
                             "</style>";
    std::string table = "<table id=tab border=1>";
    for (int r = 0; r < 800; ++r)
        table += "<tr><td id=c" + std::to_string(r) + ">row " + std::to_string(r) + "</td><td>" +
                 Words(r) + "</td></tr>\n";
    table += "</table>\n";
    // One paragraph of lines broken by <br>, as release notes are written.
    std::string notes = "<div class=chapter><div id=notes><p id=long>";
    for (int i = 0; i < 2500; ++i)
        notes += "release note " + std::to_string(i) + " " + Words(i).substr(0, 40) + "<br>\n";
    notes += "</p></div></div>\n";
    std::string list = "<ol id=list>";
    for (int i = 0; i < 2500; ++i)
        list += "<li id=li" + std::to_string(i) + ">item " + Words(i).substr(0, 60) + "\n";
    list += "</ol>\n";
    struct Case {
        const char* name;
        std::string page;
        bool inParts;
    };
    const Case cases[] = {
        {"paragraphs", head + "</head><body>" + Paragraphs(0, 1200) + "</body></html>", true},
        {"wrapper and list, numbered on",
         head + "</head><body><div id=wrap><h2 id=h>Items</h2>" + list + Paragraphs(0, 300) +
             "</div><p id=after>after the wrapper</p>" + Paragraphs(300, 600) + "</body>",
         true},
        {"a class and a sheet that come late",
         head + "</head><body>" + Paragraphs(0, 600) + Paragraphs(600, 700, " class=late") +
             "<style>p { margin-top: 9px }</style>" + Paragraphs(700, 1200),
         true},
        {"a rule that looks ahead",
         "<style>li:last-child { margin-bottom: 30px } p:empty { height: 5px }</style>" + list +
             Paragraphs(0, 500),
         false},
        {"a long table", head + "<body>" + Paragraphs(0, 200) + table + Paragraphs(200, 900), true},
        {"a long paragraph of broken lines",
         head + "<body>" + Paragraphs(0, 100) + notes + "<p id=end>end</p>", true},
        {"floats above",
         head + "<body><div id=fl style='float:left;width:90px;height:300px'></div>" +
             Paragraphs(0, 1200) + "<div id=fr style='float:right;width:50px;height:40px'>" +
             "</div>" + Paragraphs(1200, 1300),
         true},
        {"bytes that are not UTF-8 further on",
         head + "<body>" + Paragraphs(0, 700) + "<p id=odd>caf\xe9 cr\xe8me</p>" +
             Paragraphs(700, 900),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.page.size(), 150000u);
        EnginePaneDocument doc;
        Feed(doc, c.page, 16384);
        ASSERT_TRUE(doc.HasDocument() && doc.Tree());
        EXPECT_FALSE(doc.Pending());
        // Read in parts, or (a rule that looks ahead, bytes that turn out not UTF-8)
        // parsed whole once in.
        EXPECT_EQ(doc.Parts() > 1, c.inParts) << doc.Parts();
        WholePage whole(doc.Source());
        // The same boxes in the same places, the list markers numbered alike.
        EXPECT_EQ(engine::PlainText(*doc.Tree()), engine::PlainText(whole.tree));
        const auto ours = Ids(*doc.Doc()), theirs = Ids(whole.doc);
        EXPECT_EQ(ours.size(), theirs.size());
        int differing = 0;
        for (const auto& [id, node] : theirs) {
            auto it = ours.find(id);
            ASSERT_NE(it, ours.end()) << id;
            engine::NodeRect a = engine::RectOfNode(*doc.Tree(), it->second);
            engine::NodeRect b = engine::RectOfNode(whole.tree, node);
            if (a.found != b.found || std::abs(a.x - b.x) > 0.01f || std::abs(a.y - b.y) > 0.01f ||
                std::abs(a.width - b.width) > 0.01f || std::abs(a.height - b.height) > 0.01f) {
                if (++differing < 4)
                    ADD_FAILURE() << id << " at " << a.x << "," << a.y << " " << a.width << "x"
                                  << a.height << ", whole: " << b.x << "," << b.y << " " << b.width
                                  << "x" << b.height;
            }
        }
        EXPECT_EQ(differing, 0);
        // A block laid out again as the page grew leaves its lines from before behind for
        // a while only: never as many as a quarter of the lines the tree holds.
        size_t used = 0;
        for (const engine::Box& b : doc.Tree()->boxes())
            used += b.line_count;
        EXPECT_LT((doc.Tree()->lines().size() - used) * 4, doc.Tree()->lines().size());
        // As tall as the page laid out in one go.
        const engine::Box& root = whole.tree.box(0);
        EXPECT_EQ(doc.ContentHeight(),
                  static_cast<int>(std::ceil(root.y + root.height + root.margin.bottom)));
    }
}
} // namespace
