// Watches the window of a browser process through a display connection of its own and
// prints when it appeared and when its content last changed before it stayed the same.
//
//   bench_paint_probe PID LAUNCH_NS [STABLE_S] [TIMEOUT_S]
//
// LAUNCH_NS is the CLOCK_MONOTONIC time of the launch in nanoseconds. The window is the
// top-level one whose _NET_WM_PID is PID. Its pixels are read every 25 ms; the probe
// ends once they have not changed for STABLE_S seconds (default 2.5, longer than any
// start delay the browsers have) or after TIMEOUT_S (default 30). Reading the pixels
// sends the browser nothing. Output, one line:
//   window <ms> painted <ms> changes <n> stable <0|1> first <ms>
// `first` is the first screen: the first time at which nine rows in ten of the window's
// left three quarters (the scroll bars and a changing status text left aside) were as
// they are at the end. With PROBE_SHOT set, the last pixels seen are written there as a
// PPM image.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <thread>
#include <time.h>
#include <vector>

namespace {

double NowMs(long long launchNs) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    long long now = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return (now - launchNs) / 1e6;
}

Window FindWindowOf(Display* display, Window under, Atom pidAtom, long pid) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data && items == 1 && format == 32 &&
            static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                a.width > 100 && a.height > 100)
                found = children[i];
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

void SaveShot(XImage* image, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                    static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    }
    std::fclose(f);
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // a window that goes away while it is read
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PID LAUNCH_NS [STABLE_S] [TIMEOUT_S]\n", argv[0]);
        return 2;
    }
    long pid = std::atol(argv[1]);
    long long launch = std::atoll(argv[2]);
    double stableMs = (argc > 3 ? std::atof(argv[3]) : 2.5) * 1000;
    double timeoutMs = (argc > 4 ? std::atof(argv[4]) : 30) * 1000;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(&IgnoreErrors);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window window = 0;
    double windowMs = -1, paintedMs = -1, lastChange = -1;
    std::size_t lastHash = 0;
    int changes = 0;
    struct Frame {
        double at;
        std::vector<std::size_t> rows;
    };
    std::vector<Frame> frames; // each change of the pixels
    bool stable = false;
    while (NowMs(launch) < timeoutMs) {
        if (!window) {
            window = FindWindowOf(display, DefaultRootWindow(display), pidAtom, pid);
            if (window)
                windowMs = NowMs(launch);
        }
        if (window) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, window, &a))
                break; // the window is gone
            XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
            double at = NowMs(launch);
            if (image) {
                std::string_view bytes(image->data,
                                       static_cast<std::size_t>(image->bytes_per_line) * a.height);
                std::size_t hash = std::hash<std::string_view>{}(bytes) ^ (a.width * 31 + a.height);
                bool same = lastChange >= 0 && hash == lastHash;
                if (!same && std::getenv("PROBE_SHOT"))
                    SaveShot(image, std::getenv("PROBE_SHOT"));
                if (!same) {
                    // Each row's left three quarters, for the first screen.
                    Frame frame{at, {}};
                    const std::size_t rowBytes =
                        static_cast<std::size_t>(image->bytes_per_line) * 3 / 4;
                    for (int row = 0; row < a.height; ++row)
                        frame.rows.push_back(std::hash<std::string_view>{}(std::string_view(
                            image->data + static_cast<std::size_t>(image->bytes_per_line) * row,
                            rowBytes)));
                    frames.push_back(std::move(frame));
                }
                XDestroyImage(image);
                if (!same) {
                    lastHash = hash;
                    lastChange = at;
                    paintedMs = at;
                    ++changes;
                } else if (at - lastChange >= stableMs) {
                    stable = true;
                    break;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    double firstMs = paintedMs;
    if (!frames.empty()) {
        const std::vector<std::size_t>& last = frames.back().rows;
        for (const Frame& f : frames) {
            if (f.rows.size() != last.size())
                continue;
            std::size_t same = 0;
            for (std::size_t r = 0; r < last.size(); ++r)
                same += f.rows[r] == last[r];
            if (std::getenv("PROBE_FRAMES"))
                std::fprintf(stderr, "frame %.0f ms: %zu of %zu rows as at the end\n", f.at, same,
                             last.size());
            if (same * 10 >= last.size() * 9 && firstMs == paintedMs) {
                firstMs = f.at;
                if (!std::getenv("PROBE_FRAMES"))
                    break;
            }
        }
    }
    std::printf("window %.0f painted %.0f changes %d stable %d first %.0f\n", windowMs, paintedMs,
                changes, stable ? 1 : 0, firstMs);
    XCloseDisplay(display);
    return window ? 0 : 1;
}
