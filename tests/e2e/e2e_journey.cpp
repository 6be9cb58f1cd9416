/*
 * Runs one test against the real program: a private nginx site and X display are set up, the
 * program is started on that display, and mouse clicks and screenshots do what a user's hands and
 * eyes would. StartBrowser records the main window's id and frame rectangle, and the click helpers
 * and the view rectangle used for colour searches are worked out from that one reading, so it has
 * to succeed before them and the window must not move or resize afterwards. Nothing signals that a
 * page is ready; the helpers poll titles, window lists or pixels through WaitUntil.
 */
#include "e2e/e2e_journey.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui_resources.h"

// A failed ASSERT returns from here at once, so the members further down can still be null when
// TearDown runs. The site is built before nginx starts.
void Journey::SetUp() {
    env = std::make_unique<TempEnvironment>();
    std::filesystem::create_directories(env->Root() + "/Temp");
    nginx = std::make_unique<Nginx>(env->Dir() + "/nginx");
    ASSERT_TRUE(BuildSite(*nginx, env->Dir() + "/nginx"));
    ASSERT_TRUE(nginx->Start()) << nginx->ErrorLog();
    display = std::make_unique<JourneyDisplay>();
    ASSERT_TRUE(display->Ok()) << "Xvfb did not start";
}

// The program ends before the display and server it uses. The logs are printed while env still
// exists, because they lie in its directory, and env is released last for the same reason.
void Journey::TearDown() {
    if (browser > 0)
        EndProcess(browser, 10);
    browser = -1;
    if (HasFailure() && env)
        std::cerr << "The program's output:\n"
                  << BrowserLog() << "nginx's access log:\n"
                  << ReadWholeFile(env->Dir() + "/nginx/access.log");
    display.reset();
    nginx.reset();
    env.reset();
}

// Answers false only when no window appears within 15 seconds; the geometry wait below is bounded
// but its result is not passed on.
bool Journey::StartBrowser(const std::vector<std::string>& args) {
    std::vector<std::string> argv{WAVELARK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ++m_starts;
    browser = SpawnProcess(argv, {"DISPLAY=" + display->Name()}, env->Dir() + "/browser.log");
    window = display->WindowOf(browser, 15);
    if (!window)
        return false;
    // Let FLTK map and draw the frame, then learn where it sits.
    WaitUntil([&] { return display->WindowPosition(window, m_x, m_y, &m_w, &m_h) && m_w > 100; },
              5);
    // The pointer rests in the middle of the frame and the window takes the focus, because XTest
    // key presses go to whichever window has it.
    display->Xdo("mousemove " + std::to_string(m_x + m_w / 2) + " " +
                 std::to_string(m_y + m_h / 2));
    display->Xdo("windowfocus --sync " + std::to_string(window));
    return true;
}

// Answers the raw wait status, to be read with WIFEXITED and WEXITSTATUS, or -1. Clearing browser
// keeps TearDown from ending the process again, and clearing window makes Title answer an empty
// string.
int Journey::QuitBrowser() {
    int status = EndProcess(browser, 15);
    browser = -1;
    window = 0;
    return status;
}

std::string Journey::Title() const {
    return window ? display->WindowName(window) : "";
}

// A substring match, so an empty `part` succeeds at once, even with no window.
bool Journey::WaitForTitle(const std::string& part, double seconds) {
    return WaitUntil([&] { return Title().find(part) != std::string::npos; }, seconds);
}

// The bar is the 28-pixel column right of the view, hence 14 to its middle. Buttons are 24 pixels
// apart, starting 2 below the view's top: index 2 is clicked at 53 + 2 + 48 + 12 = 115 pixels
// below the frame's top.
void Journey::ClickToolButton(int index) const {
    display->Click(m_x + m_w - 14, m_y + 53 + 2 + index * 24 + 12);
}

void Journey::ClickUrlBox() const {
    display->Click(m_x + m_w / 3, m_y + 25 + 14);
}

namespace {
// The condition never holds, so the wait runs its full time.
void Pause(double seconds) {
    WaitUntil([] { return false; }, seconds);
}
} // namespace

// `rows` must not be empty. The first entry counts from the top of the opened menu, each later one
// from the row highlighted before it, since a submenu opens level with its parent row. For {2, 1}
// the pointer goes to y = 36 + 42 = 78 below the frame's top, then to 78 + 21 = 99 in the submenu.
void Journey::PickMenu(int titleX, const std::vector<int>& rows) const {
    constexpr int kRow = 21;
    constexpr unsigned kSelection = 0x000080u;
    display->Click(m_x + titleX, m_y + 12);
    Pause(0.3);
    int x = m_x + titleX, y = m_y + 36 + kRow * rows[0];
    for (size_t i = 1; i < rows.size(); ++i) {
        // Resting on an item with a submenu opens it to the right of the highlighted row.
        display->Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
        int right = x;
        // The highlight shows how wide the menu is: the last pixel in the selection colour on this
        // row marks its right edge. If none shows within 3 seconds, `right` stays at x and the
        // walk goes on from there.
        WaitUntil(
            [&] {
                Bitmap shot;
                display->Screenshot(shot);
                for (int xx = x; xx < shot.width; ++xx)
                    if ((shot.pixels[size_t(y) * shot.width + xx] & 0xFFFFFFu) == kSelection)
                        right = xx;
                return right > x;
            },
            3);
        Pause(0.3);
        // Thirty pixels past the edge puts the pointer inside the submenu.
        x = right + 30;
        y += kRow * rows[i];
    }
    display->Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
    Pause(0.2);
    display->Click(x, y);
}

// Answers true once the click is sent, without waiting for the next page.
bool Journey::ClickFirstLink() {
    int x = 0, y = 0;
    Bitmap shot;
    if (!WaitUntil(
            [&] {
                display->Screenshot(shot);
                return FindColour(shot, 0x0000EEu, ViewLeft(), ViewTop(), ViewRight(), ViewBottom(),
                                  x, y);
            },
            10))
        return false;
    // The pixel found is the top of a letter, so the click moves a little right and down into the
    // text.
    display->Click(x + 10, y + 6);
    return true;
}

namespace {
// A run of link pixels on row y, from left up to but not including right.
struct Underline {
    int left, right, y;
};
// The top byte is masked off before comparing. There is no range check: x and y must lie inside
// the shot, which is why LinkUnderlines clips its right and bottom edges first.
bool IsLink(const Bitmap& shot, int x, int y) {
    return (shot.pixels[size_t(y) * shot.width + x] & 0xFFFFFFu) == 0x0000EEu;
}
// Links in reading order: each line of text in link colour is a band of rows; its fullest
// row is the underline, and the underline's runs (apart by more than 2 pixels) are links.
std::vector<Underline> LinkUnderlines(const Bitmap& shot, int left, int top, int right,
                                      int bottom) {
    std::vector<Underline> links;
    right = std::min(right, shot.width);
    bottom = std::min(bottom, shot.height);
    int y = top;
    while (y < bottom) {
        auto count = [&](int row) {
            int n = 0;
            for (int x = left; x < right; ++x)
                n += IsLink(shot, x, row);
            return n;
        };
        if (count(y) == 0) {
            ++y;
            continue;
        }
        int best = y, bestCount = 0;
        for (; y < bottom; ++y) {
            int n = count(y);
            // A line's underline may sit a row or two below its letters.
            if (n == 0 && (y + 1 >= bottom || count(y + 1) == 0) &&
                (y + 2 >= bottom || count(y + 2) == 0))
                break;
            // On a tie the lower row wins, so an underline two pixels thick is reported at its
            // second row.
            if (n >= bestCount)
                best = y, bestCount = n;
        }
        for (int x = left; x < right;) {
            if (!IsLink(shot, x, best)) {
                ++x;
                continue;
            }
            // `gap` counts blank pixels since the last link pixel, and a run ends at the third.
            // With link pixels at 10 to 29, the loop stops at x = 33 with gap = 3, so right is 30
            // and the width 20.
            int start = x, gap = 0;
            while (x < right && gap <= 2) {
                gap = IsLink(shot, x, best) ? 0 : gap + 1;
                ++x;
            }
            // Runs shorter than 8 pixels are dropped as too narrow for a link.
            if (x - gap - start >= 8)
                links.push_back(Underline{start, x - gap, best});
        }
    }
    return links;
}
} // namespace

// Measured from the bottom right corner, so the dialog's size doesn't matter. The dialog has to be
// on the screen already.
void Journey::ClickOk(unsigned long dialog) const {
    int x = 0, y = 0, w = 0, h = 0;
    display->WindowPosition(dialog, x, y, &w, &h);
    display->Click(x + w - 130, y + h - 17);
}

// Looks at the program's own visible windows and skips the main one. If several others are listed,
// the last id is kept; 0 means none came in time.
unsigned long Journey::WaitForOtherWindow(double seconds) const {
    unsigned long other = 0;
    WaitUntil(
        [&] {
            std::istringstream in(
                display->Xdo("search --onlyvisible --pid " + std::to_string(browser)));
            unsigned long id = 0;
            while (in >> id)
                if (id != window)
                    other = id;
            return other != 0;
        },
        seconds);
    return other;
}

bool Journey::ClickLink(size_t n) {
    std::vector<Underline> links, before;
    Bitmap shot;
    // The same links on two shots in a row: the screen has settled (a closed dialog's
    // place drawn again).
    if (!WaitUntil(
            [&] {
                // The first round has nothing to compare with, so a click takes at least two
                // shots, one poll apart.
                before = links;
                display->Screenshot(shot);
                links = LinkUnderlines(shot, ViewLeft(), ViewTop(), ViewRight() - 16, ViewBottom());
                bool same = links.size() == before.size();
                for (size_t i = 0; same && i < links.size(); ++i)
                    same = links[i].left == before[i].left && links[i].y == before[i].y;
                return same && links.size() > n;
            },
            10))
        return false;
    // Just above the underline: on the link's text.
    display->Click((links[n].left + links[n].right) / 2, links[n].y - 4);
    return true;
}

// Position and size are dialog units relative to the dialog; each is converted to pixels before
// the width and height are halved.
void Journey::ClickControl(unsigned long dialog, int x, int y, int w, int h) const {
    int dx = 0, dy = 0;
    display->WindowPosition(dialog, dx, dy);
    display->Click(dx + DialogUnitsX(x) + DialogUnitsX(w) / 2,
                   dy + DialogUnitsY(y) + DialogUnitsY(h) / 2);
}

// Must be called while a test is running, since the file is named after it: "start" in test Opens
// is saved as "Opens_start".
Bitmap Journey::Shot(const std::string& name, std::string* path) {
    Bitmap shot;
    display->Screenshot(shot);
    std::string p = SaveShot(
        shot,
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name);
    if (path)
        *path = p;
    return shot;
}

// On a timeout `shot` still holds the last screen taken.
bool Journey::WaitForColour(unsigned rgb, int tolerance, int min, Bitmap& shot, double seconds) {
    return WaitUntil(
        [&] {
            display->Screenshot(shot);
            return CountColour(shot, rgb, tolerance, ViewLeft(), ViewTop(), ViewRight(),
                               ViewBottom()) >= min;
        },
        seconds);
}

// A missing file reads as empty and gets the REGEDIT4 header first. `text` is written as it
// stands, so backslashes and quotes inside values must already be escaped.
void Journey::AddRegistry(const std::string& text) {
    std::string old = ReadWholeFile(env->Registry());
    if (old.empty())
        old = "REGEDIT4\n\n";
    WriteWholeFile(env->Registry(), old + "\n" + text + "\n");
}

// Each call appends another section instead of replacing an earlier one.
void Journey::SetStartPage(const std::string& url) {
    AddRegistry("[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n\"Start\"=\"" + url +
                "\"\n\"Splash\"=dword:00000000\n");
}

std::string Journey::BrowserLog() const {
    return ReadWholeFile(env->Dir() + "/browser.log");
}

// `args` goes to the shell unquoted, so it may hold several words and the caller quotes what needs
// it. Standard error is mixed into the answer, and the run is cut off after 90 seconds.
std::string Journey::Headless(const std::string& script, const std::string& args) {
    std::string in = env->Dir() + "/script.txt";
    WriteWholeFile(in, script);
    return RunShell("timeout 90 " + ShellQuote(WAVELARK_BINARY) + " --headless " + args + " <" +
                    ShellQuote(in) + " 2>&1");
}

std::string Statuses(const std::vector<AccessEntry>& entries) {
    std::string out;
    for (const AccessEntry& e : entries)
        out += (out.empty() ? "" : " ") + e.method + " " + e.status;
    return out;
}

// `name` is placed in a regular expression, so characters such as "(" or "?" keep their special
// meaning. strtoul reads the first id listed, and empty output gives 0.
unsigned long WaitForWindow(const JourneyDisplay& display, const std::string& name,
                            double seconds) {
    unsigned long id = 0;
    WaitUntil(
        [&] {
            id = std::strtoul(display.FindWindows("^" + name + "$").c_str(), nullptr, 10);
            return id != 0;
        },
        seconds);
    return id;
}

// Also true at once if the window has never appeared, so wait for it to open first.
bool WaitForWindowGone(const JourneyDisplay& display, const std::string& name, double seconds) {
    return WaitUntil([&] { return display.FindWindows("^" + name + "$").empty(); }, seconds);
}
