// The tool bar of the running program follows the document's state by itself: while a
// page is still arriving the busy-dependent buttons are grayed; once the transfer has
// ended they come back without any input. The program runs as a child and its window
// is read from a connection of our own to the display, so reading it wakes nothing.
#define Window XlibWindow // Xlib's name; ours is the program's window class
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Window
#undef Status
#undef Bool
#undef None

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui_support.h"
#include "png_writer.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

namespace {

using Clock = std::chrono::steady_clock;

// Tool bar geometry of the FLTK frame: menu bar 25 and URL box 28 high above it, 28 wide
// at the right edge, buttons of 16 x 16 images in 24 x 24 cells from 2 below its top.
constexpr int kBarTop = 25 + 28, kBarWidth = 28, kCell = 24;
constexpr int kDocumentPosition = 8; // command 32787, enabled only while not busy

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
};

// Errors of the window search: other programs' windows on the shared display may go
// between the listing and the look at one of them (BadWindow), which must not end the
// test through Xlib's default handler.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The top-level window whose _NET_WM_PID is `pid`; 0 while there is none.
XlibWindow FindWindowOf(Display* display, pid_t pid) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == 0)
        return 0;
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    struct Restore {
        Display* display;
        XErrorHandler previous;
        ~Restore() {
            XSync(display, False); // the search's errors reach the ignoring handler
            XSetErrorHandler(previous);
        }
    } restore{display, previous};
    XlibWindow root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    XlibWindow found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data && items == 1 && format == 32) {
            XWindowAttributes attributes;
            if (static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 200)
                found = children[i];
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

bool Grab(Display* display, XlibWindow window, int x, int y, int w, int h, Shot& shot) {
    XImage* image = XGetImage(display, window, x, y, w, h, AllPlanes, ZPixmap);
    if (!image)
        return false;
    shot.width = w;
    shot.height = h;
    shot.pixels.assign(static_cast<size_t>(w) * h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            shot.pixels[static_cast<size_t>(j) * w + i] =
                static_cast<uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

// Pixels a grayed image never has: colour, or darker than its lightest gray floor.
size_t LivelyPixels(const Shot& shot) {
    size_t n = 0;
    for (uint32_t p : shot.pixels) {
        int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        n += std::abs(r - g) > 8 || std::abs(g - b) > 8 || r < 100;
    }
    return n;
}

// Saves a shot as a PNG file of the display tests' screenshots, for a look by eye.
void Save(const Shot& shot, const std::string& name) {
    Bitmap bitmap;
    bitmap.width = shot.width;
    bitmap.height = shot.height;
    bitmap.pixels = shot.pixels;
    SaveScreenshot(bitmap, name);
}

TEST(ToolBarStateTest, BusyButtonsComeBackWhenTheTransferEndsWithoutInput) {
    REQUIRE_DISPLAY();
    TempEnvironment env;
    env.WriteFile(env.Registry(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\"
                                  "Wavelark]\n\"Splash\"=dword:00000000\n");
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);

    // The page's first half comes at once; the rest only when the test lets it go.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    const std::string body = "<html><body><p>" + std::string(20000, 'w') + "</p></body></html>";
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target != "/slow.htm") {
            c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, body.size() / 2));
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        lock.unlock();
        c.Send(body.substr(body.size() / 2));
    });
    auto letGo = [&] {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    };

    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    std::string url = server.Url("/slow.htm");
    pid_t pid = fork();
    if (pid == 0) {
        execl(WAVELARK_BINARY, WAVELARK_BINARY, url.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    // The button cell of the Document command, found once the window is up and the
    // request has arrived (the transfer then waits for the second half).
    XlibWindow window = 0;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && (!window || server.RequestCount() == 0)) {
        if (!window)
            window = FindWindowOf(display, pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Shot busy, idle;
    bool grabbed = false;
    if (window && server.RequestCount() > 0) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        int x = attributes.width - kBarWidth + (kBarWidth - kCell) / 2;
        int y = kBarTop + 2 + kDocumentPosition * kCell;
        // Grayed while the page is arriving (the first half may take a moment to show).
        for (auto end = Clock::now() + std::chrono::seconds(15); !grabbed && Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            grabbed = Grab(display, window, x, y, kCell, kCell, busy) && LivelyPixels(busy) == 0;
        }
        letGo();
        // Back without input: nothing is sent to the program from here on.
        bool back = false;
        for (auto end = Clock::now() + std::chrono::seconds(15); !back && Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            back = Grab(display, window, x, y, kCell, kCell, idle) && LivelyPixels(idle) > 20;
        }
        Save(busy, "tool_bar_document_busy");
        Save(idle, "tool_bar_document_idle");
        EXPECT_TRUE(grabbed) << "the Document button was not grayed while the page arrived";
        EXPECT_TRUE(back) << "the Document button stayed grayed after the transfer ended";
    } else {
        letGo();
        ADD_FAILURE() << "no window of the program, or no request from it";
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended early, status " << status;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    XCloseDisplay(display);
}

} // namespace
