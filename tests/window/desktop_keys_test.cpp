// The desktop keys on the headless backend: each key of the table runs its command
// through the command chain only while the command's rule enables it; Ctrl+L focuses the
// URL box; the accelerators of table 128 are not taken over.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/headless/headless.h"
#include "platform/ui_resources.h"
#include "support/temp_env.h"
#include "ui/headless_driver.h"
#include "ui/main_frame.h"

namespace {
// Handles every command the keys reach and records the ones that ran.
class Recorder : public CommandTarget {
  public:
    Recorder() {
        for (unsigned id : {32788u, 32791u, 32792u, 32793u, 32794u, 1000u, 57665u, 57601u}) {
            OnCommand(
                id, [this, id] { ran.push_back(id); },
                [this, id](CommandUI& ui) { ui.Enable(!disabled.count(id)); });
        }
    }
    std::vector<unsigned> ran;
    std::map<unsigned, bool> disabled;
};

class DesktopKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(frame.CreateMainFrame());
        frame.SetCommandRoute(&recorder, nullptr, nullptr);
    }
    // Runs one driver line and the queue; answers what the driver printed.
    std::string Run(const std::string& line) {
        out.str("");
        EXPECT_TRUE(driver.Execute(line, [] {}));
        hl.PumpMessages();
        return out.str();
    }

    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    CMainFrame frame;
    Recorder recorder;
    std::ostringstream out;
    HeadlessDriver driver{hl, frame, out};
};

TEST_F(DesktopKeysTest, EachKeyRunsItsCommandThroughTheChain) {
    struct Case {
        const char* line;
        unsigned command;
    };
    const Case cases[] = {
        {"key F5", 32792},        {"key ctrl+r", 32792}, {"key alt+Left", 32793},
        {"key alt+Right", 32794}, {"tap 8", 32793},      {"tap 9", 32794},
        {"key Escape", 32791},    {"key ctrl+d", 1000},  {"key ctrl+h", 32788},
        {"key ctrl+q", 57665},    {"key CTRL+R", 32792},
    };
    for (const Case& c : cases) {
        recorder.ran.clear();
        std::string printed = Run(c.line);
        EXPECT_EQ(recorder.ran, std::vector<unsigned>{c.command}) << c.line;
        EXPECT_NE(printed.find("command " + std::to_string(c.command)), std::string::npos)
            << c.line << ": " << printed;
    }
}

TEST_F(DesktopKeysTest, ADisabledCommandDoesNotRunAndEscapeGoesOnToTheWidgets) {
    recorder.disabled = {{32792, true}, {32791, true}, {1000, true}};
    EXPECT_EQ(Run("key F5"), "disabled 32792\n");
    EXPECT_EQ(Run("key ctrl+d"), "disabled 1000\n");
    unsigned id = 0;
    EXPECT_EQ(frame.DesktopKey(0, KeyEscape, &id), FrameWindow::KeyAction::NotBound);
    EXPECT_TRUE(recorder.ran.empty());
}

TEST_F(DesktopKeysTest, KeysOfOtherTablesAndUnknownNamesAreLeftAlone) {
    // Modifiers must match exactly; table 128's own keys stay with it.
    EXPECT_EQ(Run("key ctrl+shift+r"), "key ctrl+shift+r unbound\n");
    EXPECT_EQ(Run("key shift+F5"), "key shift+F5 unbound\n");
    EXPECT_EQ(Run("key ctrl+o"), "key ctrl+o unbound\n");
    EXPECT_EQ(Run("key Left"), "key Left unbound\n");
    EXPECT_NE(Run("key hyper+q").find("error"), std::string::npos);
    EXPECT_NE(Run("tap 7 8").find("error"), std::string::npos);
    EXPECT_TRUE(recorder.ran.empty());
    // A command nobody handles leaves the key to the focused widget.
    CMainFrame bare;
    ASSERT_TRUE(bare.CreateMainFrame());
    EXPECT_EQ(bare.DesktopKey(0, KeyF5), FrameWindow::KeyAction::NotBound);
}

TEST_F(DesktopKeysTest, CtrlLFocusesTheUrlBox) {
    EXPECT_EQ(Run("key ctrl+l"), "urlbox focus\n");
    EXPECT_TRUE(recorder.ran.empty());
}

TEST_F(DesktopKeysTest, AKeyWithoutNameStillOnlyPassesTheInputFilter) {
    EXPECT_EQ(Run("key"), "");
    EXPECT_EQ(Run("tap"), "");
    EXPECT_TRUE(recorder.ran.empty());
}
} // namespace
