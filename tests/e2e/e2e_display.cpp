#include "e2e/e2e_display.h"

#include <poll.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "e2e/e2e_process.h"
#include "gui/png_writer.h"

JourneyDisplay::JourneyDisplay() {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::string fd = std::to_string(fds[1]);
    m_pid = SpawnProcess(
        {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
        {});
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb writes the display number it chose once it accepts clients.
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        m_name = ":" + number;
}

JourneyDisplay::~JourneyDisplay() {
    EndProcess(m_pid, 5);
}

std::string JourneyDisplay::Xdo(const std::string& args, int* rc) const {
    return RunShell("DISPLAY=" + m_name + " timeout 10 xdotool " + args + " 2>/dev/null", rc);
}

unsigned long JourneyDisplay::WindowOf(pid_t pid, double seconds) const {
    unsigned long id = 0;
    WaitUntil(
        [&] {
            std::string out = Xdo("search --onlyvisible --pid " + std::to_string(pid));
            id = std::strtoul(out.c_str(), nullptr, 10);
            return id != 0;
        },
        seconds);
    return id;
}

std::string JourneyDisplay::WindowName(unsigned long window) const {
    std::string out = Xdo("getwindowname " + std::to_string(window));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string JourneyDisplay::FindWindows(const std::string& namePattern) const {
    return Xdo("search --onlyvisible --name " + ShellQuote(namePattern));
}

bool JourneyDisplay::WindowPosition(unsigned long window, int& x, int& y, int* w, int* h) const {
    std::string out = Xdo("getwindowgeometry --shell " + std::to_string(window));
    std::istringstream in(out);
    std::string line;
    bool got = false;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string k = line.substr(0, eq);
        int v = std::atoi(line.c_str() + eq + 1);
        if (k == "X")
            x = v, got = true;
        else if (k == "Y")
            y = v;
        else if (k == "WIDTH" && w)
            *w = v;
        else if (k == "HEIGHT" && h)
            *h = v;
    }
    return got;
}

void JourneyDisplay::Click(int x, int y, int button) const {
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.15 click " +
        std::to_string(button));
}

void JourneyDisplay::Key(const std::string& keys) const {
    Xdo("key --delay 60 " + keys);
}

void JourneyDisplay::Type(const std::string& text) const {
    Xdo("type --delay 30 -- " + ShellQuote(text));
}

namespace {
uint32_t Be32(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
} // namespace

bool JourneyDisplay::Screenshot(Bitmap& shot) const {
    // An XWD dump: a big-endian header, the colour map, then 32-bit ZPixmap rows.
    std::string xwd = RunShell("DISPLAY=" + m_name + " timeout 10 xwd -root -silent");
    if (xwd.size() < 100)
        return false;
    uint32_t headerSize = Be32(xwd, 0), format = Be32(xwd, 8), width = Be32(xwd, 16),
             height = Be32(xwd, 20), byteOrder = Be32(xwd, 28), bpp = Be32(xwd, 44),
             bytesPerLine = Be32(xwd, 48), colours = Be32(xwd, 76);
    size_t data = headerSize + size_t(colours) * 12;
    if (format != 2 || bpp != 32 || xwd.size() < data + size_t(bytesPerLine) * height)
        return false;
    shot.width = int(width);
    shot.height = int(height);
    shot.pixels.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(xwd.data()) + data +
                                     y * bytesPerLine + x * 4;
            uint32_t v =
                byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
            shot.pixels[size_t(y) * width + x] = 0xFF000000u | v;
        }
    return true;
}

int CountColour(const Bitmap& shot, unsigned rgb, int tolerance, int left, int top, int right,
                int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, shot.width); ++x) {
            uint32_t p = shot.pixels[size_t(y) * shot.width + x];
            bool near = true;
            for (int s = 0; s < 24; s += 8)
                near &= std::abs(int((p >> s) & 255) - int((rgb >> s) & 255)) <= tolerance;
            n += near;
        }
    return n;
}

size_t DistinctColours(const Bitmap& shot, int left, int top, int right, int bottom) {
    std::set<uint32_t> seen;
    for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, shot.width); ++x)
            seen.insert(shot.pixels[size_t(y) * shot.width + x] & 0xFFFFFFu);
    return seen.size();
}

std::string SaveShot(const Bitmap& shot, const std::string& name) {
    return SaveScreenshot(shot, "e2e_" + name);
}

bool FindColour(const Bitmap& shot, unsigned rgb, int left, int top, int right, int bottom, int& x,
                int& y) {
    for (int yy = std::max(top, 0); yy < std::min(bottom, shot.height); ++yy)
        for (int xx = std::max(left, 0); xx < std::min(right, shot.width); ++xx)
            if ((shot.pixels[size_t(yy) * shot.width + xx] & 0xFFFFFFu) == rgb) {
                x = xx;
                y = yy;
                return true;
            }
    return false;
}
