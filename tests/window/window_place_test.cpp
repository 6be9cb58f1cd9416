// Where the main window comes up: the default size on each screen, a kept place, and
// places that lie on no screen any more.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/registry.h"
#include "support/temp_env.h"
#include "ui/main_frame.h"
#include "ui/window_place.h"

namespace {
// Checks how a stored place becomes a window rectangle, how it is read from the registry, and that
// a headless run leaves it alone. The first test is a table of stored places and screens against
// the fitted result, which this helper writes as "left,top widthxheight" so that a mismatch is
// easy to read. The others work on a registry file in a temporary environment.
std::string Str(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) +
           "x" + std::to_string(r.Height());
}

TEST(WindowPlaceTest, FitsTheStoredPlaceOntoTheScreens) {
    const Rect big{0, 0, 1920, 1080}, small{0, 0, 800, 600};
    const Rect right{1920, 0, 3200, 1024}; // a second screen right of `big`
    struct Case {
        const char* what;
        // Order is x, y, width, height; an empty entry means the value was not stored.
        StoredWindowPlace stored;
        std::vector<Rect> screens;
        const char* expected;
    };
    // The first screen listed is the primary one. Centring gives (1920 - 1024) / 2 = 448; on 800
    // by 600 the default size shrinks by 16 and 48 to 784 by 552. A place out of reach moves just
    // inside the nearest edge: 5000 becomes 1920 - 700 = 1220.
    const Case cases[] = {
        {"first run: 1024 x 768, centred", {}, {big}, "448,156 1024x768"},
        {"first run on a small screen: cut, room left for the decorations",
         {},
         {small},
         "8,24 784x552"},
        {"first run on a 1024 x 768 screen", {}, {Rect{0, 0, 1024, 768}}, "8,24 1008x720"},
        {"first run: the primary screen", {}, {right, big}, "2048,128 1024x768"},
        {"kept as it was", {100, 80, 700, 500}, {big}, "100,80 700x500"},
        {"kept on the second screen", {2000, 100, 900, 700}, {big, right}, "2000,100 900x700"},
        {"partly off the right edge, still reachable",
         {1800, 50, 600, 400},
         {big},
         "1800,50 600x400"},
        {"size only: centred", {{}, {}, 640, 480}, {big}, "640,300 640x480"},
        {"too small a size grows to the least", {10, 10, 5, 5}, {big}, "10,10 200x150"},
        {"right of every screen", {5000, 100, 700, 500}, {big}, "1220,100 700x500"},
        {"above every screen", {300, -4000, 700, 500}, {big}, "300,0 700x500"},
        {"title bar above the screen", {300, -20, 700, 500}, {big}, "300,0 700x500"},
        {"left of every screen", {-900, 200, 700, 500}, {big}, "0,200 700x500"},
        {"a screen gone: onto the one left", {2500, 300, 900, 700}, {big}, "1020,300 900x700"},
        {"larger than the screen it lands on", {9000, 9000, 12000, 9000}, {small}, "0,0 800x600"},
        {"corner barely showing", {1900, 1070, 700, 500}, {big}, "1220,580 700x500"},
        {"extreme values", {-(1 << 20), 1 << 20, 16384, 16384}, {small}, "0,0 800x600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(FitWindowPlace(c.stored, c.screens)), c.expected) << c.what;
}

TEST(WindowPlaceTest, ReadsSignedDwordsAndSkipsValuesOfAnotherForm) {
    TempEnvironment env;
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n";
    // fffffc18 is -1000 as a signed 32-bit number. The height, 0x258 or 600, is well formed but is
    // dropped because the width is text.
    env.WriteFile(env.Registry(), "REGEDIT4\n\n" + key +
                                      "\"WindowX\"=dword:fffffc18\n\"WindowY\"=dword:00000020\n"
                                      "\"WindowWidth\"=\"800\"\n\"WindowHeight\"=dword:00000258\n");
    // The file is written directly, so the registry has to be reloaded before each read.
    RegistryReload();
    StoredWindowPlace place = ReadWindowPlace();
    EXPECT_EQ(place.x, -1000); // a screen left of the primary one
    EXPECT_EQ(place.y, 32);
    EXPECT_FALSE(place.width) << "a text value is not a size";
    EXPECT_FALSE(place.height) << "a height alone is not used";
    // Nothing stored: nothing read.
    env.WriteFile(env.Registry(), "REGEDIT4\n\n" + key);
    RegistryReload();
    place = ReadWindowPlace();
    EXPECT_FALSE(place.x || place.y || place.width || place.height);
}

TEST(WindowPlaceTest, WithoutADisplayThePlaceIsNeitherUsedNorSaved) {
    TempEnvironment env;
    InstallHeadless();
    RegKey key = nullptr;
    // Creates the key beforehand, so that a missing key cannot be the reason why nothing gets
    // saved.
    ASSERT_EQ(
        RegOpenKey(RegRoot::CurrentUser, u"Software\\Vorna Development\\Wavelark", true, &key),
        REG_OK);
    RegCloseKey(key);
    {
        // The inner block destroys the frame before the registry file is read and the window
        // system is removed.
        CMainFrame frame;
        ASSERT_TRUE(frame.CreateMainFrame());
        EXPECT_FALSE(InitialWindowPlace());
        Rect r = frame.GetWindowRect();
        EXPECT_EQ(r.Width(), 640); // the plain size of the headless frame
        EXPECT_EQ(r.Height(), 480);
        SaveWindowPlace(frame);
    }
    // "Window" begins all four value names and is not part of the key's path, so one search covers
    // them.
    EXPECT_EQ(env.ReadFile(env.Registry()).find("Window"), std::string::npos);
    InstallWindowSystem(nullptr);
}
} // namespace
