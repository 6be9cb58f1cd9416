// Secure pages in the real program on the display, driven by real X input (xdotool): the
// Connection dialog's "Fetch secure pages (https)" box switched on with the pointer and
// kept in the registry file; the next run shows an https page of a loopback TLS server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "gui_support.h"
#include "menu_pointer.h"
#include "platform/bitmap.h"
#include "platform/fltk/fltk_testing.h"
#include "support/private_display.h"
#include "support/temp_env.h"
#include "support/test_pki.h"
#include "support/tls_server.h"
#include "support/x_input.h"

namespace {

// The shown window titled `title`, waiting up to `seconds`; its id is empty when none came.
WindowGeometry FindWindow(const std::string& title, double seconds = 10) {
    return WindowNamed(title, seconds).value_or(WindowGeometry{});
}

// A click at (x, y) of window `w`, once the server has the pointer there.
void ClickIn(const WindowGeometry& w, int x, int y) {
    MovePointer(w.x + x, w.y + y);
    XdoTool("click 1");
}

// Polls `done` every 50 ms for at most `seconds`.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

size_t CountColour(const Bitmap& shot, uint32_t rgb) {
    size_t n = 0;
    for (uint32_t p : shot.pixels)
        n += (p & 0xFFFFFF) == rgb;
    return n;
}

class SecureOnTheDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: the display tests run under xvfb-run (test.sh)";
        ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "tools/deps.sh installs xdotool";
        display = std::make_unique<PrivateDisplay>();
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (pid > 0)
            Stop();
        display.reset();
    }
    void Start(const std::string& address = {}) {
        pid = fork();
        if (pid == 0) {
            if (address.empty())
                execl(WAVELARK_BINARY, WAVELARK_BINARY, static_cast<char*>(nullptr));
            else
                execl(WAVELARK_BINARY, WAVELARK_BINARY, address.c_str(),
                      static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    bool Stop() {
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = 0;
        return false;
    }
    TempEnvironment env;
    pid_t pid = 0;
    std::unique_ptr<PrivateDisplay> display;
};

TEST_F(SecureOnTheDisplay, TheConnectionDialogSwitchesSecurePagesOn) {
    TestPki pki;
    env.WriteFile(env.Root() + "/ca.pem", pki.RootPem());
    env.WriteFile(env.Registry(),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                  "\"Splash\"=dword:00000000\n\"SecureCaFile\"=\"\\\\ca.pem\"\n");
    TlsServer server(pki.Server({}), [](const LoopbackRequest&) {
        std::string body = "<html><body style=\"background: #00c000\"><h1>Secure</h1></body>"
                           "</html>";
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    });
    Start();
    WindowGeometry main = FindWindow("Wavelark", 30);
    ASSERT_FALSE(main.id.empty());

    // File, Options, Connection, Configure...: each submenu opens to the right of the row
    // highlighted before it.
    WindowGeometry dlg;
    for (int attempt = 0; attempt < 3 && dlg.id.empty(); ++attempt) {
        if (PickMenuAt(main.x, main.y, kFileMenu, {1, 3, 0}))
            dlg = FindWindow("Connection", 10);
        if (dlg.id.empty())
            XdoTool("key Escape"); // a menu left open on a busy machine
    }
    ASSERT_FALSE(dlg.id.empty()) << "the Connection dialog did not open";
    FltkScreenShot("secure_connection_dialog.png");
    // The check box, then OK once the box has changed on the screen (its tick drawn).
    Bitmap unticked, box;
    ASSERT_TRUE(FltkScreenShot("secure_connection_unticked.png", &unticked, dlg.x + 11, dlg.y + 195,
                               17, 17));
    ClickIn(dlg, 19, 203);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FltkScreenShot("secure_connection_checked.png", &box, dlg.x + 11, dlg.y + 195,
                                  17, 17) &&
                   box.pixels != unticked.pixels;
        },
        10))
        << "the check box did not take the click";
    FltkScreenShot("secure_connection_checked.png");
    ClickIn(dlg, 120, 252); // OK
    ASSERT_TRUE(WaitUntil([] { return !WindowNamed("Connection", 0); }, 15))
        << "the dialog is still open";

    ASSERT_TRUE(Stop());
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"SecureHttp\"=dword:00000001"),
              std::string::npos);

    // The next run shows an https page named on the command line.
    Start(server.Url("/secure.htm"));
    ASSERT_FALSE(FindWindow("Wavelark", 30).id.empty());
    Bitmap shot;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FltkScreenShot("secure_page_shown.png", &shot) &&
                   CountColour(shot, 0x00C000) > 5000;
        },
        30))
        << "the secure page is not shown";
    EXPECT_EQ(server.Requests().size(), 1u);
}

} // namespace
