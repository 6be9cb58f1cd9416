/*
 * Helpers for a test thread that drives the browser from outside its loop. Conditions are polled
 * on the user-interface thread through OnUi, while clicks and keys go out as xdotool commands.
 * Each step answers false on failure, so a click is sent only after the pointer move succeeded.
 */
#include "browser_in_window.h"

#include <cstdlib>
#include <thread>

#include "platform/fltk/fltk_testing.h"
#include "support/private_display.h"
#include "support/x_input.h"

bool WaitUntil(const std::function<bool()>& done, int maxMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    for (;;) {
        // Asked before the deadline is checked, so even a `maxMs` of 0 asks once; an OnUi timeout
        // counts as false.
        if (OnUi(done))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool Xdo(const std::string& args) {
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

bool ClickAt(int x, int y) {
    return MovePointer(x, y) && Xdo("click 1");
}

bool ClickIn(const Rect& r) {
    return r.Width() > 0 && ClickAt(r.left + r.Width() / 2, r.top + r.Height() / 2);
}

bool UseOwnDisplay() {
    static std::unique_ptr<PrivateDisplay> display;
    // Once the toolkit has opened a display, that one stays in use and the answer is true.
    if (!display && !FltkDisplayOpened())
        display = std::make_unique<PrivateDisplay>("1024x768x24");
    return !display || !display->Name().empty();
}

double ShareOf(const Bitmap& shot, uint32_t rgb) {
    if (shot.pixels.empty())
        return 0;
    size_t near = 0;
    for (uint32_t p : shot.pixels) {
        int dr = static_cast<int>((p >> 16) & 255) - static_cast<int>((rgb >> 16) & 255);
        int dg = static_cast<int>((p >> 8) & 255) - static_cast<int>((rgb >> 8) & 255);
        int db = static_cast<int>(p & 255) - static_cast<int>(rgb & 255);
        // Squared distance, alpha ignored: 23 off in all three channels (1587) is near, 24 (1728)
        // is not.
        near += dr * dr + dg * dg + db * db < 40 * 40;
    }
    return static_cast<double>(near) / shot.pixels.size();
}

std::string HtmlAnswer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
