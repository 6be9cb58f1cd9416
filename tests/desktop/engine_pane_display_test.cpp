// The pane on the page engine in the main window under real X
// input: backgrounds, borders, words and a delivered picture drawn where layout put them,
// a click on a link reported, the wheel and an anchor scrolling the page. Screenshots
// (engine_pane_* in $WAVELARK_SHOTS, else /tmp/wavelark-shots) are for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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
std::string EnginePage() {
    std::string html =
        "<html><head><style>"
        "body { margin: 0; background: #f4f4e8; font-family: sans-serif }"
        ".link { display: block; height: 60px; background: #b8d8b8 }"
        "#framed { border: 6px solid #2040c0; padding: 8px; margin: 10px; width: 200px }"
        "</style></head><body>"
        "<a id=one class=link href='http://127.0.0.1:9/one'>link one</a>"
        "<a id=two class=link href='http://127.0.0.1:9/two' style='background:#d8b8b8'>"
        "link two</a>"
        "<div id=framed>A framed box <b>with bold words</b> in it.</div>"
        "<p>A picture: <img id=pic src=pic.png></p>";
    for (int i = 0; i < 80; ++i)
        html += "<p>Line " + std::to_string(i) + " of the long page below the links.</p>";
    return html + "<p id=bottom style='background:#ffd040'>The bottom</p></body></html>";
}

uint32_t PixelAt(const Bitmap& b, int x, int y) {
    if (x < 0 || y < 0 || x >= b.width || y >= b.height)
        return 0;
    return b.pixels[size_t(y) * b.width + x] & 0xFFFFFF;
}

class EnginePaneDisplayTest : public MainFramePaneTest {
  protected:
    void SetUp() override { OpenFrame(EnginePage()); }
    // The pane's pixels as they are on the screen, saved for a person to look at.
    Bitmap Shot(const std::string& name) { return PaneShot("engine_pane_" + name); }
    // The colour at the middle of element `id`'s left edge, inside by `inset`.
    uint32_t ColourIn(const Bitmap& shot, const std::string& id, int inset) {
        Rect r = FltkPaneElementRect(*pane, id);
        return PixelAt(shot, r.left + inset, (r.top + r.bottom) / 2);
    }
};

TEST_F(EnginePaneDisplayTest, DrawsThePageAndFollowsAClickedLink) {
    // The picture is asked for before end of source returned; it arrives, 40 x 30 red,
    // shared with a cache as the view hands its pictures over.
    auto images = log->Of(NM_INLINE_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].target, "pic.png");
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = 40;
    bitmap->height = 30;
    bitmap->pixels.assign(40 * 30, 0xFFE01010u);
    InlineImageInfo info{images[0].cookie, 30, 40, nullptr, false, bitmap};
    ASSERT_EQ(pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info)), 1);
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneElementRect(*pane, "pic").Width() == 40; }));

    Bitmap top = Shot("top");
    EXPECT_EQ(ColourIn(top, "one", 5), 0xB8D8B8u) << "link one's background";
    EXPECT_EQ(ColourIn(top, "two", 5), 0xD8B8B8u) << "link two's own background";
    EXPECT_EQ(ColourIn(top, "framed", 2), 0x2040C0u) << "the frame's left border";
    EXPECT_EQ(ColourIn(top, "pic", 20), 0xE01010u) << "the delivered picture";
    // Words are drawn: dark pixels inside link one's block, on its green.
    Rect one = FltkPaneElementRect(*pane, "one");
    int dark = 0;
    for (int y = one.top; y < one.bottom; ++y)
        for (int x = one.left; x < one.left + 120; ++x)
            if (((PixelAt(top, x, y) >> 16) & 0xFF) < 0x80) // the text, not the green
                ++dark;
    EXPECT_GT(dark, 20) << "the link's words";

    log->notices.clear();
    XdoTool("mousemove " + At("two") + " click 1");
    ASSERT_TRUE(PumpUntil([&] { return !log->Of(NM_HOTSPOT).empty(); }));
    EXPECT_EQ(log->Of(NM_HOTSPOT)[0].target, "http://127.0.0.1:9/two");
    // A click on the framed box, which is no link, reports nothing.
    log->notices.clear();
    XdoTool("mousemove " + At("framed") + " click 1 mousemove " + At("one") + " click 1");
    ASSERT_TRUE(PumpUntil([&] { return !log->Of(NM_HOTSPOT).empty(); }));
    ASSERT_EQ(log->Of(NM_HOTSPOT).size(), 1u);
    EXPECT_EQ(log->Of(NM_HOTSPOT)[0].target, "http://127.0.0.1:9/one");
}

TEST_F(EnginePaneDisplayTest, TheWheelAndAnAnchorScrollThePage) {
    Rect before = FltkPaneElementRect(*pane, "framed");
    XdoTool("mousemove " + At("framed") + " click 5 click 5");
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) > 0; }));
    const int scroll = FltkPaneScroll(*pane);
    Rect after = FltkPaneElementRect(*pane, "framed");
    EXPECT_EQ(after.top, before.top - scroll);
    Bitmap scrolled = Shot("wheel");
    if (after.top > 0) {
        EXPECT_EQ(ColourIn(scrolled, "framed", 2), 0x2040C0u) << "the frame drawn where it went";
    }

    ASSERT_EQ(pane->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>("bottom")), 1);
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) > scroll + 500; }));
    Bitmap bottom = Shot("bottom");
    Rect r = FltkPaneElementRect(*pane, "bottom");
    ASSERT_GE(r.top, 0);
    ASSERT_LT(r.bottom, screen.Height());
    EXPECT_EQ(ColourIn(bottom, "bottom", 300), 0xFFD040u) << "the last paragraph in view";

    // Keys, once a click on the page gave it the keyboard: Home, a page down with the
    // space bar, and back up with shift and space.
    XdoTool("mousemove " + At("bottom") + " click 1 key Home");
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) == 0; }));
    XdoTool("key space");
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) > 0; }));
    EXPECT_GT(FltkPaneScroll(*pane), screen.Height() / 2) << "a page, not a line";
    XdoTool("key shift+space");
    EXPECT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) == 0; }));
}
TEST_F(EnginePaneDisplayTest, ExAndChAreTheWindowFontsOwnMeasures) {
    // A large "x" with a red block 1ex high standing on its baseline beside it; a box 10ch
    // wide under ten zeros in the same font.
    const std::string page =
        "<body style='margin:0;background:#ffffff'>"
        "<div style='font-size:120px;line-height:1;color:#000000'><span id=x>x</span>"
        "<span id=ex style='display:inline-block;width:40px;height:1ex;background:#ff0000'>"
        "</span></div><div style='font-size:30px'><span id=zeros>0000000000</span>"
        "<div id=ch style='width:10ch;height:12px;background:#0000ff'></div></div></body>";
    pane->SendMessage(WM_SETTEXT, 0, 0);
    pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
    pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneElementRect(*pane, "ch").Width() > 0; }));
    Bitmap shot = Shot("ex_ch");
    EXPECT_NEAR(FltkPaneElementRect(*pane, "ch").Width(),
                FltkPaneElementRect(*pane, "zeros").Width(), 2);
    // The rows the x's ink and the red block cover on the screen.
    auto rows = [&](const Rect& r, const std::function<bool(uint32_t)>& is) {
        int first = -1, last = -1;
        for (int y = std::max(0, r.top); y < std::min(shot.height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(shot.width, r.right); ++x)
                if (is(PixelAt(shot, x, y))) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        return std::make_pair(first, last);
    };
    // (The x's font reaches below its line, over the zeros: those rows are left out.)
    Rect xRect = FltkPaneElementRect(*pane, "x");
    xRect.bottom = std::min(xRect.bottom, FltkPaneElementRect(*pane, "zeros").top);
    auto ink = rows(xRect, [](uint32_t p) {
        return (p >> 16) < 90 && ((p >> 8) & 255) < 90 && (p & 255) < 90;
    });
    auto red = rows(FltkPaneElementRect(*pane, "ex"), [](uint32_t p) { return p == 0xFF0000u; });
    ASSERT_GE(ink.first, 0) << "no x drawn";
    ASSERT_GE(red.first, 0) << "no red block drawn";
    EXPECT_GT(ink.second - ink.first, 40) << "a large x";
    EXPECT_NEAR(red.first, ink.first, 2) << "1ex is as high as the x";
    EXPECT_NEAR(red.second, ink.second, 2) << "both stand on the baseline";
}

TEST_F(EnginePaneDisplayTest, OpaqueTranslucentAndScaledPicturesDrawOverTheirBackground) {
    const std::string page = "<body style='margin:0;background:#00ff00'>"
                             "<img id=opaque src=o.png> <img id=half src=h.png> "
                             "<img id=scaled src=s.png width=80 height=60>"
                             "<div style='height:3000px'></div>"
                             "<p id=low><img id=below src=b.png width=40 height=30></p></body>";
    log->notices.clear();
    pane->SendMessage(WM_SETTEXT, 0, 0);
    pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
    pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    // 40 x 30 each: red; blue at half opacity; blue on the left half, yellow on the right.
    auto picture = [](const std::string& target) {
        auto b = std::make_shared<Bitmap>();
        b->width = 40;
        b->height = 30;
        b->pixels.resize(40 * 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                b->pixels[y * 40 + x] = target == "o.png" || target == "b.png" ? 0xFFE01010u
                                        : target == "h.png"                    ? 0x800000FFu
                                        : x < 20                               ? 0xFF2040E0u
                                                                               : 0xFFF0C000u;
        return b;
    };
    auto images = log->Of(NM_INLINE_IMAGE);
    ASSERT_EQ(images.size(), 4u);
    auto deliver = [&](const PaneNotice& image) {
        auto bitmap = picture(image.target);
        InlineImageInfo info{image.cookie, 30, 40, nullptr, false, bitmap};
        return pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info));
    };
    for (const auto& image : images) {
        if (image.target == "b.png")
            continue; // it comes once the page is scrolled to it
        auto bitmap = picture(image.target);
        InlineImageInfo info{image.cookie, 30, 40, nullptr, false, bitmap};
        ASSERT_EQ(pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info)), 1);
    }
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneElementRect(*pane, "half").Width() == 40; }));
    Bitmap shot = Shot("picture_forms");
    auto at = [&](const char* id, int dx) {
        Rect r = FltkPaneElementRect(*pane, id);
        return PixelAt(shot, r.left + dx, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(at("opaque", 20), 0xE01010u);
    const uint32_t half = at("half", 20);
    EXPECT_LE(half >> 16, 2u) << std::hex << half;
    EXPECT_NEAR(int((half >> 8) & 0xFF), 0x80, 3) << std::hex << half << ": green under blue";
    EXPECT_NEAR(int(half & 0xFF), 0x80, 3) << std::hex << half;
    EXPECT_EQ(FltkPaneElementRect(*pane, "scaled").Width(), 80);
    EXPECT_EQ(at("scaled", 10), 0x2040E0u);
    EXPECT_EQ(at("scaled", 70), 0xF0C000u);

    // A picture that comes where the page is scrolled to is drawn in its place there.
    ASSERT_EQ(pane->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>("low")), 1);
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) > 0; }));
    Bitmap waiting = Shot("picture_below_waiting");
    Rect below = FltkPaneElementRect(*pane, "below");
    EXPECT_NE(PixelAt(waiting, below.left + 20, below.top + 15), 0xE01010u);
    auto last = std::find_if(images.begin(), images.end(),
                             [](const auto& i) { return i.target == "b.png"; });
    ASSERT_NE(last, images.end());
    ASSERT_EQ(deliver(*last), 1);
    ASSERT_TRUE(PumpUntil([&] {
        Bitmap now = Shot("picture_below");
        return PixelAt(now, below.left + 20, below.top + 15) == 0xE01010u;
    })) << "the picture below never showed";
}
} // namespace
