// The real program's main window: 1024 x 768 (cut to the screen, less room for a window
// manager's decorations) and centred on the first run, the size and place the user left it at on
// the next run, and a stored place that lies on no screen brought back onto the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/child_wait.h"
#include "support/temp_env.h"
#include "support/x_input.h"

namespace {
const char* const kKey = "[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n";

pid_t StartProgram() {
    pid_t pid = fork();
    if (pid == 0) {
        execl(WAVELARK_BINARY, WAVELARK_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::string Dword(const char* name, uint32_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", name, value);
    return line;
}

// Geometry of the window once it is `wanted` (waited for up to 20 seconds); the last seen
// else.
std::optional<WindowGeometry> SettleAt(const std::string& id, const std::string& wanted) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::optional<WindowGeometry> g;
    for (;;) {
        g = GeometryOf(id);
        if ((g && g->Str() == wanted) || std::chrono::steady_clock::now() > end)
            return g;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(WindowPlaceDisplayTest, TheWindowKeepsItsSizeAndPlaceAcrossTwoRuns) {
    REQUIRE_X_INPUT();
    int sw = 0, sh = 0;
    ASSERT_TRUE(DisplaySize(sw, sh));
    TempEnvironment env;
    env.WriteFile(env.Registry(), std::string("REGEDIT4\n\n") + kKey + Dword("Splash", 0));

    // First run: the default size, cut to the screen, centred.
    pid_t pid = StartProgram();
    ASSERT_GT(pid, 0);
    // A loaded machine (or a sanitizer build) may take a while to map the window.
    auto first = WindowOfProcess(pid, 30);
    ASSERT_TRUE(first) << "no window";
    // Room is left for a window manager's borders and title bar.
    int w = std::min(1024, sw - 16), h = std::min(768, sh - 48);
    WindowGeometry centred{"", (sw - w) / 2, (sh - h) / 2, w, h};
    first = SettleAt(first->id, centred.Str());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Str(), centred.Str());
    // Its class is the one the desktop entry names (StartupWMClass).
    EXPECT_NE(XdoTool("search --all --pid " + std::to_string(pid) + " --class '^Wavelark$'")
                  .find(first->id),
              std::string::npos);

    // The user moves and sizes it, then quits with Ctrl+Q (real input).
    XdoTool("windowmove " + first->id + " 40 30 windowsize " + first->id + " 700 500");
    auto moved = SettleAt(first->id, "40,30 700x500");
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->Str(), "40,30 700x500");
    XdoTool("windowraise " + first->id + " windowfocus --sync " + first->id +
            " mousemove --window " + first->id + " 300 300 key ctrl+q");
    int status = WaitFor(pid, 60);
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "Ctrl+Q did not end the program";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string saved = env.ReadFile(env.Registry());
    for (const std::string& value : {Dword("WindowX", 40), Dword("WindowY", 30),
                                     Dword("WindowWidth", 700), Dword("WindowHeight", 500)})
        EXPECT_NE(saved.find(value), std::string::npos) << value << " not in\n" << saved;

    // Second run: where the user left it.
    pid = StartProgram();
    auto second = WindowOfProcess(pid, 30);
    ASSERT_TRUE(second) << "no window on the second run";
    second = SettleAt(second->id, "40,30 700x500");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Str(), "40,30 700x500");
    EXPECT_TRUE(WaitUntilCatching(pid, SIGTERM, 30));
    kill(pid, SIGTERM);
    status = WaitFor(pid, 60);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WindowPlaceDisplayTest, AStoredPlaceOnNoScreenComesUpOnTheScreen) {
    REQUIRE_X_INPUT();
    int sw = 0, sh = 0;
    ASSERT_TRUE(DisplaySize(sw, sh));
    struct Case {
        const char* what;
        int32_t x, y, width, height;
    };
    const Case cases[] = {
        {"right of and above the screen", 5000, -3000, 600, 400},
        {"far left, larger than the screen", -20000, 100, 9000, 9000},
    };
    for (const Case& c : cases) {
        TempEnvironment env;
        env.WriteFile(env.Registry(), std::string("REGEDIT4\n\n") + kKey + Dword("Splash", 0) +
                                          Dword("WindowX", uint32_t(c.x)) +
                                          Dword("WindowY", uint32_t(c.y)) +
                                          Dword("WindowWidth", uint32_t(c.width)) +
                                          Dword("WindowHeight", uint32_t(c.height)));
        pid_t pid = StartProgram();
        ASSERT_GT(pid, 0);
        // A loaded machine (or a sanitizer build) may take a while to map the window.
        auto g = WindowOfProcess(pid, 30);
        ASSERT_TRUE(g) << c.what << ": no window";
        EXPECT_GE(g->x, 0) << c.what << ": " << g->Str();
        EXPECT_GE(g->y, 0) << c.what << ": " << g->Str();
        EXPECT_LE(g->x + g->width, sw) << c.what << ": " << g->Str();
        EXPECT_LE(g->y + g->height, sh) << c.what << ": " << g->Str();
        EXPECT_EQ(g->width, std::min(c.width, sw)) << c.what;
        EXPECT_EQ(g->height, std::min(c.height, sh)) << c.what;
        EXPECT_TRUE(WaitUntilCatching(pid, SIGTERM, 30)) << c.what;
        kill(pid, SIGTERM);
        int status = WaitFor(pid, 60);
        EXPECT_TRUE(status != -1 && WIFEXITED(status)) << c.what;
    }
}
} // namespace
