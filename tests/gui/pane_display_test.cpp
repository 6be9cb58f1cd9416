// The HTML pane on the display: links clicked, images in their placeholders, alt texts,
// forms typed into, anchors scrolled to.
#include <memory>

#include "gui_support.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/frame_window.h"

namespace {
// The framework builds a new fixture for each test, so every test starts with its own window
// system, pane and empty notice log.
class PaneDisplayTest : public ::testing::Test, protected FramedPane {
  protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system) << "the display could not be opened";
        // The window system must be installed before OpenPane, which makes its windows on it.
        InstallWindowSystem(std::move(system));
        ASSERT_TRUE(OpenPane(u"pane test", 500, 400, Rect{0, 0, 500, 400}))
            << "the pane's windows could not be made";
        frame->Show(true);
        FltkPump(0.3);
    }
    void TearDown() override {
        // The windows go first, while the window system they were made on is still installed.
        ClosePane();
        InstallWindowSystem(nullptr);
    }
    // Feeds a whole page as one piece of text, then pumps so that layout, drawing and queued
    // notices are done before the test looks. The log is not emptied here, so a second Load in one
    // test would add to the earlier notices.
    void Load(const std::string& html) {
        pane->SendMessage(WM_SETTEXT, 0, 0);
        pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(html.c_str()));
        pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        FltkPump(0.3);
    }
    uint32_t PixelAt(int x, int y) {
        Bitmap shot;
        EXPECT_TRUE(FltkReadPixels(*pane, shot));
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
            return 0;
        // Pixels lie row by row; the mask drops the alpha byte, so 0xFFFF0000 compares as
        // 0xFF0000. A point outside the shot gives 0, the same as black.
        return shot.pixels[static_cast<size_t>(y) * shot.width + x] & 0xFFFFFF;
    }
};

TEST_F(PaneDisplayTest, AClickOnALinkRaisesItsHotspot) {
    Load("<p>Some text first.</p><p><a id=l href='next.html' style='font-size:28px; "
         "display:inline-block'>Next page</a></p>");
    Rect r = FltkPaneElementRect(*pane, "l");
    ASSERT_GT(r.Width(), 0);
    ASSERT_TRUE(FltkClickPane(*pane, r.left + r.Width() / 2, r.top + r.Height() / 2));
    // The hotspot comes from the queue: pumped until it is in, on a loaded machine too.
    for (int i = 0; i < 100 && log->Of(NM_HOTSPOT).empty(); ++i)
        FltkPump(0.05);
    auto hot = log->Of(NM_HOTSPOT);
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_EQ(hot[0].target, "next.html");
    EXPECT_FALSE(hot[0].hasData);
    // A click beside the link raises nothing.
    FltkClickPane(*pane, 480, 380);
    // Without this pump a wrongly raised hotspot could still be in the queue and the count would
    // pass unnoticed.
    FltkPump(0.2);
    EXPECT_EQ(log->Of(NM_HOTSPOT).size(), 1u);
}

TEST_F(PaneDisplayTest, AnImageReachesItsPlaceholder) {
    Load("<p>Picture:</p><img id=i src='pic.png' width=40 height=30>");
    auto images = log->Of(NM_INLINE_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].target, "pic.png");
    Rect r = FltkPaneElementRect(*pane, "i");
    EXPECT_EQ(r.Width(), 40);
    EXPECT_EQ(r.Height(), 30);
    // Sampled before the picture is sent, to show that the red comes from it and not from the
    // placeholder.
    uint32_t before = PixelAt(r.left + 20, r.top + 15);
    auto* red = new Bitmap{40, 30, std::vector<uint32_t>(1200, 0xFFFF0000u), nullptr};
    // The cookie from the notice tells the pane which image this answers. Height comes before
    // width here: 30, then 40.
    InlineImageInfo info{images[0].cookie, 30, 40, red, true, nullptr};
    EXPECT_EQ(pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info)), 1);
    FltkPump(0.3);
    EXPECT_NE(before, 0xFF0000u);
    EXPECT_EQ(PixelAt(r.left + 20, r.top + 15), 0xFF0000u);
    EXPECT_EQ(PixelAt(r.left + 2, r.top + 2), 0xFF0000u);
}

TEST_F(PaneDisplayTest, AFailedImageShowsItsAltText) {
    Load("<img id=i src='gone.png' alt='WWWW MMMM' width=160 height=40>");
    auto images = log->Of(NM_INLINE_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    Rect r = FltkPaneElementRect(*pane, "i");
    auto darkInside = [&] {
        Bitmap shot;
        EXPECT_TRUE(FltkReadPixels(*pane, shot));
        int dark = 0;
        // Three pixels are left out on each side so that a frame around the placeholder is not
        // counted as text. A pixel is dark only when red, green and blue are all below 100.
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x) {
                uint32_t p = shot.pixels[static_cast<size_t>(y) * shot.width + x];
                if (((p >> 16) & 255) < 100 && ((p >> 8) & 255) < 100 && (p & 255) < 100)
                    ++dark;
            }
        return dark;
    };
    EXPECT_EQ(darkInside(), 0); // the placeholder waits empty
    // The cookie itself is the parameter here, not a pointer to a structure as with DTM_SETIMAGE.
    EXPECT_EQ(pane->SendMessage(DTM_IMAGEFAIL, 0, images[0].cookie), 1);
    FltkPump(0.3);
    EXPECT_GT(darkInside(), 20);
}

TEST_F(PaneDisplayTest, FormWidgetsSubmitWhatWasTyped) {
    Load("<form action='find' method=get><input name=q> <input type=submit name=go value=Go></form>"
         "<form action='post.cgi' method=post><textarea name=t></textarea><input "
         "type=submit></form>");
    // Widgets are numbered through the whole page, across both forms: 0 is q, 1 the Go button, 2
    // the text area, 3 the second submit button.
    ASSERT_EQ(FltkPaneFormWidgetCount(*pane), 4u);
    ASSERT_TRUE(FltkPaneTypeInto(*pane, 0, "hello world"));
    ASSERT_TRUE(FltkPanePress(*pane, 1));
    ASSERT_TRUE(FltkPaneTypeInto(*pane, 2, "a\nb"));
    ASSERT_TRUE(FltkPanePress(*pane, 3));
    FltkPump(0.2);
    auto hot = log->Of(NM_HOTSPOT);
    ASSERT_EQ(hot.size(), 2u);
    // A get form puts its fields in the target: the blank becomes + and the pressed button adds
    // its own name and value.
    EXPECT_EQ(hot[0].target, "find?q=hello+world&go=Go");
    EXPECT_FALSE(hot[0].hasData);
    EXPECT_EQ(hot[1].target, "post.cgi");
    ASSERT_TRUE(hot[1].hasData);
    // A post form sends its fields as data instead. The line break goes out as CR LF, %0D%0A, and
    // the button without a name adds nothing.
    EXPECT_EQ(hot[1].data, "t=a%0D%0Ab");
}

TEST_F(PaneDisplayTest, KeysAndTheWheelScrollWithinThePage) {
    Load("<div style='height:3000px'>tall</div><p>end</p>");
    ASSERT_TRUE(FltkPaneKey(*pane, "Down"));
    int line = FltkPaneScroll(*pane);
    EXPECT_GT(line, 0);
    ASSERT_TRUE(FltkPaneKey(*pane, "Page_Down"));
    EXPECT_GT(FltkPaneScroll(*pane), line + 200);
    ASSERT_TRUE(FltkPaneKey(*pane, "End"));
    int bottom = FltkPaneScroll(*pane);
    // The page is over 3000 pixels tall in a pane about 400 high, so its end lies near 2600.
    EXPECT_GT(bottom, 2500);
    ASSERT_TRUE(FltkPaneKey(*pane, "Page_Down")); // never past the end
    EXPECT_EQ(FltkPaneScroll(*pane), bottom);
    ASSERT_TRUE(FltkPaneKey(*pane, "Home"));
    EXPECT_EQ(FltkPaneScroll(*pane), 0);
    ASSERT_TRUE(FltkPaneWheel(*pane, 3));
    EXPECT_GT(FltkPaneScroll(*pane), 0);
    ASSERT_TRUE(FltkPaneWheel(*pane, -10)); // never above the top
    EXPECT_EQ(FltkPaneScroll(*pane), 0);
}

TEST_F(PaneDisplayTest, AnchorsScrollThePane) {
    Load("<p>top</p><div style='height:2500px'>tall</div><p id=far>far below</p>");
    EXPECT_EQ(FltkPaneScroll(*pane), 0);
    EXPECT_EQ(pane->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>("far")), 1);
    // The target is the page's last paragraph and may not reach the pane's top: 2500 less a pane
    // of 400 still leaves about 2100.
    EXPECT_GT(FltkPaneScroll(*pane), 2000);
    EXPECT_EQ(pane->SendMessage(DTM_ANCHORW, 0, reinterpret_cast<LParam>(u"nowhere")), 0);
}
} // namespace
