// Real X input for the display tests: xdotool (XTest) run as a child process, bounded in
// time, and the window of a process found through it, on an X server of the test
// program's own.
#pragma once
#include <sys/types.h>

#include <cstdlib>
#include <optional>
#include <string>

// Runs "xdotool ARGS" (at most 10 seconds); answers its standard output.
std::string XdoTool(const std::string& args);
bool HaveXdoTool();
// Points DISPLAY at an X server of this test program's own (started with the first call,
// kept until the program ends), so no other test's window meets the real input or covers
// the windows looked at; false when it could not start.
bool UsePrivateDisplay();

struct WindowGeometry {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
    std::string Str() const;
};
// The shown window of process `pid` (waits up to `seconds` for it to appear).
std::optional<WindowGeometry> WindowOfProcess(pid_t pid, double seconds = 10);
// The shown window whose title is exactly `title` (waits up to `seconds` for it).
std::optional<WindowGeometry> WindowNamed(const std::string& title, double seconds = 10);
// The geometry of window `id` now.
std::optional<WindowGeometry> GeometryOf(const std::string& id);
// The size of the display's screen.
bool DisplaySize(int& width, int& height);
// Moves the pointer to (x, y) and waits until the server has it there (up to 5 seconds; a
// move to where the pointer is already is no move, so "mousemove --sync" would wait for
// nothing); false when it did not get there.
bool MovePointer(int x, int y);

#define REQUIRE_X_INPUT()                                                                          \
    do {                                                                                           \
        const char* display = std::getenv("DISPLAY");                                              \
        if (!display || !*display)                                                                 \
            GTEST_SKIP() << "no DISPLAY: the display tests run under xvfb-run (test.sh)";          \
        ASSERT_TRUE(HaveXdoTool()) << "xdotool is missing (tools/deps.sh installs it)";            \
        ASSERT_TRUE(UsePrivateDisplay()) << "Xvfb did not start";                                  \
    } while (0)
