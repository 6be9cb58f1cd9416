// Linked and imported style sheets of pages over HTTP: fetched through the image queue
// (sheets ahead of images, one at a time, through the cache), handed to the document
// pane as they came, skipped when they fail, and never given to a later page. The page
// engine's styles show what the sheets did.
#include "view_fixture.h"

#include <algorithm>

#include "platform/html/engine_pane_document.h"

namespace {
class StyleSheetTest : public ViewFixture {
  protected:
    void SetUp() override {
        ViewFixture::SetUp();
        ASSERT_TRUE(DocPane() && DocPane()->EngineDocument());
    }
    EnginePaneDocument& Doc() { return *DocPane()->EngineDocument(); }
    // The text colour the engine gives the element with `id`, as 0xRRGGBB.
    uint32_t Colour(const std::string& id) {
        const engine::Document* page = Doc().Doc();
        const engine::BoxTree* tree = Doc().Tree();
        for (engine::NodeId n = 0; page && tree && n < page->size(); ++n) {
            if (!page->is_element(n) || page->attr(n, engine::Attr::id) != std::string_view(id))
                continue;
            for (const engine::Box& b : tree->boxes())
                if (b.node == n && b.style)
                    return b.style->color.rgba() >> 8;
        }
        return 0xdeadbeef;
    }
    PaneSheet::State SheetState(const std::string& path) {
        for (const PaneSheet& sheet : Doc().Sheets())
            if (sheet.url == server->Url(path))
                return sheet.state;
        ADD_FAILURE() << "no sheet " << path;
        return PaneSheet::State::Pending;
    }
    // The pane events since `from` that answer a sheet ("stylesheet ..." and
    // "stylesheetfail ...").
    std::vector<std::string> SheetAnswers(std::size_t from = 0) {
        std::vector<std::string> out;
        const auto& events = ui->Events();
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].rfind("pane 103 stylesheet ", 0) == 0 ||
                events[i].rfind("pane 103 stylesheetfail ", 0) == 0)
                out.push_back(events[i]);
        return out;
    }
    std::unique_ptr<LoopbackServer> server;
};

const char* kStyledPage = "<html><head><link rel=stylesheet href=\"css/main.css\">"
                          "<style>@import url(\"inline.css\");</style></head>"
                          "<body><h1 id=head>Styled</h1><p id=para>Imported</p>"
                          "<p id=deep>Deeper</p><p id=sec>end</p></body></html>";

TEST_F(StyleSheetTest, LinkedAndImportedSheetsRestyleThePageBeforeTheLoadEnds) {
    server = std::make_unique<LoopbackServer>(LoopbackServer::Routes({
        {"/page.html", HttpAnswer(kStyledPage)},
        // relative to the sheet's own address
        {"/css/main.css", HttpAnswer("@import 'deep.css';\nh1 { color: #cc0000 }", "text/css")},
        {"/css/deep.css", HttpAnswer("#deep { color: #0000cc }", "text/css")},
        {"/inline.css", HttpAnswer("#para { color: #008800 }", "text/css")},
    }));
    view->Navigate(server->WideUrl("/page.html#sec"), false, false, nullptr);
    bool idleEarly = false;
    ASSERT_TRUE(PumpUntil([&] {
        if (!doc->m_bBusy && Doc().ActiveSheetFetches() > 0)
            idleEarly = true;
        return !doc->m_bBusy && !ui->HasPendingMessages() && !DocPane()->Source().empty();
    }));
    EXPECT_FALSE(idleEarly) << "the busy state ended before the last sheet";
    EXPECT_EQ(Colour("head"), 0xcc0000u);
    EXPECT_EQ(Colour("para"), 0x008800u);
    EXPECT_EQ(Colour("deep"), 0x0000ccu);
    auto paths = Paths(*server);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], "/page.html");
    EXPECT_EQ(paths[3], "/css/deep.css"); // asked for once its importer had come
    EXPECT_TRUE(view->m_imageQueue.empty());
    // The fragment waited for the last sheet; the URL box shows the page again.
    const auto& records = DocPane()->Messages();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().message, DTM_ANCHORW);
    EXPECT_EQ(records.back().text, "sec");
    EXPECT_EQ(urlBox.GetText(), server->WideUrl("/page.html"));
}

TEST_F(StyleSheetTest, ASheetThatFailsIsSkippedAndThePageEndsItsLoad) {
    std::string big(kMaxStyleSheetBytes, ' ');
    big += "#big { color: #ff0000 }";
    std::string dead;
    {
        LoopbackServer gone(LoopbackServer::Answer(200, ""));
        dead = gone.Url("/dead.css");
    }
    struct Case {
        const char* path;
        std::string answer;
        PaneSheet::State expected;
    } cases[] = {
        // An error answer is skipped even when its body reads as CSS.
        {"/missing.css", HttpAnswer("#missing { color: #ff0000 }", "text/html", 404),
         PaneSheet::State::Failed},
        {"/error.css", HttpAnswer("<html><body>Broken</body></html>", "text/html", 500),
         PaneSheet::State::Failed},
        {"/big.css", HttpAnswer(big, "text/css"), PaneSheet::State::Failed},
        // A sheet that names html in its first bytes is a sheet, not an error page.
        {"/html.css", HttpAnswer("html body { color: #112233 }", "text/css"),
         PaneSheet::State::Loaded},
        {"/empty.css", HttpAnswer("", "text/css"), PaneSheet::State::Loaded},
    };
    std::map<std::string, std::string> routes;
    std::string page = "<html><head>";
    for (const Case& c : cases) {
        routes[c.path] = c.answer;
        page += "<link rel=stylesheet href=\"" + std::string(c.path).substr(1) + "\">";
    }
    page += "<link rel=stylesheet href=\"" + dead + "\">";
    // Sheets the browser may not fetch are skipped as quietly as the others: only a
    // page's own refusal is told.
    page += "<link rel=stylesheet href=\"https://127.0.0.1:1/secure.css\">"
            "<link rel=stylesheet href=\"ftp://127.0.0.1:1/old.css\">";
    page += "</head><body><p id=missing>a</p><p id=big>b</p><p id=plain>c</p></body></html>";
    routes["/page.html"] = HttpAnswer(page);
    server = std::make_unique<LoopbackServer>(LoopbackServer::Routes(routes));
    Go(server->Url("/page.html"));
    ASSERT_FALSE(doc->m_bBusy);
    for (const Case& c : cases)
        EXPECT_EQ(SheetState(c.path), c.expected) << c.path;
    EXPECT_EQ(Doc().ActiveSheetFetches(), 0); // the dead server's sheet ended too
    EXPECT_TRUE(ui->MessageBoxes().empty());
    EXPECT_EQ(Colour("missing"), 0x112233u);
    EXPECT_EQ(Colour("big"), 0x112233u);
    EXPECT_EQ(Colour("plain"), 0x112233u);
    EXPECT_EQ(urlBox.GetText(), server->WideUrl("/page.html"));
    EXPECT_TRUE(view->m_imageQueue.empty());
}

TEST_F(StyleSheetTest, SheetsComeBeforeImagesAndStopFailsWhatIsLeft) {
    std::string png = FixtureImage("rgb.png");
    std::string page =
        HttpAnswer("<html><body><img id=one src=\"1.png\" width=10 height=10>"
                   "<link rel=stylesheet href=\"a.css\"><img src=\"2.png\" width=10 height=10>"
                   "<link rel=stylesheet href=\"slow.css\"><h1 id=head>Kept</h1></body></html>");
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/page.html")
            c.Send(page);
        else if (r.target == "/a.css")
            c.Send(HttpAnswer("h1 { color: #cc0000 }", "text/css"));
        else if (r.target == "/slow.css") {
            // This sheet never finishes.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nh1 {");
            c.WaitForStop(10000);
        } else
            c.Send(HttpAnswer(png, "image/png"));
    });
    view->Navigate(server->WideUrl("/page.html"), false, false, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return server->RequestCount() >= 3; }));
    EXPECT_TRUE(doc->m_bBusy);
    doc->Transfer().Stop();
    ASSERT_TRUE(WaitIdle());
    // The sheets were asked for first, in the page's order; Stop came during the second,
    // so no image was fetched and every image and the sheet failed.
    EXPECT_EQ(Paths(*server), (std::vector<std::string>{"/page.html", "/a.css", "/slow.css"}));
    EXPECT_EQ(SheetState("/a.css"), PaneSheet::State::Loaded);
    EXPECT_EQ(SheetState("/slow.css"), PaneSheet::State::Failed);
    EXPECT_EQ(States(DocPane()), (std::vector<ImageState>{ImageState::Failed, ImageState::Failed}));
    EXPECT_EQ(Colour("head"), 0xcc0000u); // restyled with what did come
    EXPECT_NE(DocPane()->Source().find("Kept"), std::string::npos);
    EXPECT_EQ(urlBox.GetText(), server->WideUrl("/page.html"));
    EXPECT_TRUE(view->m_imageQueue.empty());
}

// Stop while a request still waits for its answer's head: the window runs meanwhile, and
// the stopped worker reports the failure inside that wait.
TEST_F(StyleSheetTest, StopWhileASheetWaitsForItsAnswerKeepsThePage) {
    std::string png = FixtureImage("rgb.png");
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/page.html")
            c.Send(HttpAnswer("<html><head><link rel=stylesheet href=\"a.css\">"
                              "<link rel=stylesheet href=\"b.css\"></head><body><p>Kept</p>"
                              "<img src=\"1.png\" width=10 height=10></body></html>"));
        else if (r.target == "/a.css")
            c.WaitForStop(10000); // no answer at all
        else
            c.Send(HttpAnswer(r.target == "/1.png" ? png : "p { color: red }"));
    });
    int waits = 0;
    ui->SetNestedLoopListener([&] {
        if (++waits == 2 && server->WaitForRequests(2)) // the page's own wait is the first
            doc->OnStop();
    });
    view->Navigate(server->WideUrl("/page.html"), false, false, nullptr);
    ASSERT_TRUE(WaitIdle());
    ui->SetNestedLoopListener(nullptr);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(Paths(*server), (std::vector<std::string>{"/page.html", "/a.css"}));
    EXPECT_NE(DocPane()->Source().find("Kept"), std::string::npos); // not "Load cancelled!"
    EXPECT_EQ(SheetState("/a.css"), PaneSheet::State::Failed);
    EXPECT_EQ(SheetState("/b.css"), PaneSheet::State::Failed);
    EXPECT_EQ(States(DocPane()), std::vector<ImageState>{ImageState::Failed});
    EXPECT_FALSE(doc->m_bBusy);
    EXPECT_TRUE(view->m_imageQueue.empty());
    EXPECT_EQ(urlBox.GetText(), server->WideUrl("/page.html"));
}

TEST_F(StyleSheetTest, ImagesFollowTheSheetsAndTheLoadEndsAfterTheLastImage) {
    std::string png = FixtureImage("rgb.png");
    server = std::make_unique<LoopbackServer>(LoopbackServer::Routes({
        {"/page.html",
         HttpAnswer("<html><body><img src=\"1.png\" width=10 height=10>"
                    "<link rel=stylesheet href=\"a.css\"><img src=\"2.png\" width=10 height=10>"
                    "<h1 id=head>Both</h1></body></html>")},
        // The sheet names a background: it is fetched after the page's own images.
        {"/a.css", HttpAnswer("@import 'b.css'; h1 { color: #cc0000 }", "text/css")},
        {"/b.css", HttpAnswer("body { background-image: url(bg.png) }", "text/css")},
        {"/1.png", HttpAnswer(png, "image/png")},
        {"/2.png", HttpAnswer(png, "image/png")},
        {"/bg.png", HttpAnswer(png, "image/png")},
    }));
    view->Navigate(server->WideUrl("/page.html"), false, false, nullptr);
    bool idleEarly = false;
    ASSERT_TRUE(PumpUntil([&] {
        auto states = States(DocPane());
        bool pending = std::count(states.begin(), states.end(), ImageState::Pending) > 0 ||
                       Doc().ActiveSheetFetches() > 0;
        if (!doc->m_bBusy && pending && !DocPane()->Source().empty())
            idleEarly = true;
        return !doc->m_bBusy && !ui->HasPendingMessages() && !DocPane()->Source().empty();
    }));
    EXPECT_FALSE(idleEarly) << "the busy state ended before the last image";
    auto paths = Paths(*server);
    EXPECT_EQ(paths, (std::vector<std::string>{"/page.html", "/a.css", "/b.css", "/1.png", "/2.png",
                                               "/bg.png"}));
    EXPECT_EQ(Colour("head"), 0xcc0000u);
    for (ImageState state : States(DocPane()))
        EXPECT_EQ(state, ImageState::Shown);
}

TEST_F(StyleSheetTest, TheSecondVisitTakesTheSheetFromTheCache) {
    g_settings.EnableCache = 1;
    std::atomic<int> sheetBodies{0};
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/page.html") {
            c.Send(HttpAnswer("<html><head><link rel=stylesheet href=\"c.css\"></head>"
                              "<body><h1 id=head>Cached</h1></body></html>"));
        } else if (r.HasHeader("If-Modified-Since")) {
            c.Send("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n");
        } else {
            ++sheetBodies;
            c.Send(HttpAnswer("h1 { color: #00aa00 }", "text/css"));
        }
    });
    Go(server->Url("/page.html"));
    EXPECT_EQ(Colour("head"), 0x00aa00u);
    Go(server->Url("/page.html"), false);
    EXPECT_EQ(Colour("head"), 0x00aa00u);
    EXPECT_EQ(sheetBodies.load(), 1); // the second time the server only said "not modified"
    std::vector<LoopbackRequest> requests = server->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].target, "/c.css");
    EXPECT_TRUE(requests[3].HasHeader("If-Modified-Since"));
}

TEST_F(StyleSheetTest, SheetsOfAPageThatHasGoneNeverReachTheNext) {
    std::atomic<bool> release{false};
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/a.html") {
            c.Send(HttpAnswer("<html><head><link rel=stylesheet href=\"slow.css\">"
                              "<link rel=stylesheet href=\"second.css\"></head>"
                              "<body><h1 id=head>A</h1></body></html>"));
        } else if (r.target == "/slow.css") {
            // The head comes at once (the request waits for it), the body later.
            std::string answer = HttpAnswer("h1 { color: #ff0000 }", "text/css");
            std::size_t head = answer.find("\r\n\r\n") + 4;
            c.Send(answer.substr(0, head));
            for (int i = 0; i < 500 && !release; ++i)
                c.Pause(10);
            c.Send(answer.substr(head));
        } else if (r.target == "/b.html") {
            c.Send(HttpAnswer("<html><head><link rel=stylesheet href=\"b.css\"></head>"
                              "<body><h1 id=head>B</h1></body></html>"));
        } else {
            c.Send(HttpAnswer("h1 { color: #0000ff }", "text/css"));
        }
    });
    view->Navigate(server->WideUrl("/a.html"), false, false, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return server->RequestCount() >= 2; }));
    ASSERT_TRUE(doc->m_bBusy);
    // While A's first sheet is on its way the document pane gets a page of its own.
    view->Navigate(u"about:blank", false, false, nullptr);
    std::size_t mark = ui->Events().size();
    release = true;
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(SheetAnswers(mark).empty()) << SheetAnswers(mark)[0];
    EXPECT_EQ(Paths(*server), (std::vector<std::string>{"/a.html", "/slow.css"}));
    EXPECT_TRUE(view->m_imageQueue.empty());
    // The next page's own sheet still comes.
    Go(server->Url("/b.html"));
    EXPECT_EQ(Colour("head"), 0x0000ffu);
    EXPECT_EQ(SheetAnswers(mark).size(), 1u);
}
} // namespace
