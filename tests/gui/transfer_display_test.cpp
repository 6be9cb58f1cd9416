// Transfers seen on the display, driven by real X input (xdotool): Stop and then Home on
// the tool bar while a page waits for its server, and a page that never ends, cut at
// MaxPageSize with a message box while the window still answers. The screenshots are
// kept (transfer_* in $WAVELARK_SHOTS, else /tmp/wavelark-shots) for a person to look at.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "browser_in_window.h"
#include "gui_support.h"
#include "nav/doc_commands.h"
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "png_writer.h"
#include "support/loopback_server.h"
#include "support/private_display.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"
#include "ui/run_browser.h"
#include "view/wavelark_view.h"

namespace {

// Writes the registry file that the run reads, so it has to come before RunBrowser. What is passed
// as `extra` follows with no new section header and therefore lands under the same key; each of
// its lines must be a complete `"Name"=value` entry ending in a newline.
void PrepareProfile(const TempEnvironment& env, const std::string& extra) {
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n" +
                      extra);
}

// Matches the whole target exactly. The tests take a count before an action and compare it
// afterwards, because earlier rounds have already asked for the same addresses.
std::size_t CountOf(const LoopbackServer& server, const std::string& target) {
    std::size_t n = 0;
    for (const auto& r : server.Requests())
        n += r.target == target;
    return n;
}

TEST(TransferDisplayTest, StopThenHomeAtOnceEndsOnTheHomePage) {
    REQUIRE_DISPLAY();
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    // The background of the home page's block below; its share of the pane tells whether the home
    // page is really painted.
    const uint32_t kGreen = 0x20A040;
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest& r) {
        // At 3000 pixels the block is taller than the pane, so a painted home page is nearly all
        // green.
        if (r.target == "/home.html")
            c.Send(
                HtmlAnswer("<html><body style='margin:0'><div style='background:#20A040; "
                           "height:3000px; font-size:40px; color:white'>Home</div></body></html>"));
        else
            c.WaitForStop(30000); // never answers
    });
    TempEnvironment env;
    // The first load and the Home button are both expected to fetch this address.
    PrepareProfile(env, "\"Start\"=\"" + server.Url("/home.html") + "\"\n");
    // Written only by the driver thread and read after it has been joined, so it needs no lock.
    std::string failure;
    std::thread driver;

    BrowserRun run;
    // RunBrowser keeps this thread busy until the window closes, so the clicks and checks have to
    // come from a second thread, which reaches the windows through OnUi and WaitUntil.
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            // Closes the window on every way out of the driver, including each early `return
            // fail(...)`. Without it RunBrowser would not return and the join below would never be
            // reached.
            struct Close {
                CMainFrame& frame;
                ~Close() { frame.PostMessage(WM_CLOSE); }
            } close{frame};
            // Keeps the first reason, since later ones are often only its consequences. It does
            // not end the driver by itself: callers that cannot go on return its void result, the
            // others carry on with the round.
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
            };
            // A finished load alone is not enough: a request may still be waiting to start, or a
            // stopped worker may still be running and have something to report. Only when all of
            // these are over does a round begin or end.
            auto settled = [&] {
                return !doc.m_bBusy && !doc.IsRequestWaiting() &&
                       !doc.Transfer().StoppedWorkersRunning() && frame.IsVisible();
            };
            // The share is measured on the document pane alone, so that the tool bar and borders
            // do not thin it out, while the saved screenshot shows the whole frame.
            auto greenShare = [&](const std::string& name) {
                Rect pane = OnUi([&] { return FltkScreenRect(*view.DocPane()); });
                Bitmap shot, whole;
                OnUi([&] { return FltkReadScreen(pane, shot); });
                Rect all = OnUi([&] { return FltkScreenRect(frame); });
                OnUi([&] { return FltkReadScreen(all, whole); });
                SaveScreenshot(whole, "transfer_" + name);
                return ShareOf(shot, kGreen);
            };
            // Gives the position in ToolButtons(), not the command id, because both the `enabled`
            // checks and FltkToolButtonScreenRect take a position. The number of buttons stands
            // for "not found".
            auto buttonOf = [&](unsigned id) {
                const auto& buttons = frame.ToolButtons();
                for (size_t i = 0; i < buttons.size(); ++i)
                    if (buttons[i].id == id)
                        return i;
                return buttons.size();
            };
            const size_t stop = OnUi([&] { return buttonOf(ID_STOP); });
            const size_t home = OnUi([&] { return buttonOf(ID_HOME); });
            // The first round must start from a finished home page; otherwise the start page's own
            // request could be counted as the one made by Home.
            if (!WaitUntil(
                    [&] { return settled() && doc.m_strUrl == server.WideUrl("/home.html"); },
                    10000))
                return fail("the home page never came");

            for (int round = 0; round < 3; ++round) {
                const std::string tag = std::to_string(round + 1);
                // Counts before the round. If the start page made one request, round 1 begins with
                // 1 and must end with 2, and round 2 must end with 3.
                const std::size_t homes = CountOf(server, "/home.html");
                const std::size_t waits = CountOf(server, "/wait.html");
                Rect box = OnUi([&] { return FltkUrlBoxScreenRect(frame); });
                // Ctrl+A selects the old address so that the typed one replaces it. The single
                // quotes keep the address one word on the command line.
                if (!ClickIn(box) || !Xdo("key --clearmodifiers ctrl+a") ||
                    !Xdo("type --delay 10 '" + server.Url("/wait.html") + "'") ||
                    !Xdo("key Return"))
                    return fail("xdotool could not type");
                // The request at the server proves that the page is really waiting there, and the
                // enabled button that a click on Stop will count. Clicking before both hold would
                // test nothing.
                if (!WaitUntil([&] { return CountOf(server, "/wait.html") == waits + 1; }) ||
                    !WaitUntil([&] { return frame.ToolButtons()[stop].enabled; }))
                    return fail("the page did not wait with Stop enabled");
                // Called for its screenshot only; the share is not used here.
                greenShare(tag + "a_waiting");
                // Stop, and Home right after it, as quickly as the pointer goes.
                Rect stopRect = OnUi([&] { return FltkToolButtonScreenRect(frame, stop); });
                // Both rectangles are fetched before the first click, so that no round trip to the
                // UI thread comes between Stop and Home.
                Rect homeRect = OnUi([&] { return FltkToolButtonScreenRect(frame, home); });
                if (!ClickIn(stopRect) || !ClickIn(homeRect))
                    return fail("xdotool could not click");
                // Covers both outcomes: either Home was accepted and its page has loaded, or only
                // the stop has been completed.
                if (!WaitUntil(settled))
                    return fail("the browser did not settle after Stop and Home");
                if (CountOf(server, "/home.html") == homes) {
                    // Home came while the stop was still being reported: it was disabled,
                    // and the stopped page says so. Home works now.
                    if (greenShare(tag + "b_cancelled") > 0.1)
                        fail("round " + tag + ": the home page shows, but was not fetched");
                    // The click is repeated only after the button is enabled again, and the wait
                    // for the load follows it, so from here on both outcomes can be checked alike.
                    if (!WaitUntil([&] { return frame.ToolButtons()[home].enabled; }) ||
                        !ClickIn(homeRect) || !WaitUntil(settled))
                        return fail("round " + tag + ": Home did not run once enabled");
                }
                // Compared for equality, so a home page fetched twice in one round fails just as
                // one not fetched at all.
                if (CountOf(server, "/home.html") != homes + 1)
                    fail("round " + tag + ": the home page was not fetched once");
                if (OnUi([&] { return doc.m_strUrl; }) != server.WideUrl("/home.html"))
                    fail("round " + tag + ": the home page is not the current page");
                double share = greenShare(tag + "c_home");
                // The load may be over before the page is painted, so the pane is measured again
                // every 100 ms for up to 15 seconds, until three tenths of it are green.
                for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                     share < 0.3 && std::chrono::steady_clock::now() < end;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    share = greenShare(tag + "c_home");
                }
                if (share < 0.3)
                    fail("round " + tag + ": the home page is not on the screen");
            }
        });
    };
    // Returns when the window has closed. The driver is joined only afterwards, since it needs the
    // running UI loop for its calls; it is not joinable if `started` was never called.
    int code = RunBrowser(run);
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    // The driver only records its failure; it is reported here, on the test's own thread.
    EXPECT_EQ(failure, "");
}

TEST(TransferDisplayTest, APageThatNeverEndsIsCutWithAMessageAndTheWindowStillCloses) {
    REQUIRE_DISPLAY();
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    // A chunked page that goes on until the browser hangs up (bounded at 4 GB).
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        // A chunked answer names no total length, so the browser cannot know beforehand that the
        // page is too long and has to stop by counting what it has read.
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n"))
            return;
        std::string start = "<html><body style='margin:0; background:#20A040; font-size:30px'>";
        char size[24];
        // Each chunk is its length in hexadecimal, a line end, the data and another line end. The
        // opening tags are 65 bytes long, so their chunk starts with "41".
        std::snprintf(size, sizeof size, "%zx\r\n", start.size());
        if (!c.Send(size + start + "\r\n"))
            return;
        std::string words;
        // Stops at the first multiple of 14 bytes that reaches 60000, which is 4286 repeats or
        // 60004 bytes. The 70000 rounds below thus come to about 4.2 GB, while a limit of 64 MB is
        // passed after some 1,100 of them.
        while (words.size() < 60000)
            words += "endless words ";
        std::snprintf(size, sizeof size, "%zx\r\n", words.size());
        const std::string chunk = size + words + "\r\n";
        // Ends in the usual case when Send fails because the browser has hung up; Stopping() ends
        // it when the server itself is being shut down.
        for (int i = 0; i < 70000 && !c.Stopping(); ++i)
            if (!c.Send(chunk))
                return;
    });
    TempEnvironment env;
    // The default limit: 64 MB.
    PrepareProfile(env, "\"Start\"=\"" + server.Url("/endless.html") + "\"\n");
    std::string failure;
    std::thread driver;
    // Set just before the signal is sent. If the driver gives up earlier it keeps the clock's
    // zero, and the time check at the end is then likely to fail along with `failure`.
    std::chrono::steady_clock::time_point signalled;

    BrowserRun run;
    run.started = [&](CMainFrame& frame, CWavelarkView& view, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            // Closes the window itself, because the successful path ends with a signal instead and
            // there is no guard object here that would do it.
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
                frame.PostMessage(WM_CLOSE);
            };
            // The page is read up to its limit, shown, and the message box about the
            // limit comes up over it.
            if (!WaitUntil([&] { return CurrentWindowSystem()->ModalDepth() > 0; }, 60000))
                return fail("no message box about the cut page came");
            // The page is painted behind the box (up to 15 seconds on a busy machine).
            Bitmap whole;
            // The shot is taken before the time is looked at, so there is at least one to save and
            // measure even on a very slow machine.
            for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);;) {
                OnUi([&] { return FltkReadScreen(Rect{0, 0, 1024, 768}, whole); });
                if (ShareOf(whole, 0x20A040) >= 0.3 || std::chrono::steady_clock::now() > end)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            SaveScreenshot(whole, "transfer_cut_page");
            // From here on a mismatch is noted without returning: the signal below must still be
            // sent, as it is what ends RunBrowser.
            if (ShareOf(whole, 0x20A040) < 0.3)
                failure = "the cut page is not on the screen behind the message";
            if (OnUi([&] { return doc.m_strUrl; }) != server.WideUrl("/endless.html"))
                failure = "the cut page is not the current page";
            if (OnUi([&] { return frame.GetUrlBoxText(); }) != server.WideUrl("/endless.html"))
                failure = "the URL box does not show the cut page's address";
            // The window answers: a signal closes it, box and all.
            signalled = std::chrono::steady_clock::now();
            // The signal goes to this very process, which is also the test program. The test
            // expects RunBrowser to turn it into an orderly close with code 0, even with the
            // message box open.
            kill(getpid(), SIGTERM);
        });
    };
    int code = RunBrowser(run);
    // Taken before the join, so that the driver's own ending is not counted as closing time.
    auto took = std::chrono::steady_clock::now() - signalled;
    if (driver.joinable())
        driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(TransferDisplayTest, APageIsShownAsItArrivesAndScrollsToItsEndOnceIn) {
    REQUIRE_DISPLAY();
    ASSERT_TRUE(UseOwnDisplay()) << "Xvfb did not start";
    // The server sends the beginning of a long page, holds the rest back until the test
    // has seen the first screen (or half a minute has passed), then sends it.
    std::promise<void> release;
    // A shared future, so that more than one connection's handler may wait for the same release.
    std::shared_future<void> released = release.get_future().share();
    std::string head = "<html><body style='margin:0; font-size:20px'>"
                       "<div style='background:#2040C0; height:300px'>first</div>\n";
    std::string rest;
    // Paragraphs 0 to 1499 go into the part sent at once, 1500 to 2999 into the part held back.
    for (int i = 0; i < 3000; ++i)
        (i < 1500 ? head : rest) += "<p>paragraph " + std::to_string(i) +
                                    " with words enough to fill a line or two of the pane</p>\n";
    rest += "<div style='background:#20A040; height:600px'>last</div></body></html>";
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest&) {
        // The length announced covers both parts, so after the first one the browser knows that
        // the page is not finished.
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                    std::to_string(head.size() + rest.size()) + "\r\n\r\n") ||
            !c.Send(head))
            return;
        released.wait_for(std::chrono::seconds(30));
        c.Send(rest);
    });
    TempEnvironment env;
    PrepareProfile(env, "\"PageEngine\"=dword:00000001\n\"Start\"=\"" + server.Url("/long.html") +
                            "\"\n");
    std::string failure;
    std::thread driver;
    // A promise can be fulfilled only once and a second set_value would throw. The flag is shared
    // by the success path, `fail` and the end of the test, whichever gets there first.
    bool releasedOnce = false;
    BrowserRun run;
    run.started = [&](CMainFrame& frame, CWavelarkView&, CWavelarkDoc& doc) {
        driver = std::thread([&] {
            auto fail = [&](const std::string& why) {
                if (failure.empty())
                    failure = why;
                // Lets the server's handler go before closing, so that a failed test does not have
                // to sit out its 30 seconds.
                if (!releasedOnce)
                    release.set_value();
                releasedOnce = true;
                frame.PostMessage(WM_CLOSE);
            };
            // The first screen, while the rest of the page has not come.
            Bitmap shot;
            // A tenth of the screen is enough: the first block is 300 pixels high, and at a width
            // of 600 it would cover about 0.23 of 1024 x 768.
            if (!WaitUntil(
                    [&] {
                        FltkReadScreen(Rect{0, 0, 1024, 768}, shot); // on the UI thread
                        return ShareOf(shot, 0x2040C0) >= 0.1;
                    },
                    20000))
                return fail("the beginning of the page was not shown while the rest was held");
            SaveScreenshot(shot, "transfer_first_screen");
            // Must be checked before the release: only a load still running proves that the screen
            // was painted from an unfinished page.
            if (!OnUi([&] { return doc.m_bBusy; }))
                return fail("the page had ended before its first screen was seen");
            release.set_value();
            releasedOnce = true;
            if (!WaitUntil([&] { return !doc.m_bBusy; }, 30000))
                return fail("the rest of the page did not come");
            // A click on the first block gives the page the keyboard, and its End key goes
            // to the bottom: the last block is there.
            int at = -1;
            // Looks for the first pixel of the blue block in reading order. With a width of 1024,
            // index 102450 is column 50 of row 100, and the click then goes into the square from
            // (55, 105) to (65, 115).
            for (size_t k = 0; k < shot.pixels.size() && at < 0; ++k)
                if ((shot.pixels[k] & 0xFFFFFF) == 0x2040C0)
                    at = static_cast<int>(k);
            if (at < 0 ||
                !ClickIn(Rect{at % shot.width + 5, at / shot.width + 5, at % shot.width + 15,
                              at / shot.width + 15}) ||
                !Xdo("key --clearmodifiers End"))
                return fail("no X input");
            // Sets `failure` directly instead of calling `fail`, so that the screenshot of what
            // was there instead is still saved.
            if (!WaitUntil(
                    [&] {
                        FltkReadScreen(Rect{0, 0, 1024, 768}, shot); // on the UI thread
                        return ShareOf(shot, 0x20A040) >= 0.1;
                    },
                    20000))
                failure = "the end of the page is not shown at its bottom";
            SaveScreenshot(shot, "transfer_whole_page_end");
            frame.PostMessage(WM_CLOSE);
        });
    };
    int code = RunBrowser(run);
    if (driver.joinable())
        driver.join();
    // For a run in which the driver was never started or did not get as far as the release. The
    // join above makes the flag final.
    if (!releasedOnce)
        release.set_value();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(failure, "");
}

} // namespace
