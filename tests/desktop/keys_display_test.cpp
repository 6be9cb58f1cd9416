// The desktop keys on the display: real key presses and side-button clicks (XTest) on the
// main window run their commands through the command chain, only while enabled, whichever
// widget has the focus; Ctrl+L selects the URL box's text; table 128 keeps its keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "gui/gui_support.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/html_pane.h"
#include "platform/window_system.h"
#include "support/temp_env.h"
#include "ui/main_frame.h"
#include "support/x_input.h"

namespace {
// First in the command chain: records the commands that ran.
class Recorder : public CommandTarget {
  public:
    Recorder() {
        for (unsigned id :
             {32788u, 32790u, 32791u, 32792u, 32793u, 32794u, 1000u, 57665u, 57601u}) {
            OnCommand(
                id, [this, id] { ran.push_back(id); },
                [this, id](CommandUI& ui) { ui.Enable(!disabled.count(id)); });
        }
    }
    std::vector<unsigned> ran;
    std::map<unsigned, bool> disabled;
};

class KeysDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_X_INPUT();
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system);
        InstallWindowSystem(std::move(system));
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->CreateMainFrame());
        // The view's place: a window with one HTML pane whose reports are logged.
        Rect vr = frame->GetViewRect();
        host = std::make_unique<Window>();
        ASSERT_TRUE(host->Create(WindowKind::Child, frame.get(), vr, 1));
        log = std::make_unique<NoticeLog>(*host);
        pane = CreateHtmlPane(*host, 103, u"HTML1", Rect{0, 0, vr.Width(), vr.Height()});
        ASSERT_TRUE(pane);
        frame->SetClient(host.get());
        frame->SetCommandRoute(&recorder, nullptr, nullptr);
        // A link under the mouse everywhere in the pane.
        const char* page = "<a href='http://127.0.0.1:9/next' style='display:block;"
                           "height:2000px'>a link everywhere</a>";
        pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page));
        pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        frame->Show(true);
        FltkPump(0.5);
        auto window = WindowOfProcess(getpid());
        ASSERT_TRUE(window) << "the main window is not on the display";
        id = window->id;
        Rect pr = pane->GetWindowRect();
        XdoTool("windowraise " + id + " windowfocus --sync " + id + " mousemove --window " + id +
                " " + std::to_string(vr.left + pr.left + 150) + " " +
                std::to_string(vr.top + pr.top + 40));
        FltkPump(0.3);
    }
    void TearDown() override {
        pane.reset();
        log.reset();
        host.reset();
        frame.reset();
        InstallWindowSystem(nullptr);
    }
    // Real input: xdotool's words, e.g. "key ctrl+r" or "click 8".
    std::vector<unsigned> Press(const std::string& input) {
        recorder.ran.clear();
        XdoTool(input);
        FltkPump(0.3);
        return recorder.ran;
    }

    TempEnvironment env;
    Recorder recorder;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<Window> host, pane;
    std::unique_ptr<NoticeLog> log;
    std::string id;
};

using Ids = std::vector<unsigned>;

TEST_F(KeysDisplayTest, EachKeyAndSideButtonRunsItsCommand) {
    struct Case {
        const char* input;
        unsigned command;
    };
    const Case cases[] = {
        {"key F5", 32792},        {"key ctrl+r", 32792}, {"key alt+Left", 32793},
        {"key alt+Right", 32794}, {"click 8", 32793},    {"click 9", 32794},
        {"key Escape", 32791},    {"key ctrl+d", 1000},  {"key ctrl+h", 32788},
        {"key ctrl+q", 57665},    {"key ctrl+o", 57601}, // table 128 keeps its keys
    };
    for (const Case& c : cases)
        EXPECT_EQ(Press(c.input), Ids{c.command}) << c.input;
    // The side buttons' clicks never reach the link under the mouse.
    EXPECT_TRUE(log->Of(NM_HOTSPOT).empty());
    // Plain arrows and a plain click are the widgets' own: the click follows the link.
    EXPECT_EQ(Press("key Left"), Ids{});
    EXPECT_EQ(Press("click 1"), Ids{});
    ASSERT_EQ(log->Of(NM_HOTSPOT).size(), 1u);
    EXPECT_EQ(log->Of(NM_HOTSPOT)[0].target, "http://127.0.0.1:9/next");
}

TEST_F(KeysDisplayTest, ADisabledCommandDoesNothing) {
    recorder.disabled = {{32792, true}, {32791, true}, {32793, true}};
    EXPECT_EQ(Press("key F5"), Ids{});
    EXPECT_EQ(Press("key ctrl+r"), Ids{});
    EXPECT_EQ(Press("click 8"), Ids{});
    EXPECT_EQ(Press("key Escape"), Ids{});
    EXPECT_TRUE(frame->IsVisible()) << "Escape closed the main window";
    recorder.disabled.clear();
    EXPECT_EQ(Press("key F5"), Ids{32792});
}

TEST_F(KeysDisplayTest, CtrlLSelectsTheUrlBoxTextAndKeysStillWorkThere) {
    frame->GetUrlBox().SetText(u"http://old.example/page");
    FltkPump(0.2);
    // With the focus in the pane, Ctrl+L moves it to the URL box; typing then replaces
    // the whole text.
    EXPECT_EQ(Press("click 1"), Ids{});
    EXPECT_EQ(Press("key ctrl+l"), Ids{});
    EXPECT_EQ(Press("type new.example"), Ids{});
    EXPECT_EQ(FltkUrlBoxShown(*frame), "new.example");
    // With the focus in the URL box the keys still run their commands, and the field's own
    // meaning of the key (Ctrl+D deletes, Ctrl+H rubs out) does not touch the text.
    EXPECT_EQ(Press("key ctrl+d"), Ids{1000});
    EXPECT_EQ(Press("key ctrl+h"), Ids{32788});
    EXPECT_EQ(Press("key F5"), Ids{32792});
    EXPECT_EQ(FltkUrlBoxShown(*frame), "new.example");
    EXPECT_EQ(Press("key Return"), Ids{32790});
    EXPECT_EQ(frame->GetUrlBoxText(), u"new.example");
}
} // namespace
