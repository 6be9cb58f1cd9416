// Secure pages in the real program on the display, driven by real X input (xdotool): the
// Connection dialog's "Fetch secure pages (https)" box switched on with the pointer and
// kept in the registry file; the next run shows an https page of a loopback TLS server.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "gui_support.h"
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

void Pointer(const WindowGeometry& w, int x, int y, bool click) {
    // Without --sync when the pointer may be there already (it would wait for a move).
    XdoTool(std::string("mousemove ") + (click ? "" : "--sync ") + std::to_string(w.x + x) +
          " " + std::to_string(w.y + y) + (click ? " sleep 0.2 click 1" : ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
    WindowGeometry main = FindWindow("Wavelark");
    ASSERT_FALSE(main.id.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // the start page is in

    // File, Options, Connection, Configure...: each submenu opens under the pointer.
    WindowGeometry dlg;
    for (int attempt = 0; attempt < 3 && dlg.id.empty(); ++attempt) {
        Pointer(main, 18, 12, true);
        Pointer(main, 35, 57, false);
        Pointer(main, 120, 57, false);
        Pointer(main, 185, 129, false);
        Pointer(main, 280, 129, false);
        FltkScreenShot("secure_connection_menu.png");
        Pointer(main, 280, 129, true);
        dlg = FindWindow("Connection", 4);
        if (dlg.id.empty())
            XdoTool("key Escape");
    }
    ASSERT_FALSE(dlg.id.empty()) << "the Connection dialog did not open";
    FltkScreenShot("secure_connection_dialog.png");
    Pointer(dlg, 19, 203, true); // the check box
    FltkScreenShot("secure_connection_checked.png");
    Pointer(dlg, 120, 252, true); // OK
    // A loaded machine may take a while to close the dialog: up to five seconds.
    bool closed = false;
    for (int i = 0; i < 50 && !closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        closed = !WindowNamed("Connection", 0);
    }
    ASSERT_TRUE(closed) << "the dialog is still open";

    ASSERT_TRUE(Stop());
    EXPECT_NE(env.ReadFile(env.Registry()).find("\"SecureHttp\"=dword:00000001"),
              std::string::npos);

    // The next run shows an https page named on the command line.
    Start(server.Url("/secure.htm"));
    ASSERT_FALSE(FindWindow("Wavelark").id.empty());
    Bitmap shot;
    size_t green = 0;
    for (int i = 0; i < 40 && green < 5000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_TRUE(FltkScreenShot("secure_page_shown.png", &shot));
        green = CountColour(shot, 0x00C000);
    }
    EXPECT_GT(green, 5000u) << "the secure page is not shown";
    EXPECT_EQ(server.Requests().size(), 1u);
}

} // namespace
