// Pages of the page set on the display at two window sizes, driven by real X input:
// a linked sheet's colour where the heading is, the horizontal scroll bar reaching the
// last column, the page reflowed after the window shrinks. The screenshots are kept in
// $WAVELARK_SHOTS (default /tmp/wavelark-shots) for a person to look at.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "gui_support.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/frame_window.h"
#include "png_writer.h"
#include "support/private_display.h"
#include "support/temp_env.h"

namespace {
// A display server of the process's own for its real input, started before the first
// window and kept to the end: the windows of display tests running at the same time
// never take the pointer or the keys. When the process already talks to a display,
// that one stays.
void UseOwnDisplay() {
    static std::unique_ptr<PrivateDisplay> display;
    if (display || FltkDisplayOpened())
        return;
    display = std::make_unique<PrivateDisplay>("1024x768x24");
}

// One title per test process: the suite runs several at once on one server.
const std::string kTitle = "wavelark pane pages test " + std::to_string(getpid());

class PanePagesDisplayTest : public ::testing::Test, protected FramedPane {
  protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is needed for real X input (tools/deps.sh installs it)";
        std::filesystem::copy(std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/pages",
                              env.Root() + "/pages", std::filesystem::copy_options::recursive);
        UseOwnDisplay();
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system) << "the display could not be opened";
        InstallWindowSystem(std::move(system));
        ASSERT_TRUE(OpenPane(std::u16string(kTitle.begin(), kTitle.end()), 1000, 740,
                             Rect{0, 0, 1000, 740}))
            << "the pane's windows could not be made";
        frame->Show(true);
        FltkPump(0.4);
        Fit();
    }
    void TearDown() override {
        ClosePane();
        InstallWindowSystem(nullptr);
    }
    // The pane fills the frame's view, as the view keeps its panes.
    void Fit() {
        Rect view = frame->GetViewRect();
        host->Move(view);
        pane->Move(Rect{0, 0, view.Width(), view.Height()});
        FltkPump(0.3);
    }
    // A real resize of the top window through the X server.
    void ResizeWindow(int w, int h) {
        std::string cmd = "xdotool search --sync --name '" + kTitle + "' windowsize --sync %@ " +
                          std::to_string(w) + " " + std::to_string(h) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        FltkPump(0.5);
        Fit();
    }
    // Input for this test's window only: the suite runs other display tests on the same
    // server at the same time, whose windows may hold the focus.
    void XdoWindow(const std::string& args) {
        Xdo("search --sync --name '" + kTitle + "' " + args);
    }
    void Xdo(const std::string& args) {
        std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        FltkPump(0.3);
    }
    void Load(const std::string& name) {
        std::ifstream in(env.Root() + "/pages/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string page = text.str();
        std::u16string address = u"file://\\pages\\";
        for (char c : name)
            address += static_cast<char16_t>(c);
        pane->SendMessage(WM_SETTEXT, 0, 0);
        pane->SendMessage(DTM_SETBASEURL, 0, reinterpret_cast<LParam>(address.c_str()));
        pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
        pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        FltkPump(0.4);
    }
    Bitmap Shot(const std::string& name) {
        Bitmap shot;
        EXPECT_TRUE(FltkReadPixels(*pane, shot));
        SaveScreenshot(shot, "pane-" + name);
        return shot;
    }
    static uint32_t At(const Bitmap& shot, int x, int y) {
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
            return 0xdeadbeef;
        return shot.pixels[static_cast<size_t>(y) * shot.width + x] & 0xFFFFFF;
    }
    static int Count(const Bitmap& shot, const Rect& r, uint32_t rgb) {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(shot.width, r.right); ++x)
                n += At(shot, x, y) == rgb;
        return n;
    }
    // Moves the pointer to a client point of the pane (screen coordinates of the frame).
    void PointAt(int x, int y) {
        Xdo("search --sync --name '" + kTitle + "' mousemove --window %1 " +
            std::to_string(frame->GetViewRect().left + x) + " " +
            std::to_string(frame->GetViewRect().top + y));
    }

    TempEnvironment env;
};

TEST_F(PanePagesDisplayTest, TheLinkedSheetColoursTheHeadingAtBothSizes) {
    Load("sheets.html");
    for (auto [w, h] : {std::pair{1000, 740}, std::pair{640, 480}}) {
        if (w != 1000)
            ResizeWindow(w, h);
        Bitmap shot = Shot("sheets-" + std::to_string(w));
        Rect head = FltkPaneElementRect(*pane, "sheet-head");
        ASSERT_GT(head.Width(), 0);
        EXPECT_LE(head.right, shot.width - 16); // the heading is laid out to the new width
        // The sheet's background and border at the heading's place; its red text inside.
        // The 3px border runs along the heading's bottom edge, just inside its border box.
        EXPECT_GT(Count(shot, head, 0xffeeee), head.Width() * head.Height() / 2);
        EXPECT_GT(
            Count(shot, Rect{head.left, head.bottom - 3, head.right, head.bottom + 3}, 0xcc0000),
            head.Width() * 5 / 2);
        int red = 0; // above the rows the border may take
        for (int y = head.top; y < head.bottom - 3; ++y)
            for (int x = head.left; x < head.right; ++x) {
                uint32_t p = At(shot, x, y);
                red += ((p >> 16) & 255) > 150 && ((p >> 8) & 255) < 120 && (p & 255) < 120;
            }
        EXPECT_GT(red, 50) << "no red heading text at " << w << "x" << h;
    }
}

TEST_F(PanePagesDisplayTest, AWidePageScrollsSidewaysToItsLastColumn) {
    Load("overflow.html");
    for (auto [w, h] : {std::pair{1000, 740}, std::pair{640, 480}}) {
        if (w != 1000)
            ResizeWindow(w, h);
        Bitmap before = Shot("overflow-" + std::to_string(w));
        ASSERT_TRUE(FltkPaneHorizontalBar(*pane));
        // The bar along the bottom: no page colour there.
        EXPECT_EQ(
            Count(before, Rect{0, before.height - 16, before.width - 16, before.height}, 0xffffff),
            0);
        Rect far = FltkPaneElementRect(*pane, "far-cell");
        EXPECT_GT(far.left, before.width); // out of sight at first
        // Shift + wheel, then the Right key (real X input), reach the last column.
        // Real input goes where the pointer and focus are: other display tests share the
        // server, so the window is raised and focused first, and an attempt that reached another
        // window is made again (a few times at most).
        int sx = 0;
        for (int attempt = 0; attempt < 5 && sx == 0; ++attempt) {
            XdoWindow("windowraise %1 windowfocus --sync %1");
            PointAt(before.width / 2, before.height / 2);
            Xdo("keydown shift click --repeat 3 5 keyup shift");
            sx = FltkPaneScrollX(*pane);
        }
        EXPECT_GT(sx, 0);
        for (int attempt = 0; attempt < 5 && FltkPaneScrollX(*pane) <= sx; ++attempt) {
            XdoWindow("windowraise %1 windowfocus --sync %1");
            PointAt(before.width / 2, before.height / 2);
            Xdo("click 1"); // the page takes the keyboard
            Xdo("key --repeat 200 --delay 1 Right");
        }
        EXPECT_GT(FltkPaneScrollX(*pane), sx);
        Bitmap after = Shot("overflow-" + std::to_string(w) + "-scrolled");
        far = FltkPaneElementRect(*pane, "far-cell");
        ASSERT_LT(far.left, after.width - 16);
        EXPECT_GT(Count(after, far, 0xff00ff), far.Width() * far.Height() / 3);
        XdoWindow("windowraise %1 windowfocus --sync %1 key Home");
    }
}

TEST_F(PanePagesDisplayTest, ThePageReflowsWhenTheWindowShrinksAndGrows) {
    Load("attributes.html");
    Bitmap wide = Shot("attributes-1000");
    Rect rule = FltkPaneElementRect(*pane, "half-rule");
    EXPECT_NEAR(rule.Width(), (wide.width - 16 - 16) / 2, 3);
    EXPECT_EQ(At(wide, wide.width - 20, wide.height - 20), 0xffffccu); // the body colour
    ResizeWindow(640, 480);
    Bitmap narrow = Shot("attributes-640");
    rule = FltkPaneElementRect(*pane, "half-rule");
    EXPECT_EQ(narrow.width, 640);
    EXPECT_NEAR(rule.Width(), (narrow.width - 16 - 16) / 2, 3); // half of the new width
    EXPECT_FALSE(FltkPaneHorizontalBar(*pane));                 // nothing left out at the side
    EXPECT_EQ(At(narrow, narrow.width - 20, narrow.height - 20), 0xffffccu);
    Rect centred = FltkPaneElementRect(*pane, "centre-head");
    EXPECT_LE(centred.right, narrow.width - 16);
    ResizeWindow(1000, 740);
    rule = FltkPaneElementRect(*pane, "half-rule");
    EXPECT_NEAR(rule.Width(), (1000 - 16 - 16) / 2, 3);
}
} // namespace

namespace {
TEST_F(PanePagesDisplayTest, BackgroundsTileAndPicturesTakeTheirSize) {
    Load("images.html");
    std::map<std::string, uint32_t> cookie;
    for (const PaneNotice& n : log->Of(NM_INLINE_IMAGE))
        cookie[n.target] = n.cookie;
    ASSERT_TRUE(cookie.count("cssbg.png") && cookie.count("unsized.png"));
    auto send = [this](uint32_t c, int w, int h, uint32_t argb) {
        auto* bitmap =
            new Bitmap{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb), nullptr};
        InlineImageInfo info{c, h, w, bitmap, true, nullptr};
        return pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info));
    };
    EXPECT_EQ(send(cookie["cssbg.png"], 10, 10, 0xFFFF0000u), 1);
    EXPECT_EQ(send(cookie["unsized.png"], 120, 70, 0xFF00FF00u), 1);
    FltkPump(0.4);
    Bitmap shot = Shot("images-1000");
    Rect box = FltkPaneElementRect(*pane, "css-bg");
    ASSERT_GT(box.Width(), 0);
    // The 10-px picture repeats over the whole 80 x 30 box, and stops at its edge.
    EXPECT_EQ(At(shot, box.left + 2, box.top + 2), 0xff0000u);
    EXPECT_EQ(At(shot, box.left + 75, box.top + 27), 0xff0000u);
    EXPECT_NE(At(shot, box.right + 5, box.top + 5), 0xff0000u);
    // The picture without a size shows at its own 120 x 70.
    Rect pic = FltkPaneElementRect(*pane, "unsized");
    EXPECT_EQ(pic.Width(), 120);
    EXPECT_EQ(pic.Height(), 70);
    EXPECT_EQ(At(shot, pic.left + 110, pic.top + 60), 0x00ff00u);
}
} // namespace
