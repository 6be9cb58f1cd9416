// SVG pictures in the browser's window on the page engine,
// fetched from a loopback server: an <img> at its own size and at the size its style
// gives, an <object> of type image/svg+xml, a CSS background tiled at its
// background-size, a broken document ending as a failed picture (an <object> showing
// the text it holds instead), and a text zoom
// (Ctrl+plus, real X input) that lays the page out larger and draws the drawing again
// at the new size. Nothing a drawing refers to is fetched. The screenshots (svg_* in
// $WAVELARK_SHOTS, else /tmp/wavelark-shots) are for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "browser_in_window.h"
#include "gui_support.h"
#include "nav/wavelark_doc.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "png_writer.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"
#include "ui/run_browser.h"
#include "view/wavelark_view.h"

namespace {

std::string Answer(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// 100 x 50: blue on the left with a black line a quarter pixel high across it at
// y = 40, red on the right; it names a picture on the server, which must not be asked.
std::string Shapes(const std::string& outside) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
           "<rect width='50' height='50' fill='#2060c0'/><rect x='50' width='50' height='50' "
           "fill='#e03020'/><rect x='10' y='40' width='30' height='0.25' fill='#000'/>"
           "<image href='" +
           outside + "' width='100' height='50'/></svg>";
}

const char* kStar = "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' "
                    "viewBox='0 0 20 20'><circle cx='10' cy='10' r='9' fill='#f0b000'/></svg>";
// 10 x 10: green on the left half, magenta on the right.
const char* kTile = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                    "<rect width='5' height='10' fill='#30a030'/>"
                    "<rect x='5' width='5' height='10' fill='#c020c0'/></svg>";

const char* kPage =
    "<html><body style='margin:0;background:#ffffff'>"
    "<div><img id=own src=shapes.svg></div>"
    "<div><img id=big src=shapes.svg style='width:400px;height:200px'></div>"
    "<div><object id=obj type='image/svg+xml' data=star.svg style='width:60px;height:60px'>"
    "</object></div>"
    "<div id=bg style='width:200px;height:40px;background:url(tile.svg);"
    "background-size:20px 20px'></div>"
    "<div><img id=bad src=broken.svg alt='broken picture'></div>"
    "<div><object id=gone type='image/svg+xml' data=gone.svg>No picture <b>here</b></object></div>"
    "</body></html>";

uint32_t At(const Bitmap& b, int x, int y) {
    if (x < 0 || y < 0 || x >= b.width || y >= b.height)
        return 0;
    return b.pixels[size_t(y) * b.width + x] & 0xFFFFFF;
}

TEST(SvgDisplayTest, PicturesBackgroundsFailuresAndZoom) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n");
    std::string outside;
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/svg.html")
            c.Send(HtmlAnswer(kPage));
        else if (r.target == "/shapes.svg")
            c.Send(Answer("image/svg+xml", Shapes(outside)));
        else if (r.target == "/star.svg")
            c.Send(Answer("image/svg+xml", kStar));
        else if (r.target == "/tile.svg")
            c.Send(Answer("image/svg+xml", kTile));
        else if (r.target == "/broken.svg")
            c.Send(Answer("image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' width='40'"));
        else
            c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });
    outside = server.Url("/outside.png");

    std::string failure;
    std::thread driver;
    BrowserRun run;
    run.args = {server.Url("/svg.html")};
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            struct Close {
                CMainFrame& frame;
                ~Close() { frame.PostMessage(WM_CLOSE); }
            } close{frame};
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
            };
            Window& pane = *view.DocPane();
            auto rect = [&](const char* id) {
                return OnUi([&] { return FltkPaneElementRect(pane, id); });
            };
            // The pane as it is on the screen, saved as svg_<name>.
            auto shot = [&](const std::string& name) {
                Bitmap pixels, whole;
                Rect r = OnUi([&] { return FltkScreenRect(pane); });
                OnUi([&] { return FltkReadScreen(r, pixels); });
                Rect all = OnUi([&] { return FltkScreenRect(frame); });
                OnUi([&] { return FltkReadScreen(all, whole); });
                SaveScreenshot(whole.IsValid() ? whole : pixels, "svg_" + name);
                return pixels;
            };
            // Black pixels on row `y` of element `id`'s box, from x0 to x1 inside it.
            auto black_on_row = [&](const Bitmap& b, const Rect& r, int y, int x0, int x1) {
                int n = 0;
                for (int x = x0; x < x1; ++x)
                    n += At(b, r.left + x, r.top + y) == 0;
                return n;
            };
            // Takes shots until `ok` holds for one (on this thread: shot() asks the
            // user-interface thread itself), for at most eight seconds.
            auto shot_until = [&](const std::string& name, Bitmap& b,
                                  const std::function<bool(const Bitmap&)>& ok) {
                auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
                for (;;) {
                    b = shot(name);
                    if (ok(b))
                        return true;
                    if (std::chrono::steady_clock::now() > end)
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            };
            if (!WaitUntil([&] { return !doc.m_bBusy && view.DocPane() != nullptr; }, 15000))
                return fail("the page never came");
            // Every picture in: the broken one has given way to its alt text.
            if (!WaitUntil(
                    [&] {
                        return FltkPaneElementRect(pane, "own").Width() == 100 &&
                               FltkPaneElementRect(pane, "bad").Width() > 40 &&
                               FltkPaneElementRect(pane, "gone").Width() > 40 && !doc.m_bBusy;
                    },
                    15000))
                return fail("the pictures did not arrive");
            Bitmap s;
            Rect own = rect("own"), big = rect("big"), obj = rect("obj"), bg = rect("bg"),
                 bad = rect("bad");
            if (!shot_until("pictures", s, [&](const Bitmap& b) {
                    return At(b, own.left + 25, own.top + 10) == 0x2060C0;
                }))
                return fail("the picture at its own size is not on the screen");
            EXPECT_EQ(At(s, own.left + 75, own.top + 10), 0xE03020u) << "own size, right half";
            EXPECT_EQ(black_on_row(s, own, 40, 10, 40), 0) << "a quarter-pixel line, blended";
            EXPECT_EQ(big.Width(), 400);
            EXPECT_EQ(big.Height(), 200);
            EXPECT_EQ(At(s, big.left + 100, big.top + 20), 0x2060C0u);
            EXPECT_EQ(At(s, big.left + 300, big.top + 20), 0xE03020u);
            EXPECT_EQ(black_on_row(s, big, 160, 40, 160), 120)
                << "four times larger the line is a whole row: drawn again, not scaled";
            EXPECT_EQ(obj.Width(), 60);
            EXPECT_EQ(At(s, obj.left + 30, obj.top + 30), 0xF0B000u) << "the object's drawing";
            // Tiles of 20 px: green, magenta, green ... from the box's left edge.
            EXPECT_EQ(At(s, bg.left + 5, bg.top + 5), 0x30A030u);
            EXPECT_EQ(At(s, bg.left + 15, bg.top + 5), 0xC020C0u) << "background-size";
            EXPECT_EQ(At(s, bg.left + 25, bg.top + 25), 0x30A030u) << "tiled both ways";
            EXPECT_EQ(At(s, bad.left, bad.top + bad.Height() / 2), 0xA0A0A0u)
                << "the broken picture's frame";
            // An object whose picture does not come shows the text it holds, in a frame.
            Rect gone = rect("gone");
            EXPECT_EQ(At(s, gone.left, gone.top + gone.Height() / 2), 0xA0A0A0u);
            int dark = 0;
            for (int y = gone.top; y < gone.bottom; ++y)
                for (int x = gone.left + 2; x < gone.right - 2; ++x)
                    dark += At(s, x, y) < 0x404040;
            EXPECT_GT(dark, 20) << "the object's own text";

            // A zoom step in: the styled sizes grow and the drawing is drawn at them.
            auto window = WindowOfProcess(getpid());
            if (!window)
                return fail("the main window is not on the display");
            XdoTool("windowraise " + window->id + " windowfocus --sync " + window->id);
            if (!Xdo("key --clearmodifiers ctrl+plus"))
                return fail("xdotool could not press the keys");
            if (!WaitUntil([&] { return FltkPaneZoom(pane) > 100; }))
                return fail("Ctrl+plus did not zoom");
            const int zoom = OnUi([&] { return FltkPaneZoom(pane); });
            const int width = 400 * zoom / 100;
            if (!WaitUntil([&] {
                    return std::abs(FltkPaneElementRect(pane, "big").Width() - width) <= 1;
                }))
                return fail("the zoomed page did not lay the picture out larger");
            big = rect("big");
            Bitmap z;
            if (!shot_until("zoomed", z, [&](const Bitmap& b) {
                    return At(b, big.left + big.Width() / 4, big.top + 20) == 0x2060C0;
                }))
                return fail("the zoomed picture is not on the screen");
            EXPECT_EQ(At(z, big.left + big.Width() * 3 / 4, big.top + 20), 0xE03020u);
            // The line, 0.25 * scale px high at y = 40 * scale: its middle row is black.
            const double scale = big.Width() / 100.0;
            const int row = int(40 * scale + 0.125 * scale);
            EXPECT_GT(black_on_row(z, big, row, int(12 * scale), int(38 * scale)), int(20 * scale))
                << "zoomed: drawn again at the new size";
        });
    };
    int code = RunBrowser(run);
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
    for (const auto& r : server.Requests())
        EXPECT_NE(r.target, "/outside.png") << "a drawing fetched what it refers to";
}

} // namespace
