// xdotool as a child process for the display tests.
#include "support/x_input.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>

#include "support/private_display.h"

// The shell splits and expands `args`, so callers do their own quoting. Errors and the exit status
// are dropped: a failed or timed-out run shows only as empty or partial output, which callers must
// parse with that in mind.
std::string XdoTool(const std::string& args) {
    std::string command = "timeout 10 xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        // Reads to end of file before pclose, so the child is never cut off while still writing.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool HaveXdoTool() {
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

bool UsePrivateDisplay() {
    // Kept even when the start failed, so a later call answers false at once instead of trying
    // again.
    static std::unique_ptr<PrivateDisplay> display;
    if (!display)
        display = std::make_unique<PrivateDisplay>("1024x768x24");
    return !display->Name().empty();
}

std::string WindowGeometry::Str() const {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
           std::to_string(height);
}

std::optional<WindowGeometry> GeometryOf(const std::string& id) {
    // "--shell" prints WINDOW=, X=, Y=, WIDTH=, HEIGHT=, SCREEN=, one a line.
    std::istringstream in(XdoTool("getwindowgeometry --shell " + id));
    WindowGeometry g;
    g.id = id;
    // Counts the fields read. A window that is gone prints none of them, and the answer is then
    // empty rather than a geometry of zeros.
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.x = value, ++found;
        else if (key == "Y")
            g.y = value, ++found;
        else if (key == "WIDTH")
            g.width = value, ++found;
        else if (key == "HEIGHT")
            g.height = value, ++found;
    }
    if (found != 4)
        return std::nullopt;
    return g;
}

// Polls every 100 ms and takes the first id listed. The deadline is checked only between searches,
// so a slow one can overrun it; with `seconds` 0 nothing is searched.
std::optional<WindowGeometry> WindowOfProcess(pid_t pid, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::istringstream in(XdoTool("search --onlyvisible --pid " + std::to_string(pid)));
        std::string id;
        if (in >> id)
            return GeometryOf(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

std::optional<WindowGeometry> WindowNamed(const std::string& title, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Searches before looking at the clock, so even `seconds` 0 gets one try.
    do {
        // The pattern is a regular expression; without the anchors "Open" would also find "Open
        // file".
        std::istringstream in(XdoTool("search --onlyvisible --name '^" + title + "$'"));
        std::string id;
        if (in >> id)
            return GeometryOf(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

bool DisplaySize(int& width, int& height) {
    std::istringstream in(XdoTool("getdisplaygeometry"));
    // True only when both numbers were read.
    return static_cast<bool>(in >> width >> height);
}

bool MovePointer(int x, int y) {
    XdoTool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    // "x:12 y:34 screen:0 window:..."
    std::string want = "x:" + std::to_string(x) + " y:" + std::to_string(y) + " ";
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Compares the start of the answer only. The space ending `want` matters: for (12, 3), "x:12
    // y:3 " does not match "x:12 y:34 ".
    while (XdoTool("getmouselocation").rfind(want, 0) != 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
