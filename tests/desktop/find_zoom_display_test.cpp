// Find in page and text zoom on the display, driven by real key presses (XTest): Ctrl+F
// opens the find bar, typed text and Enter highlight the matches and scroll to each, F3
// and Shift+F3 step round them, a miss is said in the bar; Ctrl+plus, Ctrl+minus and
// Ctrl+0 scale the document's text within bounds, keep the reading place and are stored.
// The screenshots (see png_writer.h) are for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "app/text_zoom.h"
#include "gui/gui_support.h"
#include "gui/png_writer.h"
#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/html_pane.h"
#include "platform/registry.h"
#include "platform/window_system.h"
#include "res/strings.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"
#include "view/wavelark_view.h"

namespace {
std::string FruitPage() {
    std::string html = "<html><body><h1>Fruit</h1>";
    for (int i = 0; i < 40; ++i)
        html += "<p id=p" + std::to_string(i) + ">Paragraph " + std::to_string(i) +
                ": an apple, a pear and a plum.</p>";
    return html + "<p>The last apple.</p></body></html>";
}

class FindZoomDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_X_INPUT();
        RegKey key = nullptr; // the program key, so that the zoom is stored
        ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), true, &key),
                  REG_OK);
        RegCloseKey(key);
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system);
        InstallWindowSystem(std::move(system));
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->CreateMainFrame());
        view = std::make_unique<CWavelarkView>();
        ASSERT_TRUE(view->CreateView(frame.get(), frame->GetViewRect()));
        frame->SetClient(view.get());
        frame->SetCommandRoute(view.get(), nullptr, nullptr);
        view->WritePage(view->DocPane(), AnsiToWideForTest(FruitPage()));
        frame->Show(true);
        FltkPump(0.5);
        auto window = WindowOfProcess(getpid());
        ASSERT_TRUE(window) << "the main window is not on the display";
        id = window->id;
        XdoTool("windowraise " + id + " windowfocus --sync " + id);
        FltkPump(0.3);
    }
    void TearDown() override {
        view.reset();
        frame.reset();
        InstallWindowSystem(nullptr);
    }
    static std::u16string AnsiToWideForTest(const std::string& s) {
        return std::u16string(s.begin(), s.end()); // the page is ASCII
    }
    void Press(const std::string& input) {
        XdoTool(input);
        FltkPump(0.3);
    }
    // Pixels of the pane of colour `rgb` (0xRRGGBB).
    size_t Count(Window& pane, uint32_t rgb, const std::string& shotName) {
        Bitmap shot;
        EXPECT_TRUE(FltkReadPixels(pane, shot));
        SaveScreenshot(shot, shotName);
        size_t n = 0;
        for (uint32_t p : shot.pixels)
            n += (p & 0xFFFFFF) == rgb;
        return n;
    }
    int Scroll() { return FltkPaneScroll(*view->DocPane()); }
    // Ctrl+plus, Ctrl+equal, Ctrl+0 and Ctrl+minus from paragraph 12: the text grows, the
    // paragraph stays at the top, the zoom is stored and stops at its bounds. Screenshots
    // <shots>_100, _150 and _300.
    void ZoomScalesTheTextKeepsThePlaceAndIsBounded(const std::string& shots) {
        Window& pane = *view->DocPane();
        // Read from paragraph 12 on.
        pane.SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>("p12"));
        FltkPump(0.2);
        int place = Scroll();
        Rect before = FltkPaneElementRect(pane, "p12");
        ASSERT_GT(place, 0);
        Bitmap plain;
        ASSERT_TRUE(FltkReadPixels(pane, plain));
        SaveScreenshot(plain, shots + "_100");
        Press("key ctrl+plus");
        Press("key ctrl+equal");
        Press("key ctrl+plus");
        EXPECT_EQ(FltkPaneZoom(pane), 150);
        Rect after = FltkPaneElementRect(pane, "p12");
        EXPECT_GT(after.Height(), before.Height() * 13 / 10) << "the text is larger";
        EXPECT_NEAR(after.top, before.top, 6) << "paragraph 12 stays at the top";
        EXPECT_GT(Scroll(), place);
        Bitmap zoomed;
        ASSERT_TRUE(FltkReadPixels(pane, zoomed));
        SaveScreenshot(zoomed, shots + "_150");
        EXPECT_NE(plain.pixels, zoomed.pixels);
        EXPECT_EQ(StoredZoom(), 150);
        Press("key ctrl+0");
        EXPECT_EQ(FltkPaneZoom(pane), 100);
        EXPECT_NEAR(FltkPaneElementRect(pane, "p12").top, before.top, 6);
        // Held down either way, the zoom stops at its bounds.
        for (int i = 0; i < 12; ++i)
            XdoTool("key ctrl+minus");
        FltkPump(0.5);
        EXPECT_EQ(FltkPaneZoom(pane), kZoomMin);
        for (int i = 0; i < 15; ++i)
            XdoTool("key ctrl+plus");
        FltkPump(0.5);
        EXPECT_EQ(FltkPaneZoom(pane), kZoomMax);
        Bitmap largest;
        ASSERT_TRUE(FltkReadPixels(pane, largest));
        SaveScreenshot(largest, shots + "_300");
        Press("key KP_Subtract");
        EXPECT_EQ(FltkPaneZoom(pane), kZoomMax) << "the keypad's minus needs Ctrl";
        Press("key ctrl+KP_0");
        EXPECT_EQ(FltkPaneZoom(pane), 100);
        EXPECT_EQ(StoredZoom(), 100);
    }

    static constexpr uint32_t kCurrent = 0xFF9628, kOther = 0xFFEE50;
    TempEnvironment env;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CWavelarkView> view;
    std::string id;
};

TEST_F(FindZoomDisplayTest, MatchesAreHighlightedAndTheKeysGoRoundThem) {
    Window& pane = *view->DocPane();
    ASSERT_EQ(Count(pane, kCurrent, "find_before"), 0u);
    Press("key ctrl+f");
    Press("type --delay 20 APPLE");
    Press("key Return");
    EXPECT_EQ(FltkPaneFindResult(pane), "1 of 41");
    EXPECT_EQ(Scroll(), 0);
    // The current match orange, the others yellow.
    EXPECT_GT(Count(pane, kCurrent, "find_first_match"), 50u);
    EXPECT_GT(Count(pane, kOther, "find_first_match"), 500u);
    // Shift+F3 from the first goes round to the last one, at the page's end.
    Press("key shift+F3");
    EXPECT_EQ(FltkPaneFindResult(pane), "41 of 41");
    EXPECT_GT(Scroll(), 400);
    EXPECT_GT(Count(pane, kCurrent, "find_last_match"), 50u);
    // F3 goes round to the first again, Enter in the bar to the next.
    Press("key F3");
    EXPECT_EQ(FltkPaneFindResult(pane), "1 of 41");
    EXPECT_EQ(Scroll(), 0);
    Press("key Return");
    EXPECT_EQ(FltkPaneFindResult(pane), "2 of 41");
    // Characters of a pattern are looked for as they stand; a miss is said in the bar.
    Press("key ctrl+a");
    Press("type --delay 20 a.*");
    Press("key Return");
    EXPECT_EQ(FltkPaneFindResult(pane), "not found");
    EXPECT_EQ(Count(pane, kOther, "find_not_found"), 0u);
    EXPECT_TRUE(frame->IsVisible());
    // Escape closes the bar and its highlights.
    Press("key ctrl+a");
    Press("type --delay 20 plum");
    Press("key Return");
    EXPECT_EQ(FltkPaneFindResult(pane), "1 of 40");
    Press("key Escape");
    EXPECT_EQ(FltkPaneFindResult(pane), "");
    EXPECT_EQ(Count(pane, kCurrent, "find_closed"), 0u);
}

TEST_F(FindZoomDisplayTest, FindWorksOnTheListPane) {
    view->ShowListPane(true);
    view->WritePage(view->ListPane(), u"<html><body><b>Recent documents:</b><p><a href='x'>"
                                      u"Fruit page</a></body></html>");
    FltkPump(0.3);
    Press("key ctrl+f");
    Press("type --delay 20 fruit");
    Press("key Return");
    EXPECT_EQ(FltkPaneFindResult(*view->ListPane()), "1 of 1");
    EXPECT_EQ(FltkPaneFindResult(*view->DocPane()), "");
    EXPECT_GT(Count(*view->ListPane(), kCurrent, "find_list_pane"), 20u);
}

// A page written into the hidden list pane is laid out when the pane is shown, and is
// then drawn and searched as one written into the shown pane.
TEST_F(FindZoomDisplayTest, APageWrittenWhileTheListPaneIsHiddenShowsWhenItIs) {
    view->WritePage(view->ListPane(), u"<html><body><b>Recent documents:</b><p><a href='x'>"
                                      u"Fruit page</a></body></html>");
    FltkPump(0.2);
    view->ShowListPane(true);
    FltkPump(0.3);
    Press("key ctrl+f");
    Press("type --delay 20 fruit");
    Press("key Return");
    EXPECT_EQ(FltkPaneFindResult(*view->ListPane()), "1 of 1");
    EXPECT_GT(Count(*view->ListPane(), kCurrent, "find_list_pane_shown_later"), 20u);
}

TEST_F(FindZoomDisplayTest, AMatchBeyondTheRightEdgeIsScrolledTo) {
    Window& pane = *view->DocPane();
    view->WritePage(&pane, u"<table><tr><td width=2400>left</td><td>rightmost</td></tr></table>"
                           u"<p>near</p>");
    FltkPump(0.3);
    ASSERT_TRUE(FltkPaneHorizontalBar(pane));
    Press("key ctrl+f");
    Press("type --delay 20 rightmost");
    Press("key Return");
    EXPECT_EQ(FltkPaneFindResult(pane), "1 of 1");
    EXPECT_GT(FltkPaneScrollX(pane), 1500);
    EXPECT_GT(Count(pane, kCurrent, "find_far_right"), 50u);
    Press("key ctrl+a");
    Press("type --delay 20 near");
    Press("key Return");
    EXPECT_EQ(FltkPaneScrollX(pane), 0);
}

TEST_F(FindZoomDisplayTest, ZoomScalesTheTextKeepsThePlaceAndIsBounded) {
    ZoomScalesTheTextKeepsThePlaceAndIsBounded("zoom");
}
} // namespace

// The find bar and its steps over a page, and the scroll to each match.
class EngineFindDisplayTest : public FindZoomDisplayTest {
  protected:
    // Pumps events until `done` holds, for at most ten seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end)
            FltkPump(0.02);
        return done();
    }
    bool ResultIs(const std::string& text) {
        return PumpUntil([&] { return FltkPaneFindResult(*view->DocPane()) == text; });
    }
};

TEST_F(EngineFindDisplayTest, ZoomScalesTheTextKeepsThePlaceAndIsBounded) {
    ASSERT_TRUE(IsFltkEnginePane(*view->DocPane())) << "the page engine's pane";
    ZoomScalesTheTextKeepsThePlaceAndIsBounded("engine_zoom");
}

TEST_F(EngineFindDisplayTest, TheFindBarHighlightsAndStepsRoundTheMatches) {
    Window& pane = *view->DocPane();
    ASSERT_TRUE(IsFltkEnginePane(pane)) << "the page engine's pane";
    Press("key ctrl+f");
    ASSERT_TRUE(ResultIs("")) << "the bar opens empty";
    Press("type --delay 20 'PEAR AND'");
    Press("key Return");
    ASSERT_TRUE(ResultIs("1 of 40")) << FltkPaneFindResult(pane);
    EXPECT_EQ(Scroll(), 0);
    // "pear and" covers two words and the blank between them in one colour run.
    EXPECT_GT(Count(pane, kCurrent, "engine_find_first"), 150u);
    EXPECT_GT(Count(pane, kOther, "engine_find_first"), 1500u);
    // Shift+F3 from the first goes round to the last, which is scrolled into view.
    Press("key shift+F3");
    ASSERT_TRUE(ResultIs("40 of 40"));
    EXPECT_GT(Scroll(), 400);
    EXPECT_GT(Count(pane, kCurrent, "engine_find_last"), 150u);
    Press("key F3");
    ASSERT_TRUE(ResultIs("1 of 40"));
    EXPECT_EQ(Scroll(), 0);
    // A miss is said in the bar and leaves no highlight.
    Press("key ctrl+a");
    Press("type --delay 20 kiwi");
    Press("key Return");
    ASSERT_TRUE(ResultIs("not found"));
    EXPECT_EQ(Count(pane, kOther, "engine_find_none"), 0u);
    // Escape closes the bar and its highlights.
    Press("key ctrl+a");
    Press("type --delay 20 'last apple'");
    Press("key Return");
    ASSERT_TRUE(ResultIs("1 of 1"));
    EXPECT_GT(Count(pane, kCurrent, "engine_find_one"), 100u);
    Press("key Escape");
    ASSERT_TRUE(ResultIs(""));
    EXPECT_EQ(Count(pane, kCurrent, "engine_find_closed"), 0u);
}
