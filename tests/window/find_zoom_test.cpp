// Find in page and text zoom on the headless pane: matches, steps round the page, the
// scroll to each match, plain text however odd or long, and the zoom's bounds, new layout
// and kept reading place; the zoom's registry value and steps.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "app/text_zoom.h"
#include "platform/headless/headless.h"
#include "platform/html_pane.h"
#include "platform/registry.h"
#include "res/strings.h"
#include "support/temp_env.h"

namespace {
// Sixty paragraphs with an anchor each, tall enough to scroll a 640 x 480 pane.
std::string LongPage() {
    std::string html = "<html><head><title>apple</title><style>p{color:#333}</style>"
                       "<script>var apple = 1;</script></head><body><h1>Fruit</h1>";
    for (int i = 0; i < 60; ++i)
        html += "<p id=p" + std::to_string(i) + ">Paragraph " + std::to_string(i) +
                " holds an Apple and a.*+?[x]( here.</p>";
    return html + "</body></html>";
}

class FindZoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Create(WindowKind::Child, nullptr, Rect{0, 0, 640, 480}, 1));
        window = CreateHtmlPane(parent, 103, u"HTML1", Rect{0, 0, 640, 480});
        ASSERT_TRUE(window);
        pane = hl.FindPane(103);
        ASSERT_TRUE(pane);
    }
    void Load(const std::string& html) {
        window->SendMessage(WM_SETTEXT, 0, 0);
        window->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(html.c_str()));
        window->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    }
    int Step(bool previous, const std::string& text) {
        return static_cast<int>(window->SendMessage(DTM_FINDSTEP, previous ? 1 : 0,
                                                    reinterpret_cast<LParam>(text.c_str())));
    }
    int TopOfCurrent() {
        auto state = pane->Find();
        return state.currentBoxes.empty() ? -1 : state.currentBoxes.front().top;
    }
    int Zoom(int percent) { return static_cast<int>(window->SendMessage(DTM_SETZOOM, percent, 0)); }
    int AnchorTo(const std::string& name) {
        window->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>(name.c_str()));
        return pane->ScrollY();
    }

    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    Window parent;
    std::unique_ptr<Window> window;
    HeadlessHtmlPane* pane = nullptr;
};

TEST_F(FindZoomTest, StepsGoRoundTheMatchesAndScrollEachIntoView) {
    Load(LongPage());
    // The hidden title and script do not count; case does not matter.
    ASSERT_EQ(Step(false, "apple"), 1);
    EXPECT_EQ(pane->Find().count, 60u);
    EXPECT_EQ(pane->Find().status, "1 of 60");
    int first = TopOfCurrent();
    EXPECT_EQ(pane->ScrollY(), 0) << "the first match is in view already";
    EXPECT_EQ(Step(false, "apple"), 2);
    EXPECT_GT(TopOfCurrent(), first);
    // Previous from the first wraps to the last, which the pane scrolls to.
    EXPECT_EQ(Step(true, "apple"), 1);
    EXPECT_EQ(Step(true, "apple"), 60);
    EXPECT_EQ(pane->Find().status, "60 of 60");
    int last = TopOfCurrent();
    EXPECT_GT(last, 480);
    EXPECT_LE(pane->ScrollY(), last);
    EXPECT_GT(pane->ScrollY() + 480, pane->Find().currentBoxes.front().bottom);
    // Next from the last wraps to the first and scrolls back up.
    EXPECT_EQ(Step(false, "apple"), 1);
    EXPECT_EQ(pane->ScrollY(), 0);
    // The match's box covers the word only: narrower than its paragraph.
    Rect box = pane->Find().currentBoxes.front();
    EXPECT_GT(box.Width(), 0);
    EXPECT_LT(box.Width(), 200);
}

TEST_F(FindZoomTest, FindTextIsPlainTextWhateverItHolds) {
    Load("<p>The quick brown <b>fox</b>\n   jumps.</p><p>end</p><p>start a+b [c] ^$ \\d</p>"
         "<p>" +
         std::string(10000, 'z') + "</p>");
    struct Case {
        std::string text;
        size_t count;
    } cases[] = {
        {"a.*+?[x](", 0},       // a pattern's characters, not on the page
        {".*", 0},              // would match anything as a pattern
        {"a+b [c] ^$ \\d", 1},  // matched as it stands
        {"BROWN FOX JUMPS", 1}, // across elements, blanks collapsed, case ignored
        {"brown    fox", 1},    // a run of blanks in the find text is one blank
        {"endstart", 0},        // paragraphs do not run into each other
        {"end start", 1},       // but read as words apart
        {std::string(10000, 'z'), 1},
        {std::string(10000, 'z') + "y", 0},
        {std::string(9999, '.') + "*", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        Step(false, c.text);
        EXPECT_EQ(pane->Find().count, c.count) << c.text.substr(0, 40);
    }
    // Nothing to look for opens the bar; a miss says so without a message box.
    EXPECT_TRUE(pane->Find().barOpen);
    EXPECT_EQ(Step(false, "no such words"), 0);
    EXPECT_EQ(pane->Find().status, "not found");
    EXPECT_TRUE(hl.MessageBoxes().empty());
}

TEST_F(FindZoomTest, TheFindBarTakesTextAndANewPageDropsTheMatches) {
    Load(LongPage());
    EXPECT_FALSE(pane->EnterFindText("apple")) << "the bar is closed";
    window->SendMessage(DTM_FINDBAR, 0, 0);
    ASSERT_TRUE(pane->EnterFindText("Paragraph 30 holds"));
    EXPECT_EQ(pane->Find().status, "1 of 1");
    EXPECT_GT(pane->ScrollY(), 0);
    // F3 (no text: the bar's) goes on with the bar's text.
    EXPECT_EQ(window->SendMessage(DTM_FINDSTEP, 0, 0), 1);
    Load("<p>Paragraph 30 holds nothing here</p>");
    EXPECT_EQ(pane->Find().count, 0u);
    EXPECT_EQ(pane->ScrollY(), 0);
    EXPECT_TRUE(pane->Find().barOpen);
    EXPECT_EQ(window->SendMessage(DTM_FINDSTEP, 0, 0), 1) << "the bar's text on the new page";
}

TEST_F(FindZoomTest, ZoomScalesTheTextLaysOutAgainAndKeepsTheReadingPlace) {
    Load(LongPage());
    ASSERT_EQ(pane->ZoomPercent(), 100);
    Step(false, "Paragraph 1 holds");
    int wordWidth = pane->Find().currentBoxes.front().Width();
    int place = AnchorTo("p20");
    ASSERT_GT(place, 0);
    EXPECT_EQ(Zoom(200), 200);
    // The same paragraph is at the top, further down a taller page.
    int anchorNow = AnchorTo("p20");
    EXPECT_GT(anchorNow, place * 3 / 2);
    EXPECT_GT(pane->ScrollY(), place);
    Zoom(100);
    AnchorTo("p20");
    EXPECT_EQ(Zoom(200), 200);
    EXPECT_NEAR(pane->ScrollY(), anchorNow, 4) << "the zoom kept the paragraph at the top";
    // The matches follow the new layout.
    ASSERT_EQ(pane->Find().count, 1u);
    EXPECT_EQ(pane->Find().current, 0);
    EXPECT_GT(pane->Find().currentBoxes.front().Width(), wordWidth * 3 / 2);
    // Back to the page's own size: the same place as before.
    Zoom(100);
    EXPECT_NEAR(pane->ScrollY(), place, 2);
    // The top of the page stays the top.
    AnchorTo("missing");
    Load(LongPage());
    Zoom(150);
    EXPECT_EQ(pane->ScrollY(), 0);
}

TEST_F(FindZoomTest, ZoomIsBoundedAndKeepsImagesAndFormInput) {
    Load("<p>text<img src='a.gif'></p><form action='/f'><input name=q value=old></form>");
    ASSERT_EQ(pane->Images().size(), 1u);
    uint32_t cookie = pane->Images()[0].cookie;
    Bitmap picture{30, 20, std::vector<uint32_t>(600, 0xFF00FF00u), nullptr};
    InlineImageInfo info;
    info.cookie = cookie;
    info.bitmap = &picture;
    ASSERT_EQ(window->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info)), 1);
    EXPECT_EQ(Zoom(100000), kZoomMax);
    EXPECT_EQ(Zoom(0), kZoomMin);
    EXPECT_EQ(Zoom(-5), kZoomMin);
    ASSERT_EQ(pane->Images().size(), 1u);
    EXPECT_EQ(pane->Images()[0].cookie, cookie);
    EXPECT_EQ(pane->Images()[0].state, HeadlessHtmlPane::Image::State::Shown);
    // What the page put in the form is still sent.
    ASSERT_TRUE(pane->SubmitForm(0, {}));
    EXPECT_EQ(hl.Events().back().find("hotspot /f?q=old") != std::string::npos, true)
        << hl.Events().back();
    // A hostile page's font size, zoomed.
    Load("<p style='font-size:2000000000px'>huge <span style='font-size:-5px'>tiny</span></p>");
    EXPECT_EQ(Zoom(300), 300);
    EXPECT_EQ(Step(false, "huge tiny"), 1);
}

TEST(TextZoomSettingTest, StepsAreBoundedAndTheStoredValueIsChecked) {
    int zoom = kDefaultZoom;
    for (int i = 0; i < 100; ++i)
        zoom = NextZoom(zoom, 1);
    EXPECT_EQ(zoom, kZoomMax);
    for (int i = 0; i < 100; ++i)
        zoom = NextZoom(zoom, -1);
    EXPECT_EQ(zoom, kZoomMin);
    EXPECT_EQ(NextZoom(100, 1), 110);
    EXPECT_EQ(NextZoom(115, -1), 110) << "from a hand-edited value to the next step";

    TempEnvironment env;
    EXPECT_EQ(StoredZoom(), kDefaultZoom) << "no program key";
    RegKey key = nullptr;
    ASSERT_EQ(RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), true, &key),
              REG_OK);
    EXPECT_EQ(StoredZoom(), kDefaultZoom) << "no value";
    StoreZoom(150);
    EXPECT_EQ(StoredZoom(), 150);
    struct Case {
        uint32_t type;
        std::vector<uint8_t> bytes;
        int zoom;
    } cases[] = {
        {REG_DWORD, {0, 0, 0, 0}, kZoomMin},
        {REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, kZoomMax},
        {REG_DWORD, {0x10, 0x27, 0, 0}, kZoomMax}, // 10000
        {REG_DWORD, {75, 0, 0, 0}, 75},
        {1 /* a string */, {'9', '0', 0, 0}, kDefaultZoom},
        {REG_DWORD, {90, 0}, kDefaultZoom}, // too short for a DWORD
    };
    for (const Case& c : cases) {
        RegSetValue(key, u"Zoom", c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(StoredZoom(), c.zoom);
    }
    RegCloseKey(key);
}
} // namespace
