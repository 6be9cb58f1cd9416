// The view on the display with its document: inline images decoded into their
// placeholders, a link clicked with the pointer (real X input), a frameset's diagram, a
// page over HTTP styled by its linked and imported sheets.
// Each test saves its screenshot (see png_writer.h) for a person to look at.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "app/session.h"
#include "app/settings.h"
#include "gui_support.h"
#include "nav/status.h"
#include "nav/wavelark_doc.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/text.h"
#include "png_writer.h"
#include "store/picture_cache.h"
#include "support/loopback_server.h"
#include "support/private_display.h"
#include "support/temp_env.h"
#include "ui/main_frame.h"
#include "view/wavelark_view.h"

namespace {
// Read in binary mode and returned byte for byte. A file that cannot be opened gives an empty
// string, which shows up later as a picture that was not decoded.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/images/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A picture of colour bands that no placeholder looks like.
Bitmap Bands(int w, int h) {
    Bitmap b{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h), nullptr};
    const uint32_t colours[] = {0xFFE03020u, 0xFF20A040u, 0xFF2040E0u, 0xFFF0C000u};
    // Four upright bands of equal width. At a width of 120 each is 30 wide: x = 15 gives 60 / 120
    // = 0, the first colour, and x = 105 gives 420 / 120 = 3, the last. The tests sample these two
    // columns, the middles of the outer bands.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixels[static_cast<size_t>(y) * w + x] = colours[(x * 4) / w];
    return b;
}

// An HTTP answer of `type`.
std::string TypedAnswer(const std::string& body, const std::string& type) {
    // The body may be a picture with zero bytes in it; its length is taken from the string and not
    // from a terminator.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Runs the browser's frame, view and document in the test's own thread. Nothing loads, paints or
// answers a click unless the test pumps, so each action is followed by FltkPump or WaitLoaded
// before its result is read.
class ViewDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        // A server of its own: the pointer and the screenshots meet only this window.
        display = std::make_unique<PrivateDisplay>();
        // A fatal failure here skips the test's body but not TearDown, which therefore has to cope
        // with objects that were never made.
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
        SetDefaultSettings();
        g_settings.CachePath = u"\\cache\\";
        std::filesystem::create_directories(env.Root() + "/cache");
        std::filesystem::create_directories(env.Root() + "/pages");
        LoadSettings();
        // Set after LoadSettings so that nothing loaded can override it. With the cache off, the
        // tests that count requests see every fetch at the server.
        g_settings.EnableCache = 0;
        ASSERT_TRUE(CreateInternetSession());
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system) << "the display could not be opened";
        InstallWindowSystem(std::move(system));
    }
    // The main frame, the view and the document as the program makes them; `first`
    // is loaded when the start timer fires.
    void Start(const std::u16string& first, const std::u16string& title, bool wait = true) {
        // A test that calls this twice must first reset the document, the view and the frame in
        // that order; otherwise the assignment here would destroy the old frame while the old view
        // still belongs to it.
        frame = std::make_unique<CMainFrame>();
        view = std::make_unique<CWavelarkView>();
        doc = std::make_unique<CWavelarkDoc>();
        ASSERT_TRUE(frame->CreateMainFrame());
        ASSERT_TRUE(view->CreateView(frame.get(), frame->GetViewRect()));
        frame->SetClient(view.get());
        SetStatusUrlBox(&frame->GetUrlBox());
        doc->SetFrame(frame.get());
        doc->SetFirstView(view.get());
        // Only hands over the address; the load begins later, from the timer, once events are
        // pumped.
        view->AttachDocument(doc.get(), first);
        frame->SetCommandRoute(view.get(), doc.get(), nullptr);
        frame->SetText(title);
        ASSERT_TRUE(doc->OnNewDocument());
        frame->Show(true);
        // Without the wait the caller pumps by itself, to look at a page that is still loading. A
        // failed ASSERT in this helper leaves only the helper, but the test is still marked as
        // failed.
        if (wait) {
            ASSERT_TRUE(WaitLoaded(8.0));
        }
    }
    // Pumps until the start page timer has fired and the load has ended.
    bool WaitLoaded(double seconds) {
        // Gives the timer or a click time to start the load. Without it the loop would end at once
        // after a click, as the page before is not busy and its address is still set.
        FltkPump(0.2);
        for (double t = 0; t < seconds; t += 0.1) {
            if (!doc->m_bBusy && !doc->m_strUrl.empty())
                break;
            FltkPump(0.1);
        }
        // Leaves time for the last layout and painting, so that a screenshot taken next shows the
        // finished page.
        FltkPump(0.3);
        return !doc->m_bBusy;
    }
    // Takes things down in the reverse order of their making: the status code lets go of the URL
    // box before the frame that owns it is destroyed, the windows go before their window system,
    // and the X server goes last. The document may be missing already if a test has ended its own
    // run.
    void TearDown() override {
        if (doc)
            doc->OnCloseDocument();
        SetStatusUrlBox(nullptr);
        doc.reset();
        view.reset();
        frame.reset();
        InstallWindowSystem(nullptr);
        CloseInternetSession();
        display.reset();
    }
    // Clicks the element `id` of the page with the pointer, in the window titled `title`,
    // and waits for the load it starts.
    void Click(const char* id, const std::string& title) {
        // The element's rectangle is relative to the pane and xdotool's coordinates to the window,
        // so the view's offset is added. With a view at (0, 53) and a link at (8, 60) that is 40
        // high, the click goes to x = 0 + 8 + 20 = 28 and y = 53 + 60 + 20 = 133.
        Window& pane = *view->DocPane();
        Rect link = FltkPaneElementRect(pane, id);
        // An element that is not in the page has an empty rectangle, and a click worked out from
        // it would hit something else.
        ASSERT_GT(link.Width(), 0) << id;
        Rect vr = frame->GetViewRect();
        int x = vr.left + link.left + 20, y = vr.top + link.top + link.Height() / 2;
        // The title is used as a pattern between ^ and $, inside single quotes, so it should be
        // made of plain words. The timeout keeps a hanging xdotool from blocking the test.
        std::string cmd = "timeout 10 xdotool search --name '^" + title +
                          "$' windowraise mousemove --window %1 " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // The click was made while this thread was blocked in system(), so its event is handled
        // only now.
        FltkPump(0.3);
        ASSERT_TRUE(WaitLoaded(5.0));
    }
    // How many pixels of `shot` have the colour `rgb`.
    size_t Count(const Bitmap& shot, uint32_t rgb) {
        // Goes through At, which drops the top byte, so `rgb` must be given without one.
        size_t n = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                n += At(shot, x, y) == rgb;
        return n;
    }
    // Returns the address for the file it writes. A page reached only through a link is written
    // for its file alone and the address is ignored.
    std::u16string Page(const std::string& name, const std::string& html) {
        env.WriteFile(env.Root() + "/pages/" + name, html);
        return u"file://\\pages\\" + AnsiToWide(name);
    }
    // A point outside the shot reads as black instead of reaching past the pixels, so a misplaced
    // element leads to a failed comparison.
    uint32_t At(const Bitmap& shot, int x, int y) {
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
            return 0;
        return shot.pixels[static_cast<size_t>(y) * shot.width + x] & 0xFFFFFF;
    }
    // Leaves out a border one pixel wide, so that the frame around a placeholder does not count as
    // a colour of the picture.
    size_t Colours(const Bitmap& shot, const Rect& r) {
        std::set<uint32_t> seen;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x)
                seen.insert(At(shot, x, y));
        return seen.size();
    }

    // Declared first and so destroyed last, after everything that may still use its directory.
    TempEnvironment env;
    std::unique_ptr<PrivateDisplay> display;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CWavelarkView> view;
    std::unique_ptr<CWavelarkDoc> doc;
};

TEST_F(ViewDisplayTest, DecodedPicturesReplaceTheirPlaceholders) {
    // The pictures have to be in place before Start, which loads the page and them in one go.
    env.WriteFile(env.Root() + "/pages/bands.png", EncodePng(Bands(120, 60)));
    env.WriteFile(env.Root() + "/pages/photo.jpg", Fixture("baseline.jpg"));
    env.WriteFile(env.Root() + "/pages/pattern.gif", Fixture("pattern.gif"));
    env.WriteFile(env.Root() + "/pages/rgb.bmp", Fixture("rgb24.bmp"));
    Start(Page("images.html", "<html><body style='margin:8px'><p>Four pictures:</p>"
                              "<img id=png src='bands.png'> "
                              "<img id=jpg src='photo.jpg' width=96 height=72> "
                              "<img id=gif src='pattern.gif' width=96 height=72> "
                              "<img id=bmp src='rgb.bmp' width=96 height=72>"
                              "<p id=after>Text after the pictures</p></body></html>"),
          u"wavelark view images");
    Window& pane = *view->DocPane();
    Bitmap shot;
    ASSERT_TRUE(FltkReadPixels(pane, shot));
    std::string path = SaveScreenshot(shot, "view_images");
    // The PNG has no size in the page: its placeholder took the picture's size, and
    // the text below moved down under it.
    Rect png = FltkPaneElementRect(pane, "png");
    EXPECT_EQ(png.Width(), 120) << path;
    EXPECT_EQ(png.Height(), 60);
    EXPECT_GE(FltkPaneElementRect(pane, "after").top, png.bottom);
    // Middle of the first band, and below of the last. Both match only if the picture was decoded
    // and drawn at its own size.
    EXPECT_EQ(At(shot, png.left + 15, png.top + 30), 0xE03020u) << path;
    EXPECT_EQ(At(shot, png.left + 105, png.top + 30), 0xF0C000u);
    // These three get their size from the page, so their width says nothing about decoding; the
    // number of different colours does.
    for (const char* id : {"jpg", "gif", "bmp"}) {
        Rect r = FltkPaneElementRect(pane, id);
        ASSERT_EQ(r.Width(), 96) << id;
        EXPECT_GE(Colours(shot, r), 4u) << id << " still looks like a placeholder: " << path;
    }
    EXPECT_EQ(frame->GetUrlBox().GetText(), doc->m_strUrl);
}

TEST_F(ViewDisplayTest, APageShowsItsTextAndPlaceholdersBeforeItsPicturesCome) {
    // The pictures' answers wait until the test lets them go (or the server stops).
    std::mutex mutex;
    std::condition_variable cv;
    // Read and written only under the mutex, as the server's handler and the test run in different
    // threads.
    bool released = false;
    auto release = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    };
    struct Release {
        std::function<void()> go;
        ~Release() { go(); }
    } releaseAtEnd{release};
    auto answer = [](const std::string& body, const std::string& type) {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const std::string png = EncodePng(Bands(120, 60));
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/page.html") {
            c.Send(answer("<html><body style='margin:8px'><h1 id=title style='background:"
                          "#2060c0; color:#ffffff'>Pictures below</h1>"
                          "<img id=a src='a.png' width=120 height=60> "
                          "<img id=b src='b.png' width=120 height=60>"
                          "<p id=after>Text after the pictures</p></body></html>",
                          "text/html"));
            return;
        }
        // The head at once (the request waits for it in a loop of its own), the body later.
        const std::string whole = answer(png, "image/png");
        // Position just past the blank line that ends the header, so the first part sent is the
        // complete head and the second exactly the picture's bytes.
        const std::size_t head = whole.find("\r\n\r\n") + 4;
        c.Send(std::string_view(whole).substr(0, head));
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before waiting, so a picture asked for after the release is
        // answered without delay.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        lock.unlock();
        c.Send(std::string_view(whole).substr(head));
    });
    // Not waited for: the load cannot end while the pictures are held back, and the wait would
    // only run out and fail.
    Start(server.WideUrl("/page.html"), u"wavelark view waiting pictures", false);
    Window& pane = *view->DocPane();
    // The first picture is asked for: the page's text is in, its pictures are not.
    Rect title, a;
    // Up to 80 steps of 0.1 seconds, until the second request is in and both the heading and the
    // first picture's place have been laid out. The rectangles are read anew each time because the
    // layout changes as the page comes in.
    for (int i = 0;
         i < 80 && (server.RequestCount() < 2 || title.Height() == 0 || a.Width() != 120); ++i) {
        FltkPump(0.1);
        title = FltkPaneElementRect(pane, "title");
        a = FltkPaneElementRect(pane, "a");
    }
    FltkPump(0.3);
    Bitmap before;
    ASSERT_TRUE(FltkReadPixels(pane, before));
    std::string path = SaveScreenshot(before, "view_pictures_waiting");
    // One request for the page and one for the first picture: the second picture is expected to be
    // asked for only when the first has come.
    ASSERT_EQ(server.RequestCount(), 2u) << path;
    ASSERT_TRUE(doc->m_bBusy) << "the load ended before its pictures came";
    // Close to the heading's corner, where its background shows and no letter is expected.
    EXPECT_EQ(At(before, title.left + 3, title.top + 3), 0x2060C0u) << path;
    EXPECT_GT(FltkPaneElementRect(pane, "after").Width(), 0) << path;
    // Each picture's place is kept by its frame at the size the page gave it.
    for (const char* id : {"a", "b"}) {
        Rect r = FltkPaneElementRect(pane, id);
        ASSERT_EQ(r.Width(), 120) << id << " " << path;
        ASSERT_EQ(r.Height(), 60) << id;
        // The left edge at half height belongs to the placeholder's frame. The point 15 pixels
        // further in lies in what will be the first band, so its colour would give away a picture
        // already drawn.
        EXPECT_EQ(At(before, r.left, r.top + 30), 0xA0A0A0u) << id << "'s frame: " << path;
        EXPECT_NE(At(before, r.left + 15, r.top + 30), 0xE03020u) << id << " came early";
    }

    // From here on the pictures may come. The same elements are sampled again, and now the outer
    // bands must be where the placeholders were.
    release();
    ASSERT_TRUE(WaitLoaded(8.0));
    Bitmap after;
    ASSERT_TRUE(FltkReadPixels(pane, after));
    path = SaveScreenshot(after, "view_pictures_came");
    for (const char* id : {"a", "b"}) {
        Rect r = FltkPaneElementRect(pane, id);
        EXPECT_EQ(At(after, r.left + 15, r.top + 30), 0xE03020u) << id << ": " << path;
        EXPECT_EQ(At(after, r.left + 105, r.top + 30), 0xF0C000u) << id;
    }
}

TEST_F(ViewDisplayTest, APointerClickOnALinkShowsTheNextPage) {
    // Only written here; it is the click that must load it, through the link's relative address.
    Page("next.html", "<html><body><h1 id=second>Second page</h1></body></html>");
    Start(Page("first.html", "<html><body><p>First page</p><p><a id=link href='next.html' "
                             "style='font-size:32px; display:inline-block'>Go to the next "
                             "page</a></p></body></html>"),
          u"wavelark view click");
    // Away from the screen's corner, so that the click works only if its coordinates are taken
    // relative to the window.
    frame->Move(Rect{300, 200, 300 + 640, 200 + 480});
    // The new size changes the layout, so the link's rectangle is read only after the move has
    // been handled.
    FltkPump(0.5);
    Window& pane = *view->DocPane();
    Rect link = FltkPaneElementRect(pane, "link");
    ASSERT_GT(link.Width(), 0);
    Rect vr = frame->GetViewRect();
    int x = vr.left + link.left + 20, y = vr.top + link.top + link.Height() / 2;
    std::string cmd = "timeout 10 xdotool search --name '^wavelark view click$' windowraise "
                      "mousemove --window %1 " +
                      std::to_string(x) + " " + std::to_string(y) + " click 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    FltkPump(0.3);
    ASSERT_TRUE(WaitLoaded(5.0));
    EXPECT_NE(doc->m_strUrl.find(u"next.html"), std::u16string::npos);
    Bitmap shot;
    ASSERT_TRUE(FltkReadPixels(pane, shot));
    std::string path = SaveScreenshot(shot, "view_link_clicked");
    EXPECT_GT(FltkPaneElementRect(pane, "second").Width(), 0) << path;
    // The first page's link must be gone: an element that is not in the page has no width.
    EXPECT_EQ(FltkPaneElementRect(pane, "link").Width(), 0);
}

TEST_F(ViewDisplayTest, APageOverHttpIsStyledByItsLinkedAndImportedSheets) {
    auto answer = [](const std::string& body, const std::string& type) {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // The import is written relative to the sheet that holds it, so it has to resolve to
    // /css/deep.css; taken relative to the page it would become /deep.css, which has no route
    // here.
    LoopbackServer server(LoopbackServer::Routes({
        {"/page.html",
         answer("<html><head><link rel=stylesheet href='css/site.css'></head><body>"
                "<h1 id=banner>Styled over HTTP</h1><p id=deep>From the imported sheet</p>"
                "</body></html>",
                "text/html")},
        {"/css/site.css", answer("@import 'deep.css';\n"
                                 "h1 { background: #cc0000; color: #ffffff; height: 60px }",
                                 "text/css")},
        {"/css/deep.css",
         answer("#deep { background: #0000cc; color: #ffff00; height: 40px }", "text/css")},
    }));
    Start(server.WideUrl("/page.html"), u"wavelark view sheets");
    Window& pane = *view->DocPane();
    // The pane restyles after the sheet came and only then asks for what it imports:
    // that sheet is fetched as well, and the page restyled again.
    Rect banner, deep;
    // WaitLoaded in Start is not enough, as the import may be asked for only after that. This
    // waits up to five more seconds for the third request and for the height of 40 that only the
    // imported sheet sets.
    for (int i = 0; i < 50; ++i) {
        FltkPump(0.1);
        banner = FltkPaneElementRect(pane, "banner");
        deep = FltkPaneElementRect(pane, "deep");
        if (!doc->m_bBusy && server.RequestCount() >= 3 && deep.Height() == 40)
            break;
    }
    FltkPump(0.3);
    Bitmap shot;
    ASSERT_TRUE(FltkReadPixels(pane, shot));
    std::string path = SaveScreenshot(shot, "view_sheets_over_http");
    // Exactly three: the page and each sheet once, with no sheet fetched again by the restyling.
    ASSERT_EQ(server.RequestCount(), 3u) << path;
    EXPECT_EQ(banner.Height(), 60) << path;
    // Near the right edge and low in the block, away from the text at its left, so the sample
    // meets the background.
    EXPECT_EQ(At(shot, banner.right - 10, banner.top + 50), 0xCC0000u) << path;
    EXPECT_EQ(deep.Height(), 40) << path;
    EXPECT_EQ(At(shot, deep.right - 5, deep.top + 35), 0x0000CCu) << path;
    EXPECT_FALSE(doc->m_bBusy);
    EXPECT_EQ(frame->GetUrlBox().GetText(), doc->m_strUrl);
}

TEST_F(ViewDisplayTest, LinksToPlainTextAndToAPictureShowThemByTheirAnswersType) {
    // Neither address says what it is: the answers' types do.
    LoopbackServer server(LoopbackServer::Routes({
        {"/start.html",
         TypedAnswer("<html><body><p><a id=text href='notes.txt' style='font-size:32px; "
                     "display:inline-block'>The notes</a></p><p><a id=pic href='chart' "
                     "style='font-size:32px; display:inline-block'>The chart</a></p></body></html>",
                     "text/html")},
        {"/notes.txt",
         TypedAnswer("<h1 id=heading>NOT A HEADING</h1>\n  & indented", "text/plain")},
        {"/chart/", TypedAnswer(EncodePng(Bands(120, 60)), "image/png")},
    }));
    Start(server.WideUrl("/start.html"), u"wavelark view types");
    frame->Move(Rect{300, 200, 300 + 640, 200 + 480});
    FltkPump(0.5);
    Window& pane = *view->DocPane();
    auto click = [&](const char* id) { Click(id, "wavelark view types"); };

    // The answer contains a heading's markup on purpose: read as HTML it would make an element
    // with the id `heading`, which is looked for below.
    click("text");
    EXPECT_NE(doc->m_strUrl.find(u"notes.txt"), std::u16string::npos);
    Bitmap shot;
    ASSERT_TRUE(FltkReadPixels(pane, shot));
    std::string path = SaveScreenshot(shot, "view_plain_text");
    // The markup is text: no heading was made of it, and the text shows.
    EXPECT_EQ(FltkPaneElementRect(pane, "heading").Width(), 0) << path;
    // More than one colour in the top 40 rows means that something is drawn on the background.
    EXPECT_GT(Colours(shot, Rect{0, 0, shot.width, 40}), 1u) << path;

    // The text page has replaced the one with the links, so the start page is loaded again before
    // the second click.
    view->Navigate(server.WideUrl("/start.html"), false, false, nullptr);
    ASSERT_TRUE(WaitLoaded(5.0));
    click("pic");
    // The bands are counted over the whole shot because the place of the picture on its page is
    // not fixed here. One band is 30 x 60 = 1800 pixels, so the picture must be shown at least at
    // full size.
    ASSERT_TRUE(FltkReadPixels(pane, shot));
    path = SaveScreenshot(shot, "view_picture_by_type");
    // The picture page with the picture's bands, not its bytes as text.
    EXPECT_GE(Count(shot, 0xE03020u), 30u * 60u) << path;
    EXPECT_GE(Count(shot, 0xF0C000u), 30u * 60u) << path;
    EXPECT_NE(doc->m_strUrl.find(u"chart"), std::u16string::npos);
}

TEST_F(ViewDisplayTest, APictureFoundByItsTypeIsShownAgainFromTheCacheAfterA304) {
    // SetUp switched the cache off; it has to be on before the first Start for the picture to be
    // kept.
    g_settings.EnableCache = 1;
    const std::string png = EncodePng(Bands(120, 60));
    // Counted in the server's handler and read by the test, hence atomic.
    std::atomic<int> notModified{0};
    // The chart's address does not say it is a picture; asked again with the date of a
    // copy, the server says only that it has not changed.
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        // The start page is tested for first and always sent in full, even when it is asked for
        // with a date, so the counter below stands for the chart alone.
        if (r.target == "/start.html")
            c.Send(TypedAnswer("<html><body><p><a id=pic href='chart' style='font-size:32px; "
                               "display:inline-block'>The chart</a></p></body></html>",
                               "text/html"));
        else if (r.HasHeader("If-Modified-Since")) {
            ++notModified;
            c.Send("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n");
        } else
            c.Send(TypedAnswer(png, "image/png"));
    });
    const std::string title = "wavelark cached picture";
    // The first run fetches the picture and fills the cache. The second asks with the date of its
    // copy and gets a 304 without a body, so what it shows can only come from the cache.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "later run");
        Start(server.WideUrl("/start.html"), AnsiToWide(title));
        frame->Move(Rect{300, 200, 300 + 640, 200 + 480});
        FltkPump(0.5);
        Click("pic", title);
        Bitmap shot;
        ASSERT_TRUE(FltkReadPixels(*view->DocPane(), shot));
        std::string path =
            SaveScreenshot(shot, run == 0 ? "view_picture_first_run" : "view_picture_after_304");
        // Must be the same in both runs, although the 304 carries no Content-Type: in the second
        // run the type has to be known from the stored copy.
        EXPECT_EQ(doc->m_nResourceType, 102) << path;
        EXPECT_GE(Count(shot, 0xE03020u), 30u * 60u) << path;
        EXPECT_GE(Count(shot, 0xF0C000u), 30u * 60u) << path;
        // The run ends: the cache index goes to its file; nothing else is remembered.
        doc->OnCloseDocument();
        doc.reset();
        view.reset();
        frame.reset();
        // Drops the decoded pictures held in memory, which would otherwise outlive the run and
        // could hide a failure to read the cache file.
        PictureCache().Clear();
    }
    // Once only: in the first run there was no copy yet, so that request carried no date.
    EXPECT_EQ(notModified.load(), 1);
}

TEST_F(ViewDisplayTest, AFramesetIsDrawnAsADiagramAboveItsLinks) {
    Start(Page("frames.html", "<html><frameset cols=\"200,*\"><frame src=\"menu.html\">"
                              "<frameset rows=\"30%,*\"><frame src=\"top.html\">"
                              "<frame src=\"main.html\"></frameset></frameset></html>"),
          u"wavelark view frames");
    // Counts the frames that show a page; the inner frameset, which only divides the right column,
    // is not one of them.
    ASSERT_EQ(view->m_nFrames, 3);
    EXPECT_FALSE(view->DocPane()->IsVisible());
    EXPECT_TRUE(view->FramePane()->IsVisible());
    FltkPump(0.3);
    Bitmap shot;
    // The view itself is read and not a pane, since the diagram is drawn on the view above the
    // pane with the links.
    ASSERT_TRUE(FltkReadPixels(*view, shot));
    std::string path = SaveScreenshot(shot, "view_frameset");
    // The diagram in the upper half: the blue background, red frame borders.
    Rect client = view->GetClientRect();
    // Divides the diagram from the list of links: red is counted only above this row, and the
    // frame pane must not begin before it.
    int half = client.Height() / 2;
    EXPECT_EQ(At(shot, 5, 5), 0x8080FFu) << path;
    int red = 0;
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < shot.width; ++x)
            red += At(shot, x, y) == 0xFF0000u;
    EXPECT_GT(red, 100) << path;
    // The frame-links page below lists the three frames.
    EXPECT_GE(view->FramePane()->GetWindowRect().top, half);
}
} // namespace
