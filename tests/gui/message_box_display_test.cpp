// Message boxes on the display, answered with real X input (xdotool) from a helper thread
// while the box's own loop runs: the answer of each key and button, the answer when the
// main window closes under the box, and the box's place over the main window.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "gui_support.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/frame_window.h"
#include "platform/message_box.h"
#include "support/private_display.h"
#include "support/temp_env.h"
#include "support/x_input.h"

namespace {

// The pointer on the box, then a key: keys go to the window under the pointer.
void KeyOnBox(const WindowGeometry& box, const std::string& key) {
    MovePointer(box.x + box.width / 2, box.y + 20);
    XdoTool("key " + key);
}

// A click on button `index` of the row at the box's foot, counted from the right edge
// (0 the rightmost): 90 pixels wide, 10 apart, 10 from the edges.
void ClickButton(const WindowGeometry& box, int fromRight) {
    int x = box.x + box.width - 10 - 45 - fromRight * 100, y = box.y + box.height - 10 - 11;
    MovePointer(x, y);
    XdoTool("click 1");
}

class MessageBoxOnTheDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        ASSERT_TRUE(HaveXdoTool()) << "xdotool is missing (tools/deps.sh installs it)";
        display = std::make_unique<PrivateDisplay>();
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system) << "the display could not be opened";
        InstallWindowSystem(std::move(system));
        frame = std::make_unique<FrameWindow>();
        ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{100, 60, 700, 460}));
        frame->Show(true);
        std::optional<WindowGeometry> main;
        for (int i = 0; i < 200 && !main; ++i) {
            FltkPump(0.1); // the window maps while the loop runs
            main = WindowNamed("Main", 0);
        }
        ASSERT_TRUE(main) << "the main window did not show";
        mainWindow = *main;
    }
    void TearDown() override {
        if (helper.joinable())
            helper.join();
        frame.reset();
        InstallWindowSystem(nullptr);
        display.reset();
    }

    // Shows a box of `type` with `text`; once it is on the screen, `act` answers it from
    // another thread. Answers what the box answered; `shown` gets where it was.
    int Answer(unsigned type, const std::u16string& text,
               std::function<void(const WindowGeometry&)> act) {
        shown.reset();
        helper = std::thread([this, act] {
            if (auto box = WindowNamed("Wavelark", 20)) {
                shown = *box;
                act(*box);
            } else {
                // No box came: the main thread must not wait for ever.
                CurrentWindowSystem()->PostTask([] { CurrentWindowSystem()->CancelModal(); });
            }
        });
        int answer = MessageBoxText(text, type);
        helper.join();
        return answer;
    }

    TempEnvironment env;
    std::unique_ptr<PrivateDisplay> display;
    std::unique_ptr<FrameWindow> frame;
    WindowGeometry mainWindow;
    std::optional<WindowGeometry> shown;
    std::thread helper;
};

TEST_F(MessageBoxOnTheDisplay, EachKeyAndButtonGivesItsAnswer) {
    struct Case {
        const char* what;
        unsigned type;
        std::function<void(const WindowGeometry&)> act;
        int expected;
    };
    const Case cases[] = {
        {"message, Return", MB_OK, [](auto& b) { KeyOnBox(b, "Return"); }, IDOK},
        {"message, Escape", MB_OK, [](auto& b) { KeyOnBox(b, "Escape"); }, IDOK},
        {"message, its OK button", MB_OK | MB_ICONEXCLAMATION, [](auto& b) { ClickButton(b, 0); },
         IDOK},
        {"question, Return says Yes", MB_YESNO, [](auto& b) { KeyOnBox(b, "Return"); }, IDYES},
        {"question, Escape says No", MB_YESNO, [](auto& b) { KeyOnBox(b, "Escape"); }, IDNO},
        {"question, the Yes button", MB_YESNO, [](auto& b) { ClickButton(b, 1); }, IDYES},
        {"question, the No button", MB_YESNO, [](auto& b) { ClickButton(b, 0); }, IDNO},
        // The main window closing (SIGTERM, the close button) ends every modal loop.
        {"question, the main window closes", MB_YESNO,
         [](auto&) {
             CurrentWindowSystem()->PostTask([] { CurrentWindowSystem()->CancelModal(); });
         },
         IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Answer(c.type, u"Delete history of recent URL's?", c.act), c.expected);
        ASSERT_TRUE(shown) << "no box came";
        // Over the middle of the main window.
        EXPECT_NEAR(shown->x + shown->width / 2, mainWindow.x + mainWindow.width / 2, 1);
        EXPECT_NEAR(shown->y + shown->height / 2, mainWindow.y + mainWindow.height / 2, 1);
        if (c.expected == IDNO && std::string(c.what).find("closes") != std::string::npos)
            break; // later boxes answer at once until the program ends
    }
}

TEST_F(MessageBoxOnTheDisplay, ALongTextBreaksIntoLinesWithinTheScreen) {
    int screenW = 0, screenH = 0;
    ASSERT_TRUE(DisplaySize(screenW, screenH));
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += u"a long message ";
    text += u"and an address without blanks: http://127.0.0.1/" + std::u16string(300, u'x');
    EXPECT_EQ(Answer(MB_OK, text, [](auto& b) { KeyOnBox(b, "Return"); }), IDOK);
    ASSERT_TRUE(shown);
    EXPECT_GE(shown->x, 0);
    EXPECT_LE(shown->x + shown->width, screenW) << shown->Str();
    EXPECT_LE(shown->y + shown->height, screenH) << shown->Str();
    EXPECT_GT(shown->height, 150) << "the text is not broken into lines: " << shown->Str();
}

} // namespace
