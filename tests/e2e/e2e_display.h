// A private X display (Xvfb) for one journey, real X input through xdotool (XTest), and
// screenshots of the whole screen read with xwd.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/bitmap.h"

class JourneyDisplay {
  public:
    JourneyDisplay();
    ~JourneyDisplay();
    bool Ok() const { return !m_name.empty(); }
    const std::string& Name() const { return m_name; } // ":N"

    // Runs `xdotool ARGS` on this display (bounded); answers its output, rc in *rc.
    std::string Xdo(const std::string& args, int* rc = nullptr) const;
    // The first visible window of the process, waited for at most `seconds`; 0 if none.
    unsigned long WindowOf(pid_t pid, double seconds) const;
    // A window's name (title), empty when it has gone.
    std::string WindowName(unsigned long window) const;
    // The visible windows whose name matches the regular expression.
    std::string FindWindows(const std::string& namePattern) const;
    // Top-left corner of a window on the screen.
    bool WindowPosition(unsigned long window, int& x, int& y, int* w = nullptr,
                        int* h = nullptr) const;

    void Click(int x, int y, int button = 1) const; // pointer to (x, y), then a click
    void Key(const std::string& keys) const;        // e.g. "Return", "ctrl+a"
    void Type(const std::string& text) const;       // typed character by character

    // The whole screen, or false.
    bool Screenshot(Bitmap& shot) const;

  private:
    std::string m_name;
    pid_t m_pid = -1;
};

// Pixels of `shot` in the rectangle whose colour is within `tolerance` of `rgb`.
int CountColour(const Bitmap& shot, unsigned rgb, int tolerance, int left, int top, int right,
                int bottom);
// Number of different colours in the rectangle.
size_t DistinctColours(const Bitmap& shot, int left, int top, int right, int bottom);
// Saves the shot as PNG under WAVELARK_SHOTS (or /tmp/wavelark-shots); answers the path.
std::string SaveShot(const Bitmap& shot, const std::string& name);
// Topmost pixel of exactly colour `rgb` in the rectangle; false when there is none.
bool FindColour(const Bitmap& shot, unsigned rgb, int left, int top, int right, int bottom, int& x,
                int& y);
