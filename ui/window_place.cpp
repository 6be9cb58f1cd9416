// The main window's size and place across runs.
#include "ui/window_place.h"

#include <algorithm>
#include <cstdint>

#include "platform/registry.h"
#include "platform/window_system.h"
#include "res/strings.h"

namespace {
// Carries the main window's rectangle from one run to the next through four registry values.
// SaveWindowPlace writes them; InitialWindowPlace reads them back and has FitWindowPlace turn them
// into a rectangle suited to the screens present now. Position and size are separate pairs, so
// either can be restored while the other falls back to its default.
const char16_t* const kX = u"WindowX";
const char16_t* const kY = u"WindowY";
const char16_t* const kWidth = u"WindowWidth";
const char16_t* const kHeight = u"WindowHeight";
// Far beyond any screen, yet small enough that sums cannot overflow.
constexpr int kCoordinateLimit = 1 << 20;
constexpr int kMaxWindowSide = 16384;
// What must show of a window for its place to be kept.
constexpr int kVisibleWidth = 64, kVisibleHeight = 32;

std::optional<int> ReadDword(RegKey key, const char16_t* name) {
    uint8_t b[4] = {};
    uint32_t size = sizeof b;
    // A value that is missing or not exactly four bytes long counts as absent.
    if (RegQueryValue(key, name, nullptr, b, &size) != REG_OK || size != 4)
        return std::nullopt;
    // The bytes are joined lowest first, as WriteDword stores them, and read as signed: F0 FF FF
    // FF is -16, a window slightly left of the primary screen's origin.
    auto value = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                      uint32_t(b[3]) << 24);
    return std::clamp<int>(value, -kCoordinateLimit, kCoordinateLimit);
}

void WriteDword(RegKey key, const char16_t* name, int value) {
    auto v = static_cast<uint32_t>(value);
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    RegSetValue(key, name, REG_DWORD, b, 4);
}

// Length shared by two spans, 0 when they are apart: 0 to 100 and 60 to 200 share 40.
int Overlap(int a0, int a1, int b0, int b1) {
    return std::max(0, std::min(a1, b1) - std::max(a0, b0));
}

bool ShowsOn(const Rect& r, const Rect& s) {
    // The top edge must lie on the screen and more than 16 pixels above its bottom: for a screen
    // from 0 to 768, a top of 751 passes and 752 does not.
    bool titleOnScreen = r.top >= s.top && r.top < s.bottom - kVisibleHeight / 2;
    return titleOnScreen &&
           Overlap(r.left, r.right, s.left, s.right) >= std::min(kVisibleWidth, r.Width()) &&
           Overlap(r.top, r.bottom, s.top, s.bottom) >= std::min(kVisibleHeight, r.Height());
}

// `r` cut to `s` and moved the least way to lie wholly on it.
Rect MoveOnto(Rect r, const Rect& s) {
    // The size is cut first so that the upper bounds of the clamps below cannot fall under the
    // lower ones. A window 1000 wide at x 1500 on a screen from 0 to 1920 moves to x 920.
    int w = std::min(r.Width(), s.Width()), h = std::min(r.Height(), s.Height());
    int x = std::clamp(r.left, s.left, s.right - w);
    int y = std::clamp(r.top, s.top, s.bottom - h);
    return Rect{x, y, x + w, y + h};
}
} // namespace

Rect FitWindowPlace(const StoredWindowPlace& stored, const std::vector<Rect>& screens) {
    const Rect primary = screens.empty() ? Rect{0, 0, 1024, 768} : screens.front();
    int w = kDefaultWindowWidth, h = kDefaultWindowHeight;
    if (stored.width && stored.height) {
        w = std::clamp(*stored.width, kMinWindowWidth, kMaxWindowSide);
        h = std::clamp(*stored.height, kMinWindowHeight, kMaxWindowSide);
    } else {
        // Only the default size is fitted to the primary screen here: 1024 x 768 on a screen just
        // as large becomes 1008 x 720. A stored size may exceed one screen, so a window spanning
        // several keeps it.
        w = std::max(std::min(w, primary.Width() - kDecorationWidth), kMinWindowWidth);
        h = std::max(std::min(h, primary.Height() - kDecorationHeight), kMinWindowHeight);
    }
    if (!stored.x || !stored.y) {
        int x = primary.left + (primary.Width() - w) / 2;
        int y = primary.top + (primary.Height() - h) / 2;
        // Centring a window larger than the screen gives a start before its edge; this cuts it and
        // brings it back.
        return MoveOnto(Rect{x, y, x + w, y + h}, primary);
    }
    Rect r{*stored.x, *stored.y, *stored.x + w, *stored.y + h};
    for (const Rect& s : screens)
        if (ShowsOn(r, s))
            return r;
    // Off every screen (a screen gone, a hand-edited value): onto the nearest one.
    const Rect* best = &primary;
    // Starting at 0 with a strict comparison keeps the primary screen when nothing overlaps, and
    // the earlier screen on a tie.
    long bestArea = 0;
    for (const Rect& s : screens) {
        long area = long(Overlap(r.left, r.right, s.left, s.right)) *
                    Overlap(r.top, r.bottom, s.top, s.bottom);
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    return MoveOnto(r, *best);
}

StoredWindowPlace ReadWindowPlace() {
    StoredWindowPlace place;
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), false, &key) !=
        REG_OK)
        return place;
    auto x = ReadDword(key, kX), y = ReadDword(key, kY);
    auto w = ReadDword(key, kWidth), h = ReadDword(key, kHeight);
    RegCloseKey(key);
    // Half a pair is dropped, since FitWindowPlace uses a position or size only when both numbers
    // are there.
    if (x && y) {
        place.x = x;
        place.y = y;
    }
    if (w && h) {
        place.width = w;
        place.height = h;
    }
    return place;
}

std::optional<Rect> InitialWindowPlace() {
    WindowSystem* system = CurrentWindowSystem();
    std::vector<Rect> screens = system ? system->ScreenWorkAreas() : std::vector<Rect>{};
    if (screens.empty())
        return std::nullopt;
    return FitWindowPlace(ReadWindowPlace(), screens);
}

void SaveWindowPlace(const Window& frame) {
    WindowSystem* system = CurrentWindowSystem();
    // The frame must still exist when this is called, as its rectangle is read below. Without
    // screens, the place saved earlier stays untouched.
    if (!system || system->ScreenWorkAreas().empty() || !frame.Exists())
        return;
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), false, &key) !=
        REG_OK)
        return; // no program key: nothing is saved, as for the other settings
    Rect r = frame.GetWindowRect();
    WriteDword(key, kX, r.left);
    WriteDword(key, kY, r.top);
    WriteDword(key, kWidth, r.Width());
    WriteDword(key, kHeight, r.Height());
    RegCloseKey(key);
}
