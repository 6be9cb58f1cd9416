// Framesets: the scanner and layout on text, and a frameset page delivered to the view
// (diagram data, frame-links page, the frameset mark).
#include "view/frameset_parser.h"
#include "view_fixture.h"

#include <cstring>
#include <set>

namespace {
// Turns frameset markup into rectangles and sources, and checks how the view shows such a page.
// The parser tests mostly go through Frames, which flattens the node list from ParseFrameset into
// R values and source strings that can be compared and printed. Expected rectangles lie in a space
// of 1024 by 768. The page tests serve a frameset from a loopback server, then look at the view's
// frame fields, the panes' visibility and the frame pane's links.
struct R {
    int x, y, w, h;
    bool operator==(const R&) const = default;
};
std::ostream& operator<<(std::ostream& o, const R& r) {
    return o << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

// The frames (not framesets) a page yields: rectangles and sources.
void Frames(const std::string& page, std::vector<R>& rects, std::vector<std::string>& srcs) {
    FrameNodeList nodes;
    // Cleared before the parse, so a refused page leaves both vectors empty instead of holding the
    // frames of an earlier call. Index i names the same frame in both.
    rects.clear();
    srcs.clear();
    if (!ParseFrameset(page.c_str(), page.size(), nodes))
        return;
    for (const FrameNode& n : nodes)
        if (!n.isFrameset) {
            rects.push_back({n.x, n.y, n.width, n.height});
            srcs.push_back(n.text);
        }
}

// Fixed sizes and percentages are taken first and the stars share the rest: "200,*" gives 200 and
// 1024 - 200 = 824, "30%" gives 307.2 cut to 307. Sizes that exceed the extent are scaled down:
// 3000 and 2000 become 3000 * 1024 / 5000 = 614 and 409, and the star after them gets 0. A nested
// frameset divides its own cell, not the whole space.
TEST(FramesetParser, LaysOutRowsColumnsAndNestedFramesets) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<R> rects;
    } cases[] = {
        {"cols fixed and weight",
         "<frameset cols=\"200,*\"><frame src=\"a\"><frame src=\"b\"></frameset>",
         {{0, 0, 200, 768}, {200, 0, 824, 768}}},
        {"rows halves",
         "<frameset rows=\"50%,50%\"><frame src=\"a\"><frame src=\"b\"></frameset>",
         {{0, 0, 1024, 384}, {0, 384, 1024, 384}}},
        {"four quarters",
         "<frameset rows=\"50%,50%\" cols=\"50%,50%\"><frame src=\"1\"><frame src=\"2\">"
         "<frame src=\"3\"><frame src=\"4\"></frameset>",
         {{0, 0, 512, 384}, {512, 0, 512, 384}, {0, 384, 512, 384}, {512, 384, 512, 384}}},
        {"two cells, one frame",
         "<frameset cols=\"30%,*\"><frame src=\"a\"></frameset>",
         {{0, 0, 307, 768}}},
        {"weights",
         "<frameset cols=\"1*,3*\"><frame src=\"a\"><frame src=\"b\"></frameset>",
         {{0, 0, 256, 768}, {256, 0, 768, 768}}},
        {"nested second cell",
         "<frameset cols=\"200,*\"><frame src=\"menu\"><frameset rows=\"100,*\">"
         "<frame src=\"top\"><frame src=\"main\"></frameset></frameset>",
         {{0, 0, 200, 768}, {200, 0, 824, 100}, {200, 100, 824, 668}}},
        {"nested first cell",
         "<frameset cols=\"50%,50%\"><frameset rows=\"50%,50%\"><frame src=\"a\">"
         "<frame src=\"b\"></frameset><frame src=\"c\"></frameset>",
         {{0, 0, 512, 384}, {0, 384, 512, 384}, {512, 0, 512, 768}}},
        {"percentages of 300 %",
         "<frameset cols=\"100%,100%,100%\"><frame src=\"a\"><frame src=\"b\"><frame src=\"c\">"
         "</frameset>",
         {{0, 0, 341, 768}, {341, 0, 341, 768}, {682, 0, 341, 768}}},
        {"fixed sizes past the extent",
         "<frameset cols=\"3000,2000,*\"><frame src=\"a\"><frame src=\"b\"><frame src=\"c\">"
         "</frameset>",
         {{0, 0, 614, 768}, {614, 0, 409, 768}, {1023, 0, 0, 768}}},
        {"single-quoted and blank-separated values",
         "<frameset cols='25%, *'><frame src=\"a\"><frame src=\"b\"></frameset>",
         {{0, 0, 256, 768}, {256, 0, 768, 768}}},
    };
    for (const Case& c : cases) {
        std::vector<R> rects;
        std::vector<std::string> srcs;
        Frames(c.page, rects, srcs);
        // Comparing whole vectors also catches a missing or an extra frame.
        EXPECT_EQ(rects, c.rects) << c.name;
    }
}

TEST(FramesetParser, FrameSourcesAndWhatIsNoFrameset) {
    std::vector<R> rects;
    std::vector<std::string> srcs;
    // Only a double-quoted src is taken here: the frame without one and the single-quoted one both
    // become about:blank. Blanks around the equals sign are accepted, and the value keeps its
    // case.
    Frames("<frameset cols=\"*,*,*,*\"><frame name=\"n\"><frame src='single.html'>"
           "<frame src=\"Main.HTML\"><frame  src = \"sub/Page.html?A=1\"></frameset>",
           rects, srcs);
    EXPECT_EQ(srcs, (std::vector<std::string>{"about:blank", "about:blank", "Main.HTML",
                                              "sub/Page.html?A=1"}));
    // Refused in turn: tags in capitals, a frameset with neither rows nor cols, a tag that never
    // closes, a page without frames, and empty text.
    for (const char* page : {"<FRAMESET COLS=\"*\"><FRAME SRC=\"a\"></FRAMESET>",
                             "<frameset><frame src=\"a\"></frameset>", "<frameset cols=\"*\"",
                             "<p>no frames</p>", ""}) {
        FrameNodeList nodes;
        EXPECT_FALSE(ParseFrameset(page, strlen(page), nodes)) << page;
        EXPECT_TRUE(nodes.empty());
    }
    // Capitals are found here although ParseFrameset refuses them. The tag ends exactly at the
    // given length of 10.
    EXPECT_TRUE(ContainsFrameset("x<FRAMESET", 10));
    EXPECT_FALSE(ContainsFrameset("<iframe src=\"a\">", 16));
    // An iframe is no frame.
    Frames("<frameset cols=\"*\"><iframe src=\"i\"><frame src=\"f\"></frameset>", rects, srcs);
    EXPECT_EQ(srcs, std::vector<std::string>{"f"});
}

TEST(FramesetParser, HostileFramesetsStayBoundedAndInside) {
    // 1000 frames, 50 framesets deep, more than 20 cells: no node twice, every
    // rectangle inside the frameset space.
    std::string wide = "<frameset cols=\"";
    for (int i = 0; i < 1000; ++i)
        wide += i ? ",*" : "*";
    wide += "\">";
    for (int i = 0; i < 1000; ++i)
        wide += "<frame src=\"f" + std::to_string(i) + "\">";
    std::string deep;
    for (int i = 0; i < 50; ++i)
        deep += "<frameset rows=\"50%,50%\"><frame src=\"d" + std::to_string(i) + "\">";
    // 550 blanks, the length of 50 closing tags of 11 characters, though no frameset in this page
    // is ever closed.
    deep += std::string(50 * 11, ' ');
    for (const std::string& page : {wide, deep}) {
        FrameNodeList nodes;
        ASSERT_TRUE(ParseFrameset(page.c_str(), page.size(), nodes));
        std::set<std::string> seen;
        for (const FrameNode& n : nodes) {
            if (!n.isFrameset) {
                // Each source in these pages is unique, so a failed insert means that the same
                // frame was listed twice.
                EXPECT_TRUE(seen.insert(n.text).second) << n.text;
            }
            // The limits are checked for frameset nodes as well as for frames.
            EXPECT_LE(n.x + n.width, 1024);
            EXPECT_LE(n.y + n.height, 768);
            EXPECT_LE(n.cellCount, kMaxFramesetCells);
        }
    }
    FrameNodeList nodes;
    ParseFrameset(wide.c_str(), wide.size(), nodes);
    EXPECT_EQ(nodes.size(), 21u); // the frameset and its first 20 cells
    // The list still holds the 21 nodes of the wide page. A count of 50 shows that a parse
    // replaces them, since appending would give 70 frames.
    ParseFrameset(deep.c_str(), deep.size(), nodes);
    EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](auto& n) { return !n.isFrameset; }), 50);
}

class FramesetPageTest : public ViewFixture {};

TEST_F(FramesetPageTest, AFramesetPageBecomesADiagramAndALinksPage) {
    std::string page = "<html><frameset cols=\"200,*\"><frame src=\"Menu.html\">"
                       "<frame src=\"main.html\"></frameset></html>";
    LoopbackServer server(LoopbackServer::Routes({
        {"/fs.html", HttpAnswer(page)},
        {"/main.html", HttpAnswer("<html><body>Main frame</body></html>")},
    }));
    Go(server.Url("/fs.html"));
    EXPECT_EQ(DocPane()->Source().find("frameset"), std::string::npos); // not shown as text
    ASSERT_EQ(view->m_nFrames, 2);
    EXPECT_EQ(view->m_frameRects[1].x, 200);
    EXPECT_EQ(view->m_frameRects[1].width, 824);
    // The addresses stay relative, as the page wrote them.
    EXPECT_EQ(view->m_frameUrls, (std::vector<std::u16string>{u"Menu.html", u"main.html"}));
    ASSERT_TRUE(doc->m_pCurrentEntry);
    EXPECT_EQ(doc->m_pCurrentEntry->m_dwValue, 1u);
    EXPECT_FALSE(view->DocPane()->IsVisible());
    EXPECT_TRUE(view->FramePane()->IsVisible());
    EXPECT_EQ(FramePane()->Links(), (std::vector<std::string>{"Menu.html", "main.html"}));
    EXPECT_EQ(std::string(view->m_pSource.get()), page);

    // A frame's link opens the frame's page in the document pane.
    ASSERT_TRUE(FramePane()->ActivateLink("main.html"));
    // The frame's page is fetched after the click, so the panes can be checked only once the load
    // has ended.
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(DocPane()->Source().find("Main frame"), std::string::npos);
    EXPECT_TRUE(view->DocPane()->IsVisible());
    EXPECT_FALSE(view->FramePane()->IsVisible());

    // Back on the frameset's entry the frameset display returns.
    doc->m_posCurrent = doc->m_navList.begin();
    // Position and entry pointer are moved together so that both name the first entry. The list
    // keeps ownership; get() only borrows.
    doc->m_pCurrentEntry = doc->m_navList.begin()->get();
    // Nothing is pumped afterwards, so the panes must have switched by the time SendMessage
    // returns.
    view->SendMessage(WM_SHOW_DOCUMENT);
    EXPECT_FALSE(view->DocPane()->IsVisible());
    EXPECT_TRUE(view->FramePane()->IsVisible());
}

TEST_F(FramesetPageTest, MoreThanTwentyFramesKeepTheFirstTwenty) {
    // Five rows by five columns make 25 cells for the frames f0 to f24, and the limit of 20 keeps
    // f0 to f19.
    std::string page = "<frameset rows=\"*,*,*,*,*\" cols=\"*,*,*,*,*\">";
    for (int i = 0; i < 25; ++i)
        page += "<frame src=\"f" + std::to_string(i) + ".html\">";
    page += "</frameset>";
    LoopbackServer server(LoopbackServer::Answer(200, page));
    Go(server.Url("/fs.html"));
    EXPECT_EQ(view->m_nFrames, 20);
    EXPECT_EQ(view->m_frameUrls.back(), u"f19.html");
    EXPECT_EQ(FramePane()->Links().size(), 20u);
}
} // namespace
