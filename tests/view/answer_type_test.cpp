// Pages asked for by their address and shown as their answer's Content-Type says: a
// picture on the picture page, plain text pre-formatted, other types offered for saving;
// HTML, other text and answers without a type as the extension rule has it.
#include "view_fixture.h"

#include "platform/headless/headless.h"
#include "res/file_browser_ids.h"
#include "store/page_cache.h"

namespace {

class AnswerTypeTest : public ViewFixture {
  protected:
    // Serves `raw` answers by path.
    void Serve(std::map<std::string, std::string> routes) {
        server = std::make_unique<LoopbackServer>(LoopbackServer::Routes(std::move(routes)));
    }
    std::string Source() const { return DocPane()->Source(); }
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(AnswerTypeTest, PlainTextIsShownPreformattedAndEscaped) {
    const std::string text = "<b>not bold</b> & <script>x()</script>\n  two spaces";
    Serve({{"/notes.txt", HttpAnswer(text, "text/plain; charset=utf-8")},
           {"/raw/", HttpAnswer(text, "TEXT/PLAIN")}});
    for (const char* path : {"/notes.txt", "/raw/"}) {
        SCOPED_TRACE(path);
        Go(server->Url(path));
        EXPECT_NE(Source().find("<pre>&lt;b&gt;not bold&lt;/b&gt; &amp; "
                                "&lt;script&gt;x()&lt;/script&gt;\n  two spaces</pre>"),
                  std::string::npos)
            << Source();
        EXPECT_EQ(Source().find("<b>not bold"), std::string::npos);
        // The source editor keeps the text as it came.
        EXPECT_EQ(std::string(view->m_pSource.get(), view->m_nSourceLength), text);
    }
}

TEST_F(AnswerTypeTest, TypesThatAgreeOrSayNothingAreLaidOutAsPages) {
    const std::string page = "<html><body><b>bold</b></body></html>";
    const std::pair<const char*, std::string> cases[] = {
        {"/page.php", HttpAnswer(page, "text/html; charset=utf-8")},
        {"/doc.xhtml", HttpAnswer(page, "application/xhtml+xml")},
        {"/style.css", HttpAnswer(page, "text/css")},
        {"/untyped.txt",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page},
        // An error's own page is shown whatever its type.
        {"/missing.png", HttpAnswer(page, "image/png", 404)},
    };
    for (const auto& [path, answer] : cases) {
        SCOPED_TRACE(path);
        Serve({{path, answer}});
        Go(server->Url(path));
        EXPECT_EQ(Source(), page);
        EXPECT_EQ(doc->m_nResourceType, 100);
    }
}

TEST_F(AnswerTypeTest, AnImageTypeShowsThePicturePageFromItsOneAnswer) {
    const std::string png = FixtureImage("rgb.png");
    // An address without a dot gets its directory '/' as links do.
    Serve({{"/chart/", HttpAnswer(png, "image/png")},
           {"/photo.png", HttpAnswer(png, "image/png")},
           {"/broken/", HttpAnswer("not a picture at all", "image/png")}});
    const struct {
        const char* path;
        const char* address;
        ImageState state;
        std::size_t requests; // one answer is enough when it can be shown
    } cases[] = {
        {"/chart", "/chart/", ImageState::Shown, 1},
        {"/photo.png", "/photo.png", ImageState::Shown, 1},
        {"/broken", "/broken/", ImageState::Failed, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = server->RequestCount();
        Go(server->Url(c.path));
        EXPECT_NE(Source().find("Wavelark loaded for you:"), std::string::npos) << Source();
        ASSERT_EQ(DocPane()->Images().size(), 1u);
        EXPECT_EQ(DocPane()->Images()[0].state, c.state);
        EXPECT_EQ(doc->m_nResourceType, 102);
        EXPECT_EQ(doc->m_strUrl, server->WideUrl(c.address));
        EXPECT_EQ(server->RequestCount() - before, c.requests);
    }
    // Never drawn as text: no pane got the picture's bytes.
    EXPECT_EQ(Source().find("PNG"), std::string::npos);
}

TEST_F(AnswerTypeTest, OtherTypesAreOfferedForSavingUnderTheServersOrTheAddresssName) {
    const std::string bytes("\x1f\x8b\x08\x00 archive \x00 bytes", 21);
    struct Case {
        const char* path;
        std::string headers;
        const char* savedAs;
    };
    const Case cases[] = {
        {"/dist/tool-1.2.tar.gz", "", "tool-1.2.tar.gz"},
        {"/get?id=7", "Content-Disposition: attachment; filename=\"report 7.bin\"\r\n",
         "report 7.bin"},
        {"/get2?id=8", "Content-Disposition: attachment; filename*=UTF-8''caf%C3%A9.dat\r\n",
         "caf\xC3\xA9.dat"},
        // A name that would leave the chosen directory keeps only its last part.
        {"/evil/", "Content-Disposition: attachment; filename=\"../../etc/x.bin\"\r\n", "x.bin"},
    };
    LoopbackServer start(LoopbackServer::Answer(200, "<p>start</p>"));
    Go(start.Url("/start.html"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        Serve({{path.substr(0, path.find('?')),
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + c.headers +
                    "Content-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes}});
        std::u16string before = doc->m_strUrl;
        ui->QueueDialogScript(DialogScript{}.Ok());
        Go(server->Url(c.path));
        ASSERT_FALSE(ui->Dialogs().empty());
        EXPECT_EQ(ui->Dialogs().back().caption, u"Download File");
        EXPECT_EQ(env.ReadFile(env.Root() + "/" + c.savedAs), bytes);
        // Nothing of it reached the page, and the visit is not recorded.
        EXPECT_EQ(Source().find("archive"), std::string::npos);
        EXPECT_EQ(doc->m_strUrl, before);
    }
    // Refused: no file, the page stays.
    Serve({{"/more.gz", HttpAnswer(bytes, "application/gzip")}});
    ui->QueueDialogScript(DialogScript{}.Cancel());
    std::u16string before = doc->m_strUrl;
    Go(server->Url("/more.gz"));
    EXPECT_FALSE(std::filesystem::exists(env.Root() + "/more.gz"));
    EXPECT_EQ(doc->m_strUrl, before);
    EXPECT_EQ(urlBox.GetText(), before);
}

TEST_F(AnswerTypeTest, ACachedAnswerIsShownAsItsTypeSaidInALaterRun) {
    g_settings.EnableCache = 1;
    const std::string png = FixtureImage("rgb.png");
    // Each address answers once; asked again with the date of a copy, not modified.
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.HasHeader("If-Modified-Since"))
            c.Send("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n");
        else if (r.target == "/a.txt")
            c.Send(HttpAnswer("<i>a</i>", "text/plain"));
        else
            c.Send(HttpAnswer(png, "image/png"));
    });
    const struct {
        const char* path;
        int resourceType;
        const char* shown; // in the pane's source
    } cases[] = {
        {"/a.txt", 100, "<pre>&lt;i&gt;a&lt;/i&gt;</pre>"},
        // Neither the address nor the 304 says it is a picture: the cache entry does.
        {"/chart/", 102, "Wavelark loaded for you:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = server->RequestCount();
        Go(server->Url(c.path));
        // The run ends and the next begins with the index from its file.
        SaveCacheIndex();
        DeleteCacheIndex();
        CreateCacheIndex();
        LoadCacheIndex();
        PictureCache().Clear(); // the picture is not remembered from the first run
        Go(server->Url(c.path));
        ASSERT_EQ(server->RequestCount() - before, 2u);
        EXPECT_NE(server->Requests().back().Header("If-Modified-Since"), "");
        EXPECT_NE(Source().find(c.shown), std::string::npos) << Source();
        EXPECT_EQ(doc->m_nResourceType, c.resourceType);
        if (c.resourceType == 102) {
            ASSERT_EQ(DocPane()->Images().size(), 1u);
            EXPECT_EQ(DocPane()->Images()[0].state, ImageState::Shown);
            EXPECT_EQ(Source().find("PNG"), std::string::npos);
        }
    }
}

} // namespace
