// Inline images: queued from the pane, fetched one after another, decoded into their
// placeholders or failed, with the busy state held until the last one.
#include "view_fixture.h"

#include <cstring>

namespace {
// A BMP header that claims 60000 x 60000 pixels of 24 bits and carries no pixels.
std::string GiantBmp() {
    // 54 bytes are the 14 of the file header and the 40 of the info header. Fields not set below
    // stay zero, which for the compression field means plain pixels.
    std::string b(54, '\0');
    // Copies the bytes because offsets such as 18 are not aligned for a 32-bit store. The value
    // lands in the host's byte order, so the header comes out right only on a little-endian
    // machine.
    auto put32 = [&](std::size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54);
    // The pixels are said to start at byte 54, which is also where the data ends.
    put32(10, 54);
    put32(14, 40);
    // 60000 * 60000 * 3 bytes is 10.8 billion, more than 32 bits can hold, so a size computed in
    // 32 bits would wrap to a smaller one.
    put32(18, 60000);
    put32(22, 60000);
    b[26] = 1;
    b[28] = 24;
    return b;
}

// Holds the server as a member so that a test can fill it through ServePage or with a handler of
// its own. Either way it must be set before the page is requested.
class ImageQueueTest : public ViewFixture {
  protected:
    // A page whose images are the given paths, answered by `routes`.
    void ServePage(std::vector<std::string> images, std::map<std::string, std::string> routes) {
        std::string page = "<html><body><p>Pictures</p>";
        // The tags follow the order of the vector, so the pane's image states can be compared by
        // index with the list of sources.
        for (const auto& src : images)
            page += "<img src=\"" + src + "\" width=10 height=10>";
        page += "<p id=sec>end</p></body></html>";
        // The map is the function's own copy, and an entry for /page.html passed by the caller
        // would be replaced here.
        routes["/page.html"] = HttpAnswer(page);
        server = std::make_unique<LoopbackServer>(LoopbackServer::Routes(routes));
    }
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(ImageQueueTest, ThreeImagesComeOneAfterAnotherAndTheLoadEndsAfterTheLast) {
    ServePage({"a.png", "b.jpg", "c.bmp"},
              {{"/a.png", HttpAnswer(FixtureImage("rgb.png"), "image/png")},
               {"/b.jpg", HttpAnswer(FixtureImage("baseline.jpg"), "image/jpeg")},
               {"/c.bmp", HttpAnswer(FixtureImage("rgb24.bmp"), "image/bmp")}});
    // Navigate returns while the load still runs, which lets the loop below watch the busy flag
    // between messages.
    view->Navigate(server->WideUrl("/page.html#sec"), false, false, nullptr);
    bool idleEarly = false;
    ASSERT_TRUE(PumpUntil([&] {
        // Fewer than three placeholders also counts as pending, or the time before the page has
        // arrived would look finished.
        auto states = States(DocPane());
        bool pending =
            states.size() != 3 || std::count(states.begin(), states.end(), ImageState::Pending) > 0;
        // The source must be there before idling counts as early. The flag is never reset, so one
        // such moment during the load is enough to fail the test.
        if (!doc->m_bBusy && pending && !DocPane()->Source().empty())
            idleEarly = true;
        return !doc->m_bBusy && !pending;
    }));
    EXPECT_FALSE(idleEarly) << "the busy state ended before the last image";
    EXPECT_EQ(States(DocPane()),
              (std::vector<ImageState>{ImageState::Shown, ImageState::Shown, ImageState::Shown}));
    EXPECT_EQ(Paths(*server),
              (std::vector<std::string>{"/page.html", "/a.png", "/b.jpg", "/c.bmp"}));
    // Images were asked for as images; the fragment waited for the last one.
    EXPECT_NE(server->Requests()[1].Header("Accept").find("image/jpeg"), std::string::npos);
    const auto& records = DocPane()->Messages();
    ASSERT_FALSE(records.empty());
    // The anchor being the last record proves that none of the three DTM_SETIMAGE messages came
    // after it.
    EXPECT_EQ(records.back().message, DTM_ANCHORW);
    EXPECT_EQ(records.back().text, "sec");
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& r) { return r.message == DTM_SETIMAGE; }),
              3);
    EXPECT_EQ(urlBox.GetText(), server->WideUrl("/page.html"));
    EXPECT_TRUE(view->m_strAnchor.empty());
}

TEST_F(ImageQueueTest, WithLoadImagesOffTheLoadEndsWithTheText) {
    ServePage({"a.png", "b.png"}, {{"/a.png", HttpAnswer(FixtureImage("rgb.png"))}});
    // The command toggles the setting, so this relies on images being on at the start; the next
    // line stops the test if they were not.
    view->ExecuteCommand(ID_VIEW_LOADIMAGES);
    ASSERT_EQ(g_settings.LoadImages, 0u);
    Go(server->Url("/page.html"));
    EXPECT_EQ(Paths(*server), std::vector<std::string>{"/page.html"});
    EXPECT_TRUE(view->m_imageQueue.empty());
    // The placeholders are still made, they are just not queued.
    EXPECT_EQ(DocPane()->Images().size(), 2u);
}

// Every answer ends its placeholder: a picture, or a failure.
TEST_F(ImageQueueTest, EveryAnswerEndsAsAPictureOrAFailure) {
    std::string gif = FixtureImage("pattern.gif");
    struct Case {
        const char* path;
        std::string answer;
        ImageState expected;
    } cases[] = {
        {"/ok.gif", HttpAnswer(gif, "image/gif"), ImageState::Shown},
        {"/ok.GIF", HttpAnswer(gif, "image/gif"), ImageState::Shown},
        {"/ok.Gif", HttpAnswer(gif, "image/gif"), ImageState::Shown},
        {"/pal2.bmp", HttpAnswer(FixtureImage("pal2.bmp")), ImageState::Shown},
        {"/prog.jpg", HttpAnswer(FixtureImage("progressive.jpg")), ImageState::Shown},
        {"/error.png", HttpAnswer("<html><body>Not here</body></html>", "text/html", 404),
         ImageState::Failed},
        {"/cut.gif", HttpAnswer(gif.substr(0, 20), "image/gif"), ImageState::Failed},
        {"/giant.bmp", HttpAnswer(GiantBmp()), ImageState::Failed},
        {"/huge.png", HttpAnswer(FixtureImage("huge.png")), ImageState::Failed},
        {"/empty.png", HttpAnswer(""), ImageState::Failed},
        {"/text.png", HttpAnswer("just some text, no picture"), ImageState::Failed},
    };
    std::map<std::string, std::string> routes;
    std::vector<std::string> srcs;
    for (const Case& c : cases) {
        routes[c.path] = c.answer;
        // Without its slash the source is relative, and "ok.gif" on /page.html leads back to the
        // route "/ok.gif". Routes are keyed by exact case, so the three spellings of the extension
        // are separate entries.
        srcs.push_back(std::string(c.path).substr(1));
    }
    // One image on a server that is gone: its transfer cannot start.
    std::string dead;
    {
        // The server ends with this block and only its address is kept, so nothing listens there
        // when the page asks for the picture.
        LoopbackServer gone(LoopbackServer::Answer(200, ""));
        dead = gone.Url("/dead.png");
    }
    srcs.push_back(dead);
    ServePage(srcs, routes);
    Go(server->Url("/page.html"));
    auto states = States(DocPane());
    // Must stop the test on a mismatch, since the loop below indexes states by case number. The
    // dead address follows the cases and is checked through back().
    ASSERT_EQ(states.size(), srcs.size());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(states[i], cases[i].expected) << cases[i].path;
    EXPECT_EQ(states.back(), ImageState::Failed);
    EXPECT_TRUE(ui->MessageBoxes().empty()); // a failed image is no message
    EXPECT_FALSE(doc->m_bBusy);
}

TEST_F(ImageQueueTest, AnImageSentWithoutALengthIsDecoded) {
    std::string png = FixtureImage("rgb.png");
    std::string page = HttpAnswer("<html><body><img src=\"chunked.png\"></body></html>");
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/page.html") {
            c.Send(page);
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
               "Transfer-Encoding: chunked\r\n\r\n");
        // No length is sent, so only the end of the chunks ends the picture. The cut at byte 30
        // falls inside the PNG's header chunk, which spans bytes 8 to 32, so the first piece is no
        // complete header.
        c.SendChunked({png.substr(0, 30), png.substr(30)});
    });
    Go(server->Url("/page.html"));
    ASSERT_EQ(DocPane()->Images().size(), 1u);
    EXPECT_EQ(DocPane()->Images()[0].state, ImageState::Shown);
    EXPECT_GT(DocPane()->Images()[0].shownWidth, 0);
}

// The extension counts as GIF when it is all capitals or all small letters, even with a query
// behind it; "Gif" gets 24. In "gif.d/a.png" the last dot leads to "png", and an address without a
// dot gets 24 too.
TEST_F(ImageQueueTest, BitDepthFollowsTheTextAfterTheLastDot) {
    struct {
        const char16_t* url;
        uint16_t depth;
    } cases[] = {
        {u"a.GIF", 8},           {u"a.gif?x=1", 8},    {u"a.Gif", 24},
        {u"http://h/a.png", 24}, {u"gif.d/a.png", 24}, {u"noext", 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageBitDepth(c.url), c.depth) << WideToAnsi(c.url);
}

TEST_F(ImageQueueTest, StopDuringTheSecondImageFailsTheRestAndKeepsThePage) {
    std::string png = FixtureImage("rgb.png");
    std::string page = HttpAnswer(
        "<html><body><p>Kept</p><img src=\"1.png\"><img src=\"2.png\"><img src=\"3.png\">"
        "</body></html>");
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/page.html")
            c.Send(page);
        else if (r.target == "/1.png")
            c.Send(HttpAnswer(png, "image/png"));
        else {
            // The second image never finishes.
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + png.substr(0, 10));
            // Keeps the connection open with 10 of 5000 bytes sent, so the transfer is still
            // running when the test stops it.
            c.WaitForStop(10000);
        }
    });
    view->Navigate(server->WideUrl("/page.html"), false, false, nullptr);
    // The page, 1.png and 2.png make three requests. As images are fetched one at a time, the
    // first is finished by then.
    ASSERT_TRUE(PumpUntil([&] { return server->RequestCount() >= 3; }));
    doc->Transfer().Stop();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(States(DocPane()),
              (std::vector<ImageState>{ImageState::Shown, ImageState::Failed, ImageState::Failed}));
    EXPECT_NE(DocPane()->Source().find("Kept"), std::string::npos);
    EXPECT_EQ(urlBox.GetText(), server->WideUrl("/page.html"));
    EXPECT_EQ(server->RequestCount(), 3u); // image three was never asked for
    EXPECT_TRUE(view->m_imageQueue.empty());
}

TEST_F(ImageQueueTest, TwoThousandImagesAllEnd) {
    std::string png = FixtureImage("rgb.png");
    std::string body = "<html><body>";
    // Each placeholder names its own address: none is handed a picture kept from another.
    for (int i = 0; i < 2000; ++i)
        body += "<img src=\"i" + std::to_string(i) + ".png\" width=2 height=2>";
    body += "</body></html>";
    server = std::make_unique<LoopbackServer>([&](LoopbackConnection& c, const LoopbackRequest& r) {
        c.KeepOpen();
        c.Send(r.target == "/page.html" ? HttpAnswer(body) : HttpAnswer(png, "image/png"));
    });
    view->Navigate(server->WideUrl("/page.html"), false, false, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !DocPane()->Source().empty(); }));
    // Stopping half way ends every placeholder as well.
    ASSERT_TRUE(PumpUntil([&] { return server->RequestCount() > 50; }));
    // More than 50 requests are the page and at least 50 images, of which only the last can still
    // be under way. At least 49 have therefore been answered, which leaves room above the 40 asked
    // for below.
    doc->Transfer().Stop();
    ASSERT_TRUE(WaitIdle());
    auto states = States(DocPane());
    ASSERT_EQ(states.size(), 2000u);
    // Both the image being fetched and those still queued must be failed by the stop.
    EXPECT_EQ(std::count(states.begin(), states.end(), ImageState::Pending), 0);
    EXPECT_GT(std::count(states.begin(), states.end(), ImageState::Shown), 40);
}

TEST_F(ImageQueueTest, APictureAddressShowsThePicturePage) {
    server = std::make_unique<LoopbackServer>(LoopbackServer::Routes(
        {{"/photo.jpg", HttpAnswer(FixtureImage("baseline.jpg"), "image/jpeg")}}));
    Go(server->Url("/photo.jpg"));
    // The server has only the picture to give, so this text comes from a page the program builds
    // around it.
    EXPECT_NE(DocPane()->Source().find("Wavelark loaded for you:"), std::string::npos);
    ASSERT_EQ(DocPane()->Images().size(), 1u);
    EXPECT_EQ(DocPane()->Images()[0].state, ImageState::Shown);
}

TEST_F(ImageQueueTest, ADeliveryWithoutDataChangesNothing) {
    // Set by hand with no transfer running: if an empty delivery were taken for the end of a load,
    // the flag would be cleared.
    doc->m_bBusy = true;
    TransferRecord empty;
    view->SendMessage(WM_TRANSFER_DONE, 0, reinterpret_cast<LParam>(&empty));
    // Sent with both values of the first parameter, as neither may end the load.
    view->SendMessage(WM_TRANSFER_DONE, 1, reinterpret_cast<LParam>(&empty));
    EXPECT_TRUE(doc->m_bBusy);
    doc->m_bBusy = false;
}
} // namespace
