// A browsing session on the display, driven by real X input (xdotool): an address
// typed into the URL box and Enter, a link clicked, the Back and Forward buttons of the
// tool bar, and a favourite picked from the Fav menu with the pointer. Each step is
// checked on the screen; the screenshots are kept (browse_*, wait_*, splash_* in
// $WAVELARK_SHOTS, else /tmp/wavelark-shots) for a person to look at.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <signal.h>
#include <string>
#include <unistd.h>

#include <thread>

#include "browser_in_window.h"
#include "gui_support.h"
#include "menu_pointer.h"
#include "nav/wavelark_doc.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/text.h"
#include "png_writer.h"
#include "store/favorites.h"
#include "support/loopback_server.h"
#include "support/private_display.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"
#include "ui/run_browser.h"
#include "ui/splash_screen.h"
#include "view/wavelark_view.h"

namespace {

// A page filled with one colour, so the screen shows which one is up.
std::string Page(const std::string& colour, const std::string& body) {
    return "<html><body style='margin:0'><div style='background:" + colour + "; height:3000px'>" +
           body + "</div></body></html>";
}

TEST(BrowseDisplayTest, TypeEnterFollowALinkBackForwardAndAFavourite) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n");
    const uint32_t kRed = 0xD02020, kGreen = 0x20A040, kBlue = 0x2040C0;
    LoopbackServer server(LoopbackServer::Routes({
        {"/a.html", HtmlAnswer(Page("#D02020", "<a id=go href='b.html' style='display:block; "
                                               "height:200px; font-size:40px; color:white'>"
                                               "On to page B</a>"))},
        {"/b.html", HtmlAnswer(Page("#20A040", "<p style='font-size:40px'>Page B</p>"))},
        {"/fav.html", HtmlAnswer(Page("#2040C0", "<p style='font-size:40px'>Favourite</p>"))},
    }));
    CUrlList favorites;
    favorites.push_back(std::make_unique<CUrlEntry>(server.WideUrl("/fav.html"), u"Blue page"));
    env.WriteFile(env.Root() + "/Temp/vorna.fav", SerializeFavorites(favorites));

    std::string failure;
    std::thread driver;

    BrowserRun run;
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            // The session closes the window once the driver is done.
            struct Close {
                CMainFrame& frame;
                ~Close() { frame.PostMessage(WM_CLOSE); }
            } close{frame};
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
            };
            auto idle = [&] { return !doc.m_bBusy && frame.IsVisible(); };
            // The page as it is on the screen now, saved as `name`; with its share of
            // `colour`.
            auto screen = [&](const std::string& name, uint32_t colour) {
                Rect pane = OnUi([&] { return FltkScreenRect(*view.DocPane()); });
                Bitmap shot, whole;
                OnUi([&] { return FltkReadScreen(pane, shot); });
                Rect all = OnUi([&] { return FltkScreenRect(frame); });
                OnUi([&] { return FltkReadScreen(all, whole); });
                SaveScreenshot(whole, "browse_" + name);
                return ShareOf(shot, colour);
            };
            // Waits (up to 15 seconds) for the page of `colour` to be painted.
            auto shows = [&](const std::string& name, uint32_t colour) {
                auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                while (screen(name, colour) < 0.3) {
                    if (std::chrono::steady_clock::now() > end)
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                return true;
            };
            auto at = [&](const std::string& path) {
                return WaitUntil([&] { return idle() && doc.m_strUrl == server.WideUrl(path); });
            };

            if (!WaitUntil(idle, 10000))
                return fail("the start page never came");

            // An address typed into the URL box, then Enter, once the server shows the box
            // (the window is mapped and drawn: no longer the black of the bare screen).
            Rect box = OnUi([&] { return FltkUrlBoxScreenRect(frame); });
            if (!WaitUntil([&] {
                    Bitmap shot;
                    return FltkReadScreen(box, shot) && ShareOf(shot, 0x000000) < 0.5;
                }))
                return fail("the URL box is not on the screen");
            std::string typed = "127.0.0.1:" + std::to_string(server.Port()) + "/a.html";
            if (!ClickIn(box) || !Xdo("key --clearmodifiers ctrl+a") ||
                !Xdo("type --delay 15 '" + typed + "'") || !Xdo("key Return"))
                return fail("xdotool could not type");
            if (!at("/a.html"))
                return fail("Enter did not load the typed address");
            if (!shows("1_typed", kRed))
                fail("page A is not on the screen");

            // A click on the link.
            Rect link = OnUi([&] { return FltkScreenRect(*view.DocPane()); });
            if (!ClickAt(link.left + 120, link.top + 60) || !at("/b.html"))
                return fail("the link click did not load page B");
            if (!shows("2_link", kGreen))
                fail("page B is not on the screen");

            // Back and Forward on the tool bar, pressed once the bar shows them enabled.
            auto press = [&](size_t index) {
                return WaitUntil([&] { return frame.ToolButtons()[index].enabled; }) &&
                       ClickIn(OnUi([&] { return FltkToolButtonScreenRect(frame, index); }));
            };
            if (!press(4) || !at("/a.html"))
                return fail("Back did not return to page A");
            if (!shows("3_back", kRed))
                fail("page A is not back on the screen");
            if (!press(5) || !at("/b.html"))
                return fail("Forward did not return to page B");
            if (!shows("4_forward", kGreen))
                fail("page B is not back on the screen");

            // The favourite from the Fav menu, with the pointer.
            if (!ClickIn(OnUi([&] { return FltkMenuTitleScreenRect(frame, "Fav"); })))
                return fail("no Fav menu");
            Rect item;
            WaitUntil([&] {
                item = FltkOpenMenuItemScreenRect(0, 2); // the favourite, then "Add..."
                return item.Width() > 0;
            });
            // The pointer on the favourite, and the screen once it shows the row
            // highlighted.
            MovePointer(item.left + item.Width() / 2, item.top + item.Height() / 2);
            WaitUntil(
                [&] {
                    Bitmap row;
                    return FltkReadScreen(item, row) && ShareOf(row, kMenuSelection) > 0.3;
                },
                4000);
            screen("5_fav_menu", kGreen);
            if (!ClickIn(item) || !at("/fav.html"))
                return fail("picking the favourite did not load it");
            if (!shows("6_favourite", kBlue))
                fail("the favourite is not on the screen");
        });
    };
    int code = RunBrowser(run);
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
    std::vector<std::string> targets;
    for (const auto& r : server.Requests())
        targets.push_back(r.target);
    // Back and Forward ask again (the cached copies are revalidated).
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/a.html", "/b.html", "/a.html", "/b.html", "/fav.html"}));
}

// Writes a registry with Splash off (and `extra` lines) and a cache folder.
void PrepareProfile(const TempEnvironment& env, const std::string& extra = {}) {
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n" +
                      extra);
}

TEST(BrowseDisplayTest, TheWindowStaysAliveWhileARequestWaitsAndStopOrSigtermEndIt) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    TempEnvironment env;
    PrepareProfile(env, "\"Verbose\"=dword:00000001\n");
    // A server that accepts and never answers.
    LoopbackServer silent([](LoopbackConnection& c, const LoopbackRequest&) { c.WaitForStop(); });
    std::string failure;
    std::thread driver;
    std::chrono::steady_clock::time_point signalled;

    BrowserRun run;
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
            };
            auto save = [&](const std::string& name) {
                Bitmap whole;
                Rect all = OnUi([&] { return FltkScreenRect(frame); });
                OnUi([&] { return FltkReadScreen(all, whole); });
                SaveScreenshot(whole, "wait_" + name);
            };
            if (!WaitUntil([&] { return !doc.m_bBusy && frame.IsVisible(); }, 10000)) {
                frame.PostMessage(WM_CLOSE);
                return fail("the start page never came");
            }
            auto go = [&] {
                Rect box = OnUi([&] { return FltkUrlBoxScreenRect(frame); });
                return ClickIn(box) && Xdo("key --clearmodifiers ctrl+a") &&
                       Xdo("type --delay 10 '" + silent.Url("/never.html") + "'") &&
                       Xdo("key Return");
            };
            if (!go() || !silent.WaitForRequests(1))
                return fail("the request was not sent");
            // While it waits: the status line shows the wait, the window resizes and
            // repaints, and Stop is enabled.
            if (!WaitUntil(
                    [&] {
                        return frame.GetUrlBoxText() != silent.WideUrl("/never.html") &&
                               frame.GetUrlBoxText().find(u"Waiting") == 0;
                    },
                    3000))
                fail("the URL box does not show the wait: " +
                     WideToAnsi(OnUi([&] { return frame.GetUrlBoxText(); })));
            int before = OnUi([&] { return view.GetWindowRect().Width(); });
            Xdo(std::string("search --name '^Wavelark$' windowsize ") +
                (before > 700 ? "640 480" : "800 560"));
            if (!WaitUntil([&] { return view.GetWindowRect().Width() != before; }, 3000))
                fail("the window did not resize while the request waited");
            if (!WaitUntil([&] { return frame.ToolButtons()[1].enabled; }, 3000))
                fail("Stop is not enabled while the request waits");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            save("1_waiting");
            // Stop on the tool bar ends the wait at once.
            auto stopAt = std::chrono::steady_clock::now();
            ClickIn(OnUi([&] { return FltkToolButtonScreenRect(frame, 1); }));
            if (!WaitUntil([&] { return !doc.IsRequestWaiting() && !doc.m_bBusy; }, 3000))
                fail("Stop did not end the wait");
            // Well inside the 20 s the request would otherwise wait for its answer.
            if (std::chrono::steady_clock::now() - stopAt > std::chrono::seconds(5))
                fail("Stop did not end the wait at once");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            save("2_stopped");

            // A signal while a menu is open closes the menu and the window.
            ClickIn(OnUi([&] { return FltkMenuTitleScreenRect(frame, "Fav"); }));
            WaitUntil([&] { return FltkOpenMenuItemScreenRect(0, 1).Width() > 0; }, 3000);
            save("3_menu_open");
            signalled = std::chrono::steady_clock::now();
            kill(getpid(), SIGTERM);
        });
    };
    int code = RunBrowser(run);
    auto took = std::chrono::steady_clock::now() - signalled;
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
    EXPECT_LT(took, std::chrono::seconds(5)); // not the 20 s receive timeout
    // The settings were saved by the normal close.
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"MaxCookies\""), std::string::npos);
}

TEST(BrowseDisplayTest, TheSplashStaysCentredOverThePlacedWindowAndATapOnItIsConsumed) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    // All of it has to happen within the splash's two seconds. A run in which the splash
    // went by itself before the tap reached it (a machine too busy) shows nothing and is
    // run again, a few times at most.
    for (int attempt = 0; attempt < 4; ++attempt) {
        TempEnvironment env;
        std::filesystem::create_directories(env.Root() + "/Temp");
        std::string failure;
        bool tooLate = false;
        // What the program's input filter did with the tap, seen where it takes it.
        bool tapSeen = false, tapWhileShown = false, tapConsumed = false;
        std::thread driver;
        BrowserRun run; // Splash is on by default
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
                OnUi([&] {
                    SetInputFilter([&](unsigned message) {
                        bool shown = IsSplashShown();
                        bool consumed = FilterSplashInput(message);
                        if (message == WM_LBUTTONDOWN && !tapSeen) {
                            tapSeen = true;
                            tapWhileShown = shown;
                            tapConsumed = consumed;
                        }
                        return consumed;
                    });
                    return true;
                });
                auto gone = [] { return !IsSplashShown(); };
                auto centred = [&] {
                    Window* splash = SplashWindow();
                    if (!splash || !frame.IsVisible())
                        return false;
                    Rect s = FltkScreenRect(*splash), f = FltkScreenRect(frame);
                    return std::abs((s.left + s.right) - (f.left + f.right)) <= 2 &&
                           std::abs((s.top + s.bottom) - (f.top + f.bottom)) <= 2;
                };
                if (!WaitUntil([&] { return centred() || gone(); }, 10000))
                    return fail("the splash is not centred over the main window");
                if (OnUi(gone))
                    return void(tooLate = true);
                // The window manager (here xdotool) places the window elsewhere: the
                // splash follows it.
                Xdo("search --name '^Wavelark$' windowmove 300 200");
                if (!WaitUntil(
                        [&] { return (FltkScreenRect(frame).left >= 290 && centred()) || gone(); },
                        10000))
                    return fail("the splash did not follow the placed window");
                if (OnUi(gone))
                    return void(tooLate = true);
                Bitmap whole;
                Rect screen{0, 0, 1024, 768};
                OnUi([&] { return FltkReadScreen(screen, whole); });
                // A tap on it closes it, and nothing under it sees the tap.
                std::u16string before = OnUi([&] { return frame.GetUrlBoxText(); });
                Rect splash = OnUi([] {
                    Window* s = SplashWindow();
                    return s ? FltkScreenRect(*s) : Rect{};
                });
                if (splash.Width() <= 0)
                    return void(tooLate = true);
                ClickIn(splash);
                if (!WaitUntil([&] { return tapSeen; }, 10000))
                    return fail("the tap did not reach the program");
                if (!OnUi([&] { return tapWhileShown; }))
                    return void(tooLate = true); // the splash had gone by itself
                SaveScreenshot(whole, "splash_centred");
                if (!OnUi([&] { return tapConsumed; }))
                    fail("the tap on the splash was not consumed");
                if (!WaitUntil(gone, 5000))
                    return fail("the tap did not close the splash");
                if (OnUi([&] { return frame.GetUrlBoxText(); }) != before)
                    fail("the tap reached the page");
            });
        };
        EXPECT_EQ(RunBrowser(run), 0);
        if (driver.joinable())
            driver.join();
        if (!tooLate) {
            EXPECT_EQ(failure, "");
            return;
        }
    }
    FAIL() << "on every try the splash went by itself before the tap came";
}

} // namespace
