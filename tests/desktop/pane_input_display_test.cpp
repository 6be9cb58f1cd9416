// The page under real X input (XTest) in the main window: which clicks follow a link, and
// the keys that scroll the page wherever the keyboard is, except in a text field such as
// the URL box. Screenshots (pane_input_* in $WAVELARK_SHOTS, else /tmp/wavelark-shots) are
// for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "desktop/main_frame_pane.h"
#include "gui/gui_support.h"
#include "gui/png_writer.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/html_pane.h"
#include "platform/window_system.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"

namespace {
// Two links one above the other, a plain block, a check box and a long page below them.
std::string LinksPage() {
    std::string html =
        "<html><body style='margin:0; background:#f4f4e8'>"
        "<a id=one href='http://127.0.0.1:9/one' style='display:block; "
        "height:60px; background:#b8d8b8'>link one</a>"
        "<a id=two href='http://127.0.0.1:9/two' style='display:block; "
        "height:60px; background:#d8b8b8'>link two</a>"
        "<div id=plain style='height:60px; background:#c8c8e8'>plain text</div>"
        "<form id=box style='height:40px; margin:0'><input type=checkbox name=c></form>";
    for (int i = 0; i < 120; ++i)
        html += "<p>Line " + std::to_string(i) + " of the long page below the links.</p>";
    return html + "</body></html>";
}

class PaneInputDisplayTest : public MainFramePaneTest {
  protected:
    void SetUp() override { OpenFrame(LinksPage()); }

    std::vector<std::string> Followed() const {
        std::vector<std::string> targets;
        for (const PaneNotice& n : log->Of(NM_HOTSPOT))
            targets.push_back(n.target);
        return targets;
    }
    // Real input, then a plain left click on link two whose report marks the end of what
    // the input did: answers the links followed before it.
    std::vector<std::string> LinksFollowedBy(const std::string& input) {
        log->notices.clear();
        XdoTool(input);
        XdoTool("mousemove " + At("two") + " click 1");
        bool marked = PumpUntil([&] {
            auto f = Followed();
            return !f.empty() && f.back() == "http://127.0.0.1:9/two";
        });
        EXPECT_TRUE(marked) << "the closing click on link two was not reported";
        auto followed = Followed();
        if (marked)
            followed.pop_back();
        return followed;
    }
    // A key (xdotool's name), then the scroll position once it changed (or stayed).
    int ScrollAfter(const std::string& key) {
        int before = FltkPaneScroll(*pane);
        XdoTool("key " + key);
        PumpUntil([&] { return FltkPaneScroll(*pane) != before; });
        return FltkPaneScroll(*pane);
    }
    // The whole main window, URL box and all.
    void Shot(const std::string& name) {
        FltkPump(0.1);
        Bitmap pixels;
        if (FltkReadScreen(FltkScreenRect(*frame), pixels))
            SaveScreenshot(pixels, "pane_input_" + name);
    }
};

using Targets = std::vector<std::string>;

TEST_F(PaneInputDisplayTest, OnlyALeftClickReleasedOnTheSameLinkFollowsIt) {
    struct Case {
        const char* what;
        std::string input;
        Targets followed;
    };
    const std::string one = At("one"), two = At("two"), plain = At("plain");
    const Case cases[] = {
        {"left click", "mousemove " + one + " click 1", {"http://127.0.0.1:9/one"}},
        {"right click", "mousemove " + one + " click 3", {}},
        {"middle click", "mousemove " + one + " click 2", {}},
        {"pressed on one, released on two",
         "mousemove " + one + " mousedown 1 mousemove " + two + " mouseup 1",
         {}},
        {"pressed on one, released on plain text",
         "mousemove " + one + " mousedown 1 mousemove " + plain + " mouseup 1",
         {}},
        {"pressed on plain text, released on one",
         "mousemove " + plain + " mousedown 1 mousemove " + one + " mouseup 1",
         {}},
        {"pressed on one, out and back, released on one",
         "mousemove " + one + " mousedown 1 mousemove " + plain + " mousemove " + At("one", 30) +
             " mouseup 1",
         {"http://127.0.0.1:9/one"}},
        {"pressed on one, released on another spot of it",
         "mousemove " + one + " mousedown 1 mousemove " + At("one", -40, 10) + " mouseup 1",
         {"http://127.0.0.1:9/one"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinksFollowedBy(c.input), c.followed) << c.what;
    // A press released off the link leaves it drawn as before, not as a pressed link.
    XdoTool("mousemove " + one + " mousedown 1 mousemove " + plain + " mouseup 1");
    Shot("after_press_released_elsewhere");
}

TEST_F(PaneInputDisplayTest, KeysScrollThePageUnlessTheUrlBoxHasTheKeyboard) {
    const int page = FltkPaneScroll(*pane); // 0: the top
    ASSERT_EQ(page, 0);
    // The keyboard on the page (a click on its plain text; X delivers it before the keys).
    XdoTool("mousemove " + At("plain") + " click 1");
    int line = ScrollAfter("Down");
    EXPECT_GT(line, 0);
    EXPECT_LT(line, screen.Height() / 4);
    EXPECT_EQ(ScrollAfter("Up"), 0);
    int pageDown = ScrollAfter("Next");
    EXPECT_GT(pageDown, screen.Height() / 2);
    EXPECT_LE(pageDown, screen.Height());
    Shot("page_down");
    EXPECT_EQ(ScrollAfter("Prior"), 0);
    EXPECT_EQ(ScrollAfter("space"), pageDown);
    EXPECT_EQ(ScrollAfter("space"), 2 * pageDown);
    EXPECT_EQ(ScrollAfter("shift+space"), pageDown);
    int end = ScrollAfter("End");
    EXPECT_GT(end, 2 * pageDown);
    Shot("end");
    // Nothing below the end: Down stays, so the Up after it comes back one line only.
    XdoTool("key Down");
    EXPECT_EQ(ScrollAfter("Up"), end - line);
    EXPECT_EQ(ScrollAfter("Home"), 0);

    // The keyboard on the page's check box: the arrows still scroll the page.
    Rect box = FltkPaneElementRect(*pane, "box");
    XdoTool("mousemove " + At("box", -box.Width() / 2 + 8, -box.Height() / 2 + 10) + " click 1");
    EXPECT_EQ(ScrollAfter("Down"), line);
    EXPECT_EQ(ScrollAfter("Next"), line + pageDown);
    EXPECT_EQ(ScrollAfter("Home"), 0);

    // The keyboard in the URL box: its keys are the box's own. Typing a letter after them
    // shows when they have been handled.
    frame->GetUrlBox().SetText(u"");
    XdoTool("key ctrl+l");
    XdoTool("key Down key Next key End key space key x");
    ASSERT_TRUE(PumpUntil([&] { return FltkUrlBoxShown(*frame) == " x"; }))
        << FltkUrlBoxShown(*frame);
    EXPECT_EQ(FltkPaneScroll(*pane), 0);
    Shot("url_box_keys");
}
} // namespace
