// The headless pane on the page engine: the fixture pages report each picture and sheet
// once, under cookies in page order; pictures, failures, sheets, anchors and zoom lay the
// page out again; a point on a link finds it; the page is as large as what it draws; find
// reads the shown text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/hit_test.h"
#include "platform/headless/headless.h"
#include "platform/html/engine_pane_document.h"
#include "platform/html_pane.h"
#include "support/temp_env.h"

namespace {
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/pages/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one pane did with one page: the parent's notices and the driver's event lines.
struct PageRun {
    std::vector<std::string> notices, events, links;
    std::string text;
};

class EnginePaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Create(WindowKind::Child, nullptr, Rect{0, 0, 640, 480}, 1));
        parent.OnNotify([this](const NotifyHeader& h) -> LResult {
            auto& nm = reinterpret_cast<const NmHtmlView&>(h);
            notices.push_back(std::to_string(h.code) + " " + (nm.target ? nm.target : "") + " " +
                              std::to_string(nm.cookie));
            return 0;
        });
    }
    HeadlessHtmlPane* Open() {
        window = CreateHtmlPane(parent, 103, u"HTML1", Rect{0, 0, 640, 480});
        return window ? hl.FindPane(103) : nullptr;
    }
    void Load(const std::string& html, const char16_t* base = u"http://127.0.0.1:9/pages/p.html") {
        window->SendMessage(WM_SETTEXT, 0, 0);
        window->SendMessage(DTM_SETBASEURL, 0, reinterpret_cast<LParam>(base));
        window->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(html.c_str()));
        window->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    }
    PageRun LoadWith(const std::string& html) {
        notices.clear();
        HeadlessHtmlPane* pane = Open();
        size_t first = hl.Events().size();
        Load(html);
        PageRun run;
        run.notices = notices;
        run.events.assign(hl.Events().begin() + first, hl.Events().end());
        run.links = pane->Links();
        run.text = pane->PlainText();
        window.reset();
        return run;
    }
    void Sheet(uint32_t cookie, const std::string& css) {
        StyleSheetInfo info{cookie, css.data(), css.size()};
        window->SendMessage(DTM_SETSTYLESHEET, 0, reinterpret_cast<LParam>(&info));
    }
    // The box of the element with id `id` on the engine pane (nullptr when it has none).
    const engine::Box* BoxOf(HeadlessHtmlPane* pane, const std::string& id) {
        EnginePaneDocument* doc = pane ? pane->EngineDocument() : nullptr;
        const engine::Document* page = doc ? doc->Doc() : nullptr;
        for (engine::NodeId n = 0; page && doc->Tree() && n < page->size(); ++n)
            if (page->is_element(n) && page->attr(n, engine::Attr::id) == std::string_view(id))
                for (const engine::Box& b : doc->Tree()->boxes())
                    if (b.node == n)
                        return &b;
        return nullptr;
    }
    uint32_t Colour(HeadlessHtmlPane* pane, const std::string& id) {
        const engine::Box* b = BoxOf(pane, id);
        return b && b->style ? b->style->color.rgba() >> 8 : 0xdeadbeef;
    }
    void Image(uint32_t cookie, int w, int h) {
        auto* bitmap = new Bitmap;
        bitmap->width = w;
        bitmap->height = h;
        bitmap->pixels.assign(size_t(w) * h, 0xff808080u);
        InlineImageInfo info{cookie, h, w, bitmap, true, nullptr};
        window->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info));
    }

    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    Window parent;
    std::unique_ptr<Window> window;
    std::vector<std::string> notices;
};

TEST_F(EnginePaneTest, FixturePagesReportEachPictureAndSheetOnceInPageOrder) {
    for (const char* page : {"images.html", "sheets.html", "text.html", "headings.html",
                             "attributes.html", "selectors.html", "tables.html", "forms.html"}) {
        SCOPED_TRACE(page);
        const std::string html = Fixture(page);
        ASSERT_FALSE(html.empty());
        PageRun run = LoadWith(html);
        // Pictures (1126) and sheets (1127) each count their cookies from 1, and each
        // notice has its event line.
        std::map<std::string, uint32_t> next{{"1126", 1}, {"1127", 1}};
        size_t images = 0;
        for (const std::string& n : run.notices) {
            std::string code = n.substr(0, n.find(' '));
            ASSERT_TRUE(next.count(code)) << n;
            EXPECT_EQ(n.substr(n.rfind(' ') + 1), std::to_string(next[code]++)) << n;
            images += code == "1126";
        }
        std::string end =
            "end images=" + std::to_string(images) + " links=" + std::to_string(run.links.size());
        EXPECT_NE(
            std::find_if(run.events.begin(), run.events.end(),
                         [&end](const std::string& e) { return e.find(end) != std::string::npos; }),
            run.events.end())
            << end;
        EXPECT_FALSE(run.text.empty());
    }
}

TEST_F(EnginePaneTest, ImagesAndLinksOfAPage) {
    PageRun own = LoadWith(Fixture("images.html"));
    const std::vector<std::string> images = {"1126 sized.png 1",   "1126 unsized.png 2",
                                             "1126 missing.png 3", "1126 half.png 4",
                                             "1126 cellbg.png 5",  "1126 cssbg.png 6"};
    EXPECT_EQ(own.notices, images);
    PageRun links = LoadWith("<p>See <a href='a.html'>one</a>, <a name=x>no link</a> and "
                             "<a href=\"b.html#x\">two</a>.<script>no text</script>");
    EXPECT_EQ(links.links, (std::vector<std::string>{"a.html", "b.html#x"}));
    EXPECT_EQ(links.text, "See one, no link and two.");
}

TEST_F(EnginePaneTest, PicturesFailuresAndSheetsLayThePageOutAgain) {
    HeadlessHtmlPane* pane = Open();
    ASSERT_TRUE(pane);
    Load("<link rel=stylesheet href=late.css><img src=a.png><p id=p>text</p>"
         "<div class=gone>hidden later</div>");
    ASSERT_EQ(notices, (std::vector<std::string>{"1126 a.png 1",
                                                 "1127 http://127.0.0.1:9/pages/late.css 1"}));
    window->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>("p"));
    ASSERT_TRUE(pane->ScrollFound());
    // A tall picture pushes the paragraph down: the page is laid out again.
    Image(1, 30, 900);
    ASSERT_EQ(pane->Images().size(), 1u);
    EXPECT_EQ(pane->Images()[0].state, HeadlessHtmlPane::Image::State::Shown);
    EXPECT_EQ(pane->Images()[0].shownHeight, 900);
    window->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>("p"));
    EXPECT_GT(pane->ScrollY(), 400) << "the paragraph now lies below the picture";
    // The sheet hides a block: restyled, its text is gone.
    EXPECT_NE(pane->PlainText().find("hidden later"), std::string::npos);
    Sheet(1, ".gone { display: none }");
    EXPECT_EQ(pane->PlainText().find("hidden later"), std::string::npos);
    EXPECT_NE(pane->PlainText().find("text"), std::string::npos);
    // Unknown cookies are refused.
    EXPECT_EQ(window->SendMessage(DTM_IMAGEFAIL, 0, 77), 0);
    // Zoom lays out anew and is bounded.
    EXPECT_EQ(window->SendMessage(DTM_SETZOOM, 500, 0), 300);
    EXPECT_EQ(pane->ZoomPercent(), 300);
}

TEST_F(EnginePaneTest, ImportedSheetsHoldOnlyWhereTheirMediaListsMatch) {
    HeadlessHtmlPane* pane = Open();
    ASSERT_TRUE(pane);
    Load("<style>@import 'all.css'; @import 'print.css' print;"
         "@import 'wide.css' (min-width: 5000px);"
         "@import 'narrow.css' screen and (max-width: 5000px);</style>"
         "<p id=all>a</p><p id=print>b</p><p id=wide>c</p><p id=inner>d</p>"
         "<p id=narrow>e</p><p id=deep>f</p><p id=deeper>g</p>");
    // A print-only import is not even asked for.
    EXPECT_EQ(notices, (std::vector<std::string>{"1127 http://127.0.0.1:9/pages/all.css 1",
                                                 "1127 http://127.0.0.1:9/pages/wide.css 2",
                                                 "1127 http://127.0.0.1:9/pages/narrow.css 3"}));
    auto sheet = [&](const std::string& name, const std::string& css) {
        for (const PaneSheet& s : pane->EngineDocument()->Sheets())
            if (s.url == "http://127.0.0.1:9/pages/" + name)
                return Sheet(s.cookie, css);
        ADD_FAILURE() << "no sheet " << name;
    };
    sheet("all.css", "#all { color: #000011 }");
    // What a sheet under a media list imports holds only under that list too.
    sheet("wide.css", "@import 'inner.css'; #wide { color: #000033 }");
    sheet("narrow.css", "@import 'deep.css'; @import 'deeper.css' (max-width: 10px);"
                        "@import 'printed.css' print; #narrow { color: #000044 }");
    sheet("inner.css", "#inner { color: #000077 }");
    sheet("deep.css", "#deep { color: #000055 }");
    sheet("deeper.css", "#deeper { color: #000066 }");
    EXPECT_EQ(pane->EngineDocument()->ActiveSheetFetches(), 0);
    EXPECT_EQ(pane->EngineDocument()->Sheets().size(), 6u) << "no print-only sheet";
    struct Case {
        const char* id;
        uint32_t colour;
    } cases[] = {{"all", 0x000011},    {"print", 0},       {"wide", 0},  {"inner", 0},
                 {"narrow", 0x000044}, {"deep", 0x000055}, {"deeper", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Colour(pane, c.id), c.colour) << c.id;
    // Restyled again (a zoom), the kept sheets give the same.
    window->SendMessage(DTM_SETZOOM, 120, 0);
    for (const Case& c : cases)
        EXPECT_EQ(Colour(pane, c.id), c.colour) << c.id << " after the restyle";
}

TEST_F(EnginePaneTest, ExAndChAreTheFontsOwnXHeightAndZeroWidth) {
    HeadlessHtmlPane* pane = Open();
    ASSERT_TRUE(pane);
    // The fixed metrics headless: an x-height of half the size, whole px down; a "0" half
    // the size wide, six tenths in monospace (half an em each without the font's answer).
    Load("<div id=ex style='font-size:15px;width:10ex;height:2ex'></div>"
         "<div id=ch style='font-family:monospace;font-size:20px;width:10ch'></div>"
         "<div id=sans style='font-size:20px;width:10ch'></div>");
    struct Case {
        const char* id;
        float width;
    } cases[] = {{"ex", 70}, {"ch", 120}, {"sans", 100}};
    for (const Case& c : cases) {
        const engine::Box* b = BoxOf(pane, c.id);
        ASSERT_TRUE(b) << c.id;
        EXPECT_FLOAT_EQ(b->width, c.width) << c.id;
    }
    EXPECT_FLOAT_EQ(BoxOf(pane, "ex")->height, 14);
}

TEST_F(EnginePaneTest, ZoomKeepsTheWordAtTheTopWhereverItsLineNowIs) {
    // A long paragraph whose lines wrap anew at each size, the marked word first on its
    // line, then a picture of a fixed size that the zoom leaves as it is: the place is
    // neither a line's number nor a share of the page's height.
    std::string html = "<p>";
    for (int i = 0; i < 600; ++i)
        html += i == 300 ? "<br><span id=mark>w300</span> " : "w" + std::to_string(i) + " ";
    html += "</p><img src=a.png width=20 height=3000>";
    HeadlessHtmlPane* pane = Open();
    ASSERT_TRUE(pane);
    Load(html);
    auto markTop = [&] {
        window->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>("mark"));
        return pane->ScrollY();
    };
    const int place = markTop();
    ASSERT_GT(place, 200);
    for (int zoom : {200, 50, 300}) {
        SCOPED_TRACE(zoom);
        EXPECT_EQ(window->SendMessage(DTM_SETZOOM, zoom, 0), zoom);
        const int scroll = pane->ScrollY();
        EXPECT_NEAR(markTop(), scroll, 1) << "the marked word's line is at the top";
        EXPECT_NE(scroll, place);
        window->SendMessage(DTM_SETZOOM, 100, 0);
        EXPECT_NEAR(pane->ScrollY(), place, 1) << "back at its own size, the same place";
    }
}

TEST_F(EnginePaneTest, APictureOfTheSizeItWasLaidOutAtLeavesTheLayoutStanding) {
    const struct {
        const char* attrs;
        int width, height;
        bool resized;
    } cases[] = {
        {"width=40 height=30", 40, 30, false},
        // The box keeps the size its style gives; the picture is drawn into it.
        {"width=40 height=30", 80, 60, false},
        {"width=40 height=30 style='height:auto'", 80, 60, true},
        {"width=40", 40, 30, true},
        {"", 40, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attrs) + " " + std::to_string(c.width));
        EnginePaneDocument doc;
        doc.AddText("<body style='margin:0'><p>before <img src=a.png " + std::string(c.attrs) +
                    "> after</p><p id=next>next</p>");
        doc.End(400);
        std::vector<PaneImage> asked = doc.TakeImageRequests();
        ASSERT_EQ(asked.size(), 1u);
        engine::NodeId next = engine::kNoNode;
        for (engine::NodeId n = 0; n < doc.Doc()->size(); ++n)
            if (doc.Doc()->is_element(n) && doc.Doc()->tag(n) == engine::Tag::p)
                next = n;
        const engine::NodeRect before = engine::RectOfNode(*doc.Tree(), next);
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->width = c.width;
        bitmap->height = c.height;
        bitmap->pixels.assign(size_t(c.width) * size_t(c.height), 0xff0000ffu);
        bool resized = !c.resized;
        ASSERT_TRUE(doc.SetImage(asked[0].cookie, bitmap, &resized));
        EXPECT_EQ(resized, c.resized);
        // Where the picture says the layout stands, a new one agrees.
        doc.Layout(400);
        const engine::NodeRect after = engine::RectOfNode(*doc.Tree(), next);
        if (!c.resized) {
            EXPECT_EQ(after.y, before.y);
        }
    }
}

TEST_F(EnginePaneTest, APointOnALinkFindsIt) {
    EnginePaneDocument doc;
    doc.AddText("<body style='margin:0'><p style='margin:0'>plain "
                "<a href='one.html'>first</a></p><p style='margin:0'><a href=two.html>"
                "second</a></p>");
    doc.End(400);
    ASSERT_EQ(doc.Links().size(), 2u);
    // Fixed metrics: 16 px text, half an em a character; "plain " is 6 characters.
    size_t index = 99;
    EXPECT_EQ(doc.LinkAt(6 * 8 + 4, 8, &index), "one.html");
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(doc.LinkAt(2, 8), "") << "the plain word is no link";
    // The second link's own box, wherever the lines put it.
    engine::NodeId second = engine::kNoNode;
    for (engine::NodeId n = 0; n < doc.Doc()->size(); ++n)
        if (doc.Doc()->is_element(n) && doc.Doc()->tag(n) == engine::Tag::a)
            second = n;
    engine::NodeRect r = engine::RectOfNode(*doc.Tree(), second);
    ASSERT_TRUE(r.found);
    EXPECT_GT(r.y, 8) << "on a line of its own";
    EXPECT_EQ(doc.LinkAt(r.x + r.width / 2, r.y + r.height / 2, &index), "two.html");
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(doc.LinkAt(300, 8), "") << "beside the text";
}

TEST_F(EnginePaneTest, ThePageIsAsLargeAsWhatItDraws) {
    // 16 px lines. A right float's and a cell's text end where they are
    // drawn; nothing adds room below the last line or right of the widest box.
    struct Case {
        const char* html;
        int width, height;
    } cases[] = {
        {"<body style='margin:0'><p style='margin:0'>one line</p>", 400, 16},
        {"<body style='margin:8px'><div style='float:right;width:10px'>a b c</div>"
         "<p style='margin:0'>beside</p><div style='clear:both'></div>",
         400, 8 + 3 * 16 + 8},
        {"<body style='margin:0'><div style='height:40px'></div><table cellspacing=0 "
         "cellpadding=0><tr><td>cell</td></tr></table>",
         400, 40 + 16},
        {"<body style='margin:0'><div style='width:900px;height:10px'></div>", 900, 10},
        // A wide box inside one that clips or scrolls its overflow widened the page.
        {"<body style='margin:0'><div style='overflow:auto;height:30px'><div "
         "style='width:900px;height:50px'></div></div>",
         400, 30},
    };
    for (const Case& c : cases) {
        EnginePaneDocument doc;
        doc.AddText(std::string("<style>html{font-size:16px;line-height:16px}</style>") + c.html);
        doc.End(400);
        EXPECT_EQ(doc.ContentWidth(), c.width) << c.html;
        EXPECT_EQ(doc.ContentHeight(), c.height) << c.html;
    }
}

} // namespace

// Find in page reads the text as it shows: words across elements, blanks of any kind and
// number, block and line-break edges, hidden text left out.
TEST_F(EnginePaneTest, FindReadsTheShownText) {
    struct Case {
        const char* page;
        const char* find;
        const char* status;
    } cases[] = {
        {"<p>A <b>bold</b>   word here</p>", "a BOLD word", "1 of 1"},
        {"<p>seen</p><div style='display:none'>hidden</div>", "hidden", "not found"},
        {"<p>one</p><p>two</p>", "one two", "1 of 1"},
        {"<p>x<br>y</p>", "x y", "1 of 1"},
        {"<pre>a\n\n   b</pre>", "a\tb", "1 of 1"},
        {"<p>an ant and an antelope</p>", "an", "1 of 5"},
        {"<p>an ant</p>", "ant and", "not found"},
    };
    for (const Case& c : cases) {
        HeadlessHtmlPane* pane = Open();
        ASSERT_TRUE(pane);
        Load(std::string("<html><body>") + c.page + "</body></html>");
        window->SendMessage(DTM_FINDSTEP, 0, reinterpret_cast<LParam>(c.find));
        HeadlessHtmlPane::FindState s = pane->Find();
        EXPECT_EQ(s.status, c.status) << c.page;
        EXPECT_EQ(s.currentBoxes.empty(), s.current < 0) << c.page;
        window.reset();
    }
}

// A match that wraps has a box on each line it covers, and the steps go
// round the matches, each box where its words are.
TEST_F(EnginePaneTest, FindBoxesFollowTheLinesAndTheStepsWrap) {
    HeadlessHtmlPane* pane = Open();
    ASSERT_TRUE(pane);
    Load("<html><body><div style='width:60px'>alpha beta gamma</div>"
         "<p style='margin-top:300px'>beta</p></body></html>");
    window->SendMessage(DTM_FINDSTEP, 0, reinterpret_cast<LParam>("alpha beta gamma"));
    HeadlessHtmlPane::FindState s = pane->Find();
    ASSERT_EQ(s.status, "1 of 1");
    ASSERT_GE(s.currentBoxes.size(), 2u) << "one box a line";
    EXPECT_LT(s.currentBoxes[0].top, s.currentBoxes[1].top);
    for (const Rect& r : s.currentBoxes)
        EXPECT_TRUE(r.Width() > 0 && r.Width() <= 70) << r.left << " " << r.right;

    window->SendMessage(DTM_FINDSTEP, 0, reinterpret_cast<LParam>("BETA"));
    s = pane->Find();
    ASSERT_EQ(s.status, "1 of 2");
    ASSERT_EQ(s.currentBoxes.size(), 1u);
    const int first = s.currentBoxes[0].top;
    window->SendMessage(DTM_FINDSTEP, 0, reinterpret_cast<LParam>("BETA"));
    s = pane->Find();
    ASSERT_EQ(s.status, "2 of 2");
    ASSERT_EQ(s.currentBoxes.size(), 1u);
    EXPECT_GT(s.currentBoxes[0].top, first + 250) << "the second beta is below the margin";
    window->SendMessage(DTM_FINDSTEP, 1, reinterpret_cast<LParam>("BETA"));
    window->SendMessage(DTM_FINDSTEP, 1, reinterpret_cast<LParam>("BETA"));
    EXPECT_EQ(pane->Find().status, "2 of 2") << "back past the first goes round to the last";
}
