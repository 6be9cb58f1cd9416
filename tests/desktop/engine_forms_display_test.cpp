// Forms on the page engine's pane in a window under real X input: the
// toolkit's widgets stand where the engine laid the controls out, take clicks and typing,
// go round with Tab, send with Enter and with their buttons, go back with Reset, and move
// with scrolling, pictures, sheets and zoom without losing what was typed. Screenshots
// (engine_forms_* in $WAVELARK_SHOTS, else /tmp/wavelark-shots) are for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "gui/gui_support.h"
#include "gui/png_writer.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/html_pane.h"
#include "platform/window_system.h"
#include "support/temp_env.h"
#include "support/x_input.h"

namespace {
// The widgets in page order.
enum Field {
    kWords,
    kSecret,
    kCheck,
    kRadioA,
    kRadioB,
    kDrop,
    kList,
    kArea,
    kSend,
    kReset,
    kLoose, // outside every form
    kFar,
};

std::string FormPage() {
    std::string html = "<html><head><link rel=stylesheet href='http://127.0.0.1:9/late.css'><style>"
                       "body { margin: 0; background: #f4f4e8; font-family: sans-serif }"
                       "</style></head><body>"
                       "<img id=pic src=pic.png>"
                       "<form id=form action='http://127.0.0.1:9/find' method=get>"
                       "<p>Words: <input id=words name=w> Secret: <input type=password name=p></p>"
                       "<p><label id=tick><input type=checkbox name=c value=yes> Tick</label>"
                       " <input type=radio name=r value=a checked>"
                       " <input type=radio name=r value=b></p>"
                       "<p><select name=d><option>one<option>two</select>"
                       " <select id=list name=l size=3><option>x<option>y<option>z</select></p>"
                       "<p><textarea name=t></textarea></p>"
                       "<p><input type=submit name=go value=Send> <input type=reset></p></form>"
                       "<p>Loose: <input id=loose name=loose></p>"
                       "<div style='width:1600px; height:2000px'>wide and tall</div>"
                       "<form action='http://127.0.0.1:9/far'><input id=far name=far></form>";
    return html + "</body></html>";
}

uint32_t PixelAt(const Bitmap& b, int x, int y) {
    if (x < 0 || y < 0 || x >= b.width || y >= b.height)
        return 0;
    return b.pixels[size_t(y) * b.width + x] & 0xFFFFFF;
}

class EngineFormsDisplayTest : public ::testing::Test, protected FramedPane {
  protected:
    void SetUp() override {
        if (FltkDisplayOpened()) {
            REQUIRE_DISPLAY();
            ASSERT_TRUE(HaveXdoTool()) << "xdotool is missing (tools/deps.sh installs it)";
        } else {
            REQUIRE_X_INPUT();
        }
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system);
        InstallWindowSystem(std::move(system));
        ASSERT_TRUE(OpenPane(u"engine forms", 640, 480, Rect{0, 0, 640, 480}));
        std::string page = FormPage();
        pane->SendMessage(WM_SETTEXT, 0, 0);
        pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
        pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        frame->Show(true);
        FltkPump(0.3);
        auto window = WindowOfProcess(getpid());
        ASSERT_TRUE(window) << "the window is not on the display";
        XdoTool("windowraise " + window->id + " windowfocus --sync " + window->id);
        screen = FltkScreenRect(*pane);
        ASSERT_GT(screen.Height(), 200);
        ASSERT_EQ(FltkPaneFormWidgetCount(*pane), size_t(kFar) + 1);
    }
    void TearDown() override {
        ClosePane();
        InstallWindowSystem(nullptr);
    }
    static bool PumpUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end)
            FltkPump(0.02);
        return done();
    }
    Rect WidgetRect(Field f) { return FltkPaneFormWidgetRect(*pane, f); }
    // Waits until widget `f` shows `value` (the real input reaches it in its own time).
    bool Shows(Field f, const std::string& value) {
        bool shown = PumpUntil([&] { return FltkPaneFormWidgetValue(*pane, f) == value; });
        EXPECT_TRUE(shown) << "widget " << f << " shows \"" << FltkPaneFormWidgetValue(*pane, f)
                           << "\", not \"" << value << "\"";
        return shown;
    }
    // The screen point of a widget's middle, for xdotool ("x y").
    std::string On(Field f, int dy = 0) {
        Rect r = WidgetRect(f);
        EXPECT_GT(r.Width(), 0) << "widget " << f << " is not shown";
        return std::to_string(screen.left + (r.left + r.right) / 2) + " " +
               std::to_string(screen.top + (r.top + r.bottom) / 2 + dy);
    }
    void Click(Field f, int dy = 0) { XdoTool("mousemove " + On(f, dy) + " click 1"); }
    // The target of the next form submission (after the ones seen so far).
    std::string NextSubmission() {
        const size_t seen = sent;
        EXPECT_TRUE(PumpUntil([&] { return log->Of(NM_HOTSPOT).size() > seen; }))
            << "nothing was sent";
        auto hot = log->Of(NM_HOTSPOT);
        sent = hot.size();
        return hot.size() > seen ? hot[seen].target : std::string();
    }
    Bitmap Shot(const std::string& name) {
        FltkPump(0.1);
        Bitmap pixels;
        EXPECT_TRUE(FltkReadScreen(screen, pixels));
        SaveScreenshot(pixels, "engine_forms_" + name);
        return pixels;
    }

    TempEnvironment env;
    Rect screen;
    size_t sent = 0;
};

TEST_F(EngineFormsDisplayTest, WhatIsTypedCheckedAndChosenIsSentAndResetGoesBack) {
    const std::string base = "http://127.0.0.1:9/find?";
    Click(kWords);
    XdoTool("type --delay 20 'lark song'");
    ASSERT_TRUE(Shows(kWords, "lark song"));
    XdoTool("key Tab");
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneFocusedFormWidget(*pane) == kSecret; }));
    XdoTool("type --delay 20 pw");
    ASSERT_TRUE(Shows(kSecret, "pw"));
    XdoTool("key Tab");
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneFocusedFormWidget(*pane) == kCheck; }));
    XdoTool("key space");
    ASSERT_TRUE(Shows(kCheck, "1"));
    // A click on its label's words unchecks it, and another checks it again.
    Rect tick = FltkPaneElementRect(*pane, "tick");
    const std::string words = std::to_string(screen.left + tick.right - 6) + " " +
                              std::to_string(screen.top + (tick.top + tick.bottom) / 2);
    XdoTool("mousemove " + words + " click 1");
    ASSERT_TRUE(Shows(kCheck, "0"));
    XdoTool("click 1");
    ASSERT_TRUE(Shows(kCheck, "1"));
    Click(kRadioB);
    ASSERT_TRUE(Shows(kRadioB, "1"));
    EXPECT_EQ(FltkPaneFormWidgetValue(*pane, kRadioA), "0") << "one of a group is checked";
    Click(kList); // the middle of its three rows
    ASSERT_TRUE(Shows(kList, "2"));
    // The drop-down opens under the pointer on its chosen item (its menu holds the
    // program until it closes: the keys go with the click); Down and Return choose the
    // next one.
    XdoTool("mousemove " + On(kDrop) + " click 1 sleep 0.3 key Down sleep 0.2 key Return");
    ASSERT_TRUE(Shows(kDrop, "two"));
    Click(kArea);
    XdoTool("type --delay 20 a");
    XdoTool("key Return");
    XdoTool("type --delay 20 b");
    ASSERT_TRUE(Shows(kArea, "a\nb"));
    Shot("filled");
    // Enter in a text field sends the form, as its first submit button would.
    Click(kWords);
    XdoTool("key Return");
    const std::string filled = base + "w=lark+song&p=pw&c=yes&r=b&d=two&l=y&t=a%0D%0Ab&go=Send";
    EXPECT_EQ(NextSubmission(), filled);
    // A field outside every form takes typing and sends nothing; a click on the checked
    // radio button keeps it checked; the button sends what Enter sent (and is the next
    // thing sent).
    Click(kLoose);
    XdoTool("type --delay 20 free");
    ASSERT_TRUE(Shows(kLoose, "free"));
    XdoTool("key Return");
    Click(kRadioB);
    Click(kSend);
    EXPECT_EQ(NextSubmission(), filled);
    EXPECT_EQ(FltkPaneFormWidgetValue(*pane, kRadioB), "1");
    // Reset puts back what the page gave; the list had nothing chosen, so its first row
    // is sent.
    Click(kReset);
    ASSERT_TRUE(Shows(kWords, ""));
    EXPECT_EQ(FltkPaneFormWidgetValue(*pane, kDrop), "one");
    EXPECT_EQ(FltkPaneFormWidgetValue(*pane, kList), "");
    EXPECT_EQ(FltkPaneFormWidgetValue(*pane, kRadioA), "1");
    Shot("reset");
    Click(kSend);
    EXPECT_EQ(NextSubmission(), base + "w=&p=&r=a&d=one&l=x&t=&go=Send");
}

TEST_F(EngineFormsDisplayTest, TabGoesRoundTheFieldsAndBringsTheFarOneIntoView) {
    Click(kWords);
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneFocusedFormWidget(*pane) == kWords; }));
    XdoTool("key shift+Tab"); // back from the first: round to the last, far below
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneFocusedFormWidget(*pane) == kFar; }));
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) > 1500; })) << "not brought into view";
    Rect far = WidgetRect(kFar);
    EXPECT_GE(far.top, 0);
    EXPECT_LE(far.bottom, screen.Height());
    XdoTool("type --delay 20 away");
    XdoTool("key Return"); // its form has no button: sent all the same
    EXPECT_EQ(NextSubmission(), "http://127.0.0.1:9/far?far=away");
    XdoTool("key Tab"); // round to the first, back at the top
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneFocusedFormWidget(*pane) == kWords; }));
    EXPECT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) < 200; }));
    for (int f = kSecret; f <= kSend; ++f) {
        XdoTool("key Tab");
        ASSERT_TRUE(PumpUntil([&] { return FltkPaneFocusedFormWidget(*pane) == f; })) << f;
    }
    XdoTool("key Return"); // on the focused submit button
    EXPECT_EQ(NextSubmission(), "http://127.0.0.1:9/find?w=&p=&r=a&d=one&l=x&t=&go=Send");
    // On past the reset button to the field outside every form, in the page's order.
    XdoTool("key Tab Tab");
    EXPECT_TRUE(PumpUntil([&] { return FltkPaneFocusedFormWidget(*pane) == kLoose; }));
}

TEST_F(EngineFormsDisplayTest, WidgetsMoveWithThePageAndKeepWhatWasTyped) {
    Click(kWords);
    XdoTool("type --delay 20 kept");
    ASSERT_TRUE(Shows(kWords, "kept"));
    // The widget fills the field's box inside its border, on the line the engine made.
    Rect field = FltkPaneElementRect(*pane, "words");
    Rect words = WidgetRect(kWords);
    EXPECT_EQ(words.left, field.left + 1);
    EXPECT_EQ(words.top, field.top + 1);
    EXPECT_EQ(words.right, field.right - 1);
    EXPECT_EQ(words.bottom, field.bottom - 1);
    Bitmap top = Shot("top");
    EXPECT_EQ(PixelAt(top, words.right - 4, words.top + 4), 0xFFFFFFu) << "the field's white";
    EXPECT_EQ(PixelAt(top, words.left - 3, words.top + 4), 0xF4F4E8u) << "the page beside it";

    // The wheel down and sideways: the widgets go with the page, and one scrolled out of
    // the pane is drawn nowhere.
    XdoTool("mousemove " + std::to_string(screen.left + 500) + " " +
            std::to_string(screen.top + 300) + " click 5");
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScroll(*pane) > 0; }));
    const int sy = FltkPaneScroll(*pane);
    EXPECT_EQ(WidgetRect(kWords).top, words.top - sy);
    XdoTool("click 7 click 7"); // the wheel's sideways steps
    ASSERT_TRUE(PumpUntil([&] { return FltkPaneScrollX(*pane) > 0; }));
    const int sx = FltkPaneScrollX(*pane);
    EXPECT_EQ(WidgetRect(kWords).left, words.left - sx);
    EXPECT_EQ(WidgetRect(kWords).top, words.top - sy);
    Bitmap moved = Shot("scrolled");
    Rect list = WidgetRect(kList);
    if (list.top > 0 && list.left > 0) {
        EXPECT_EQ(PixelAt(moved, list.right - 30, list.top + 4), 0xFFFFFFu) << "the list moved";
    }
    XdoTool("click 4 click 4 click 4 click 6 click 6 click 6");
    ASSERT_TRUE(
        PumpUntil([&] { return FltkPaneScroll(*pane) == 0 && FltkPaneScrollX(*pane) == 0; }));

    // A picture above the form pushes it down; a sheet restyles the page; zoom enlarges
    // the controls. The widget follows each time and keeps its text.
    auto images = log->Of(NM_INLINE_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    auto picture = std::make_shared<Bitmap>();
    picture->width = 80;
    picture->height = 150;
    picture->pixels.assign(80 * 150, 0xFF2060A0u);
    InlineImageInfo info{images[0].cookie, 150, 80, nullptr, false, picture};
    ASSERT_EQ(pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info)), 1);
    ASSERT_TRUE(PumpUntil([&] { return WidgetRect(kWords).top > words.top + 100; }));
    auto sheets = log->Of(NM_STYLESHEET);
    ASSERT_EQ(sheets.size(), 1u);
    std::string css = "#form { margin-left: 120px }";
    StyleSheetInfo sheet{sheets[0].cookie, css.data(), css.size()};
    ASSERT_EQ(pane->SendMessage(DTM_SETSTYLESHEET, 0, reinterpret_cast<LParam>(&sheet)), 1);
    ASSERT_TRUE(PumpUntil([&] { return WidgetRect(kWords).left > words.left + 100; }));
    Shot("restyled");
    EXPECT_EQ(FltkPaneFormWidgetValue(*pane, kWords), "kept");
    ASSERT_EQ(pane->SendMessage(DTM_SETZOOM, 200, 0), 200);
    ASSERT_TRUE(PumpUntil([&] { return WidgetRect(kWords).Height() > words.Height() * 3 / 2; }));
    Rect zoomed = WidgetRect(kWords);
    ASSERT_GT(zoomed.Width(), 0);
    Bitmap big = Shot("zoomed");
    EXPECT_EQ(PixelAt(big, zoomed.right - 4, zoomed.top + 4), 0xFFFFFFu);
    XdoTool("mousemove " + On(kWords) + " click 1 key End Return");
    EXPECT_EQ(NextSubmission(), "http://127.0.0.1:9/find?w=kept&p=&r=a&d=one&l=x&t=&go=Send");
}
} // namespace
