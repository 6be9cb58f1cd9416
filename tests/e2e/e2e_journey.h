// One journey of the end-to-end suite: a fresh registry file and device root, the lark
// site on its own nginx, a private X display, and the real program started and ended as a
// user would.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/e2e_display.h"
#include "e2e/e2e_process.h"
#include "e2e/e2e_servers.h"
#include "e2e/e2e_site.h"
#include "support/temp_env.h"

class Journey : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts build/wavelark with ARGS on the private display; waits for its window.
    bool StartBrowser(const std::vector<std::string>& args = {});
    // Ends it the way the window manager's close does: SIGTERM, stores are saved.
    int QuitBrowser();
    // Waits until the main window's title or the screen settles (bounded).
    bool WaitForTitle(const std::string& part, double seconds = 15);
    std::string Title() const;

    // Frame geometry on the screen (the window sits where FLTK placed it).
    int FrameX() const { return m_x; }
    int FrameY() const { return m_y; }
    int FrameW() const { return m_w; }
    int FrameH() const { return m_h; }
    // Centre of tool bar button `index` (its position in the bar).
    void ClickToolButton(int index) const;
    void ClickUrlBox() const;
    // Walks the menu bar with the pointer: opens the menu whose title is at `titleX` (one of
    // the k*Menu values), rests on row rows[0], on each further row of the submenu that
    // opened to the right, and clicks the last.
    void PickMenu(int titleX, const std::vector<int>& rows) const;
    static constexpr int kFileMenu = 21, kEditMenu = 63, kViewMenu = 110, kFavMenu = 155;
    // Clicks the topmost link of the view (its first line in link colour) once it shows.
    bool ClickFirstLink();
    // The OK button of a dialog (the button row at its foot, OK left of Cancel).
    void ClickOk(unsigned long dialog) const;
    // The first visible window other than the main window (a dialog or message box).
    unsigned long WaitForOtherWindow(double seconds = 15) const;
    // Clicks link number `n` of the view (0 the first), found by its underline in link
    // colour, in reading order.
    bool ClickLink(size_t n);
    // A click in the middle of a dialog control, from its template geometry.
    void ClickControl(unsigned long dialog, int x, int y, int w, int h) const;

    // A screenshot saved as PNG under the journey's name; the view's area in view*.
    Bitmap Shot(const std::string& name, std::string* path = nullptr);
    int ViewLeft() const { return m_x; }
    int ViewTop() const { return m_y + 53; }
    int ViewRight() const { return m_x + m_w - 28; }
    int ViewBottom() const { return m_y + m_h; }
    // Waits until CountColour over the view reaches `min` (bounded); answers the last shot.
    bool WaitForColour(unsigned rgb, int tolerance, int min, Bitmap& shot, double seconds = 15);

    // The start page the program loads two seconds after it starts, without a splash
    // screen: a headless script's first lines are read by then.
    void SetStartPage(const std::string& url);
    // Appends lines to the registry file (REGEDIT4) before the program starts.
    void AddRegistry(const std::string& text);
    // The program's stdout/stderr.
    std::string BrowserLog() const;

    // Runs `build/wavelark --headless ARGS` with SCRIPT on standard input; answers stdout.
    std::string Headless(const std::string& script, const std::string& args = "");

    std::unique_ptr<TempEnvironment> env;
    std::unique_ptr<Nginx> nginx;
    std::unique_ptr<JourneyDisplay> display;
    pid_t browser = -1;
    unsigned long window = 0;

  private:
    int m_x = 0, m_y = 0, m_w = 0, m_h = 0;
    int m_starts = 0;
};

// Access log entries of one path as "METHOD STATUS" words, e.g. "GET 200 GET 304".
std::string Statuses(const std::vector<AccessEntry>& entries);

// The first visible window named exactly `name` (a dialog), waited for; 0 if none.
unsigned long WaitForWindow(const JourneyDisplay& display, const std::string& name,
                            double seconds = 15);
// True once no visible window has that name.
bool WaitForWindowGone(const JourneyDisplay& display, const std::string& name, double seconds = 10);
// Pixels of the colour in the view of the last shot.
#define VIEW_COUNT(shot, rgb)                                                                      \
    CountColour(shot, rgb, 2, ViewLeft(), ViewTop(), ViewRight(), ViewBottom())
