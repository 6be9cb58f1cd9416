// Pictures shown once are handed to the next placeholders that name them without a
// request, for the run; a reload fetches them again; pictures kept on disk are asked
// for with If-Modified-Since.
#include "view_fixture.h"

#include "store/page_cache.h"

namespace {

class PictureCacheTest : public ViewFixture {
  protected:
    // Pages by name, each a list of image paths; images answered from `images`; every
    // request is recorded by the server.
    void Serve(std::map<std::string, std::vector<std::string>> pages,
               std::map<std::string, std::string> images, bool notModified = false) {
        std::map<std::string, std::string> bodies;
        for (const auto& [name, srcs] : pages) {
            std::string page = "<html><body>";
            for (const auto& src : srcs)
                page += "<img src=\"" + src + "\" width=4 height=4>";
            bodies[name] = page + "</body></html>";
        }
        server = std::make_unique<LoopbackServer>(
            [bodies, images, notModified](LoopbackConnection& c, const LoopbackRequest& r) {
                c.KeepOpen();
                if (notModified && r.HasHeader("If-Modified-Since")) {
                    c.Send("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n");
                    return;
                }
                if (auto page = bodies.find(r.target); page != bodies.end()) {
                    // Full addresses in a page name the server as the request did.
                    std::string body = page->second;
                    const std::string token = "127.0.0.1:PORT";
                    for (std::size_t at; (at = body.find(token)) != std::string::npos;)
                        body.replace(at, token.size(), r.Header("Host"));
                    c.Send(HttpAnswer(body));
                } else if (auto image = images.find(r.target); image != images.end()) {
                    c.Send(image->second);
                } else {
                    c.Send(HttpAnswer("none", "text/html", 404));
                }
            });
    }
    std::vector<std::string> PathsFrom(std::size_t first) const {
        std::vector<std::string> all = Paths(*server);
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }
    static bool AllShown(const HeadlessHtmlPane* pane, std::size_t count) {
        auto states = States(pane);
        return states.size() == count &&
               std::count(states.begin(), states.end(), ImageState::Shown) ==
                   static_cast<std::ptrdiff_t>(count);
    }
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(PictureCacheTest, TheSecondPageAsksOnlyForPicturesNotShownBefore) {
    const std::string png = HttpAnswer(FixtureImage("rgb.png"), "image/png");
    const std::string gif = HttpAnswer(FixtureImage("pattern.gif"), "image/gif");
    Serve({{"/one.html", {"a.png", "b.gif", "c.png", "a.png"}},
           {"/two.html", {"b.gif", "/c.png", "d.png", "b.gif", "http://127.0.0.1:PORT/a.png"}}},
          {{"/a.png", png}, {"/b.gif", gif}, {"/c.png", png}, {"/d.png", png}});
    Go(server->Url("/one.html"));
    EXPECT_TRUE(AllShown(DocPane(), 4));
    // The same picture twice on one page is fetched once.
    EXPECT_EQ(Paths(*server),
              (std::vector<std::string>{"/one.html", "/a.png", "/b.gif", "/c.png"}));

    const std::size_t before = server->RequestCount();
    Go(server->Url("/two.html"));
    // Relative, absolute-path and full addresses of the same picture are one picture.
    EXPECT_TRUE(AllShown(DocPane(), 5));
    EXPECT_EQ(PathsFrom(before), (std::vector<std::string>{"/two.html", "/d.png"}));
    EXPECT_FALSE(doc->m_bBusy);

    // Each kept picture reached its placeholder with its size.
    for (const auto& image : DocPane()->Images())
        EXPECT_GT(image.shownWidth, 0);
}

TEST_F(PictureCacheTest, AReloadFetchesThePicturesAgainAndAFailedOneIsNotKept) {
    const std::string png = HttpAnswer(FixtureImage("rgb.png"), "image/png");
    Serve({{"/one.html", {"a.png", "broken.png"}}},
          {{"/a.png", png}, {"/broken.png", HttpAnswer("not a picture", "image/png")}});
    Go(server->Url("/one.html"));
    EXPECT_EQ(States(DocPane()), (std::vector<ImageState>{ImageState::Shown, ImageState::Failed}));
    std::size_t before = server->RequestCount();
    Go(server->Url("/one.html"));
    EXPECT_EQ(PathsFrom(before), (std::vector<std::string>{"/one.html", "/broken.png"}));
    before = server->RequestCount();
    Go(server->Url("/one.html"), /*noCache=*/true);
    EXPECT_EQ(PathsFrom(before), (std::vector<std::string>{"/one.html", "/a.png", "/broken.png"}));
    EXPECT_EQ(States(DocPane()), (std::vector<ImageState>{ImageState::Shown, ImageState::Failed}));
}

TEST_F(PictureCacheTest, PicturesKeptOnDiskAreAskedForConditionally) {
    g_settings.EnableCache = 1;
    const std::string png = HttpAnswer(FixtureImage("rgb.png"), "image/png");
    Serve({{"/one.html", {"a.png", "b.png"}}}, {{"/a.png", png}, {"/b.png", png}},
          /*notModified=*/true);
    Go(server->Url("/one.html"));
    ASSERT_TRUE(AllShown(DocPane(), 2));
    // A new run: nothing in memory, the copies on disk.
    PictureCache().Clear();
    const std::size_t before = server->RequestCount();
    Go(server->Url("/one.html"));
    EXPECT_TRUE(AllShown(DocPane(), 2));
    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), before + 3);
    for (std::size_t i = before; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].target);
        EXPECT_NE(requests[i].Header("If-Modified-Since"), "");
    }
}

} // namespace
