// Scrolling the HTML pane with the real mouse wheel (XTest button presses on an X server
// of the test's own) shows after every step exactly what a whole drawing of the pane at
// that scroll position shows: the pane moves the pixels it drew and paints only what the
// step uncovers, and nothing of that may differ from the page, its background, its form
// widgets drawn over it, the find highlights, the find bar or the scroll bars. Each step
// compares the screen with the pane drawn whole into an image. The screenshots
// (scroll_* in $WAVELARK_SHOTS, else /tmp/wavelark-shots) are for a person to look at.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_support.h"
#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/frame_window.h"
#include "png_writer.h"
#include "support/x_input.h"

namespace {
// A long page on a coloured background: paragraphs with coloured words, boxes with
// borders, a text field and a button half way down.
std::string FormPage() {
    std::string html = "<html><body style='background:#e4ecf8; margin:12px'>";
    for (int i = 0; i < 30; ++i) {
        html += "<p>Paragraph " + std::to_string(i) +
                ": some <b>bold</b> and <i>slanted filler</i> text, <span style='color:#b02020'>"
                "red words</span> and <u>underlined ones</u> to fill the line.</p>";
        if (i % 7 == 3)
            html += "<div style='background:#f8e0b0; border:3px solid #406080; padding:8px; "
                    "height:40px'>A box " +
                    std::to_string(i) + "</div>";
        if (i == 6)
            html += "<form action='go'><input name=q value='typed text'> "
                    "<input type=submit value='Send it'></form>";
    }
    return html + "</body></html>";
}

// Many blocks whose boxes do not follow their order on the page: floats beside the text,
// a box placed at the top from the end of the page, relatively moved paragraphs, text
// taller than its line, inline boxes whose padding reaches into the lines around them,
// and a block its negative margin pulls up. (No text over other text: where glyphs
// overlap, the screen and an image blend them differently.)
std::string FloatPage() {
    std::string html = "<html><body style='background:#f4f0e8'>";
    for (int i = 0; i < 40; ++i) {
        if (i % 9 == 2)
            html += "<div style='float:" + std::string(i % 2 ? "right" : "left") +
                    "; width:120px; height:170px; background:#b8d8b0; border:2px solid "
                    "#306030'>Float " +
                    std::to_string(i) + "</div>";
        if (i % 13 == 7)
            html += "<p style='font-size:30px; line-height:9px'>Tall words</p>";
        std::string style;
        if (i % 11 == 5)
            style = " style='position:relative; top:6px; left:30px; color:#2040a0'";
        else if (i == 20)
            style = " style='margin-top:-12px; background:#e0d0f0'";
        html += "<p" + style + ">Paragraph " + std::to_string(i) +
                ": words and <span style='background:#f0c8c8; padding:14px 2px; border:1px "
                "solid #a04040'>padded words</span> and more words to fill a line or two of "
                "the page.</p>";
    }
    html += "<div style='position:absolute; top:30px; right:40px; width:150px; height:90px; "
            "background:#d0a040'>Placed box</div>";
    return html + "</body></html>";
}

// A page wider than the pane: a link across the whole width where the pointer is, and
// coloured cells.
std::string WidePage() {
    std::string html = "<html><body style='background:#f0f0d8'><table><tr><td width=2400>"
                       "<a href='next.html' style='display:block; height:260px; "
                       "background:#c8e4c8'>";
    for (int i = 0; i < 12; ++i)
        html += "Link word " + std::to_string(i) + " and more words along the line. ";
    html += "</a></td></tr><tr><td>";
    for (int i = 0; i < 24; ++i)
        html += "<span style='background:#" + std::string(i % 2 ? "e0c0f0" : "c0d8f0") + "'>cell " +
                std::to_string(i) + " text</span> ";
    html += "</td></tr></table>";
    for (int i = 0; i < 12; ++i)
        html += "<p>Below the table, line " + std::to_string(i) + ".</p>";
    return html + "</body></html>";
}

// The wide page with a box fixed to the window's top left, over the link.
std::string FixedBoxPage() {
    std::string html = WidePage();
    return html.insert(html.find("<table>"),
                       "<div style='position:fixed; top:10px; left:10px; width:180px; "
                       "height:50px; background:#d04040; color:white'>Fixed box</div>");
}

std::string FruitPage() {
    std::string html = "<html><body>";
    for (int i = 0; i < 40; ++i)
        html += "<p>Paragraph " + std::to_string(i) + ": an apple, a pear and a plum.</p>";
    return html + "</body></html>";
}

// Paragraphs under two boxes fixed to the window, a bar along its bottom and an empty
// box at its right (no text: it reaches no further than its edges), and a third fixed
// far above it (a skip link, shown only when focused).
std::string FixedBarsPage() {
    std::string html = FruitPage();
    return html.insert(html.find("<body>") + 6,
                       "<a href='#main' style='position:fixed; top:-300%'>Skip</a>"
                       "<div style='position:fixed; bottom:0; left:0; right:0; height:36px; "
                       "background:#304060; color:white'>A bar along the bottom</div>"
                       "<div style='position:fixed; top:90px; right:20px; width:110px; "
                       "height:30px; border:2px solid #a03030; background:#fff0d0'></div>");
}

class PaneScrollDisplayTest : public ::testing::Test, protected FramedPane {
  protected:
    void SetUp() override {
        // The toolkit keeps the display it opened first: after another test of this
        // program opened one, the input goes there too.
        if (FltkDisplayOpened()) {
            REQUIRE_DISPLAY();
            ASSERT_TRUE(HaveXdoTool()) << "xdotool is missing (tools/deps.sh installs it)";
        } else {
            REQUIRE_X_INPUT();
        }
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system) << "the display could not be opened";
        InstallWindowSystem(std::move(system));
        OpenWindow();
    }
    void OpenWindow() {
        ASSERT_TRUE(OpenPane(u"scroll test", 520, 420, Rect{10, 10, 510, 410}))
            << "the pane's windows could not be made";
        frame->Show(true);
        FltkPump(0.3);
        auto window = WindowOfProcess(getpid());
        ASSERT_TRUE(window) << "the window is not on the display";
        XdoTool("windowraise " + window->id);
        FltkPump(0.2);
    }
    void TearDown() override {
        ClosePane();
        InstallWindowSystem(nullptr);
    }
    void Load(const std::string& html) {
        pane->SendMessage(WM_SETTEXT, 0, 0);
        pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(html.c_str()));
        pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        FltkPump(0.3);
        // The pointer over the middle of the page area, where the wheel turns.
        Rect r = FltkScreenRect(*pane);
        XdoTool("mousemove " + std::to_string(r.left + r.Width() / 2) + " " +
                std::to_string(r.top + r.Height() / 2));
        FltkPump(0.2);
    }
    std::pair<int, int> Scroll() { return {FltkPaneScrollX(*pane), FltkPaneScroll(*pane)}; }

    // One wheel step ("click 5", "keydown shift click 5 keyup shift", ...; none for ""),
    // then the screen against the pane drawn whole at the new position.
    void StepAndCompare(const std::string& input, const std::string& shot) {
        auto before = Scroll();
        if (!input.empty())
            XdoTool(input);
        // The step is handled and drawn (a step at the end of the page moves nothing).
        for (int i = 0; i < 100 && Scroll() == before; ++i)
            FltkPump(0.02);
        FltkPump(0.1);
        Bitmap screen, whole;
        ASSERT_TRUE(FltkReadScreen(FltkScreenRect(*pane), screen));
        ASSERT_TRUE(FltkReadPixels(*pane, whole));
        ASSERT_EQ(screen.width, whole.width);
        ASSERT_EQ(screen.height, whole.height);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < screen.pixels.size(); ++i)
            if ((screen.pixels[i] & 0xFFFFFF) != (whole.pixels[i] & 0xFFFFFF) && !differ++)
                first = i;
        ++steps;
        if (differ || steps % 4 == 1) {
            SaveScreenshot(screen, "scroll_" + shot + "_screen");
            SaveScreenshot(whole, "scroll_" + shot + "_whole");
        }
        EXPECT_EQ(differ, 0u) << shot << " after '" << input << "' at scroll (" << Scroll().first
                              << ", " << Scroll().second << "): first at (" << first % screen.width
                              << ", " << first / screen.width << ")";
    }
    void Steps(const std::string& input, int count, const std::string& shot) {
        for (int i = 0; i < count && !HasFailure(); ++i)
            StepAndCompare(input, shot + "_" + std::to_string(steps));
    }

    int steps = 0;
};

TEST_F(PaneScrollDisplayTest, EveryWheelStepShowsWhatAWholeDrawingShows) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::pair<std::string, int>> steps; // xdotool input, how many times
    };
    auto shifted = [](int button) {
        return "keydown shift click " + std::to_string(button) + " keyup shift";
    };
    std::vector<Case> cases = {
        {"form", FormPage(), {{"click 5", 7}, {"click 4", 3}, {"click 5", 5}, {"click 4", 10}}},
        {"floats", FloatPage(), {{"click 5", 12}, {"click 4", 5}, {"click 5", 4}, {"click 4", 12}}},
        {"fixed", FixedBarsPage(), {{"click 5", 6}, {"click 4", 2}, {"click 5", 3}}},
        // Sideways: the wheel's own buttons (6 left, 7 right) and Shift with the wheel.
        {"wide",
         WidePage(),
         {{"click 7", 4},
          {"click 6", 2},
          {shifted(5), 3},
          {shifted(4), 1},
          {"click 5", 2},
          {"click 4", 2},
          {"click 6", 4}}},
    };
    int farthestX = 0, farthestY = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.page);
        StepAndCompare("", std::string(c.name) + "_start");
        for (const auto& [input, count] : c.steps) {
            Steps(input, count, c.name);
            farthestX = std::max(farthestX, Scroll().first);
            farthestY = std::max(farthestY, Scroll().second);
        }
        if (HasFailure())
            return;
    }
    // The pages really moved both ways, and the ends of sideways steps over the link
    // clicked nothing.
    EXPECT_TRUE(FltkPaneHorizontalBar(*pane));
    EXPECT_GE(farthestX, 3 * 48);
    EXPECT_GE(farthestY, 5 * 48);
    EXPECT_TRUE(log->Of(NM_HOTSPOT).empty());
}

TEST_F(PaneScrollDisplayTest, FindHighlightsAndTheFindBarScrollRight) {
    Load(FruitPage());
    // Highlights on the page, the bar over its bottom edge.
    ASSERT_EQ(pane->SendMessage(DTM_FINDBAR, 0, 0), 1);
    ASSERT_EQ(pane->SendMessage(DTM_FINDSTEP, 0, reinterpret_cast<LParam>("pear")), 1);
    FltkPump(0.2);
    EXPECT_EQ(FltkPaneFindResult(*pane), "1 of 40");
    // The bar took the keyboard; the wheel turns where the pointer is.
    StepAndCompare("", "find_start");
    Steps("click 5", 6, "find");
    // The next match moves the page back up to it, and its highlight changes.
    ASSERT_EQ(pane->SendMessage(DTM_FINDSTEP, 0, reinterpret_cast<LParam>("pear")), 2);
    FltkPump(0.2);
    StepAndCompare("", "find_next");
    Steps("click 5", 3, "find");
    Steps("click 4", 2, "find");
}
// The pane moves a wide page sideways: the wheel's own
// buttons, Shift with the wheel and the Left and Right keys, every step on the screen
// as a whole drawing shows it, the bar along the bottom moving with it.
TEST_F(PaneScrollDisplayTest, TheEnginePaneScrollsAWidePageSidewaysByWheelAndKeys) {
    Load(WidePage());
    ASSERT_TRUE(FltkPaneHorizontalBar(*pane));
    StepAndCompare("", "engine_start");
    Steps("click 7", 4, "engine");
    EXPECT_EQ(Scroll(), std::make_pair(4 * 40, 0));
    Steps("click 6", 1, "engine");
    Steps("keydown shift click 5 keyup shift", 3, "engine");
    EXPECT_EQ(Scroll(), std::make_pair(6 * 40, 0));
    // The page takes the keyboard with a click below the table, beside the link.
    Rect r = FltkScreenRect(*pane);
    XdoTool("mousemove " + std::to_string(r.left + 60) + " " + std::to_string(r.bottom - 40) +
            " click 1");
    FltkPump(0.2);
    Steps("key Right", 5, "engine");
    Steps("key Left", 2, "engine");
    EXPECT_EQ(Scroll(), std::make_pair(9 * 40, 0));
    Steps("key Down", 2, "engine");
    Steps("click 5", 2, "engine");
    Steps("keydown shift click 4 keyup shift", 2, "engine");
    EXPECT_EQ(Scroll(), std::make_pair(7 * 40, 4 * 40));
    // Right to the last column (the step that finds it there moves nothing), then Home.
    Steps("key End", 1, "engine");
    int lastX = -1;
    for (int i = 0; i < 80 && !HasFailure() && Scroll().first != lastX; ++i) {
        lastX = Scroll().first;
        StepAndCompare("key Right", "engine_" + std::to_string(steps));
    }
    EXPECT_GE(Scroll().first, 2400 - (510 - 16)) << "the last column is out of reach";
    StepAndCompare("key Home", "engine_home");
    EXPECT_EQ(Scroll(), std::make_pair(0, 0));
    // A box fixed to the window stays where it is while the page moves under it.
    Load(FixedBoxPage());
    StepAndCompare("", "engine_fixed_start");
    Steps("click 7", 3, "engine_fixed");
    Steps("click 5", 2, "engine_fixed");
    Steps("click 6", 1, "engine_fixed");
    EXPECT_EQ(Scroll(), std::make_pair(2 * 40, 2 * 40));
    EXPECT_TRUE(log->Of(NM_HOTSPOT).empty());
}
} // namespace
