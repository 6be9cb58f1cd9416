// The dialogs in the real program on the display, driven by real X input (xdotool):
// General Options opened from the File menu with the pointer, a new start page saved
// across a restart; the source editor opened, a word edited and saved to a new file; every
// dialog the menus and keys reach closed with OK, Cancel and Escape, each centred over the
// main window, the browser alive after each and ending well; a long message wrapped to fit
// the screen, its button in reach.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "gui_support.h"
#include "menu_pointer.h"
#include "platform/bitmap.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "support/loopback_server.h"
#include "support/private_display.h"
#include "support/temp_env.h"
#include "support/test_pki.h"
#include "support/tls_server.h"
#include "support/x_input.h"

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            out.append(buf, n);
        pclose(pipe);
    }
    return out;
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

bool HaveXdotool() {
    return !Shell("command -v xdotool").empty();
}

struct Geometry {
    long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// Where window `id` is on the screen now.
Geometry GeometryOfId(long id) {
    Geometry g;
    std::istringstream shell(
        Shell("timeout 10 xdotool getwindowgeometry --shell " + std::to_string(id)));
    std::string line;
    while (std::getline(shell, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.x = value;
        else if (key == "Y")
            g.y = value;
        else if (key == "WIDTH")
            g.width = value;
        else if (key == "HEIGHT")
            g.height = value;
    }
    g.window = id;
    return g;
}

// The visible window whose title is exactly `title`, waiting up to `seconds`.
Geometry FindWindow(const std::string& title, int seconds = 10) {
    long window = 0;
    for (int i = 0; i < seconds * 10 && !window; ++i) {
        std::istringstream ids(Shell("xdotool search --onlyvisible --name '^" + title + "$'"));
        ids >> window;
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return window ? GeometryOfId(window) : Geometry{};
}

void Shot(const std::string& name) {
    FltkScreenShot(name + ".png");
}

pid_t StartProgram(const std::string& target = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        if (target.empty())
            execl(WAVELARK_BINARY, WAVELARK_BINARY, static_cast<char*>(nullptr));
        else
            execl(WAVELARK_BINARY, WAVELARK_BINARY, target.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Ends the program the normal way (settings saved); answers whether it exited with 0.
bool StopProgram(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

std::string Settings(const TempEnvironment& env) {
    return std::filesystem::exists(env.Registry()) ? env.ReadFile(env.Registry()) : "";
}

void WriteRegistry(const TempEnvironment& env) {
    env.WriteFile(env.Registry(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\"
                                  "Wavelark]\n\"Splash\"=dword:00000000\n");
}

// Pixels of the screen picture with colour `rgb`.
size_t CountColour(const Bitmap& shot, uint32_t rgb) {
    size_t n = 0;
    for (uint32_t p : shot.pixels)
        n += (p & 0xFFFFFF) == rgb;
    return n;
}

class DialogsOnTheDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: the display tests run under xvfb-run (test.sh)";
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed (tools/deps.sh installs it)";
        // A server of its own, so that the windows of display tests running at the
        // same time never cover the ones the pointer goes to.
        display = std::make_unique<PrivateDisplay>();
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
        WriteRegistry(env);
    }
    void TearDown() override {
        if (pid > 0)
            StopProgram(pid);
        display.reset();
    }
    TempEnvironment env;
    pid_t pid = 0;
    std::unique_ptr<PrivateDisplay> display;
};

// ---- Every dialog, closed every way ----

bool Alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// A shown window titled exactly `title` other than `other` (a message box beside the main
// window of the same name), waited for up to `seconds`.
Geometry FindOther(const std::string& title, long other, double seconds) {
    long found = 0;
    WaitUntil(
        [&] {
            std::istringstream ids(XdoTool("search --onlyvisible --name '^" + title + "$'"));
            for (long id; ids >> id;)
                if (id != other)
                    found = id;
            return found != 0;
        },
        seconds);
    return found ? GeometryOfId(found) : Geometry{};
}

// True once window `window` is no longer shown (waited for up to 15 seconds).
bool Gone(long window) {
    return WaitUntil(
        [&] {
            std::istringstream ids(XdoTool("search --onlyvisible --name '.*'"));
            for (long id; ids >> id;)
                if (id == window)
                    return false;
            return true;
        },
        15);
}

void PointerTo(int x, int y) {
    MovePointer(x, y);
}

void ClickAt(int x, int y) {
    PointerTo(x, y);
    XdoTool("click 1");
}

// The centre of `inner` lies on the centre of `outer` (a pixel off for odd sizes).
::testing::AssertionResult Centred(const Geometry& inner, const Geometry& outer) {
    int dx = (inner.x + inner.width / 2) - (outer.x + outer.width / 2);
    int dy = (inner.y + inner.height / 2) - (outer.y + outer.height / 2);
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << inner.width << "x" << inner.height << " at " << inner.x << "," << inner.y
           << " is not centred over " << outer.width << "x" << outer.height << " at " << outer.x
           << "," << outer.y;
}

// Opens the menu whose title is at `titleX` of the main window's menu bar and picks
// `rows` (menu_pointer.h).
bool PickMenu(const Geometry& main, int titleX, const std::vector<int>& rows) {
    return PickMenuAt(main.x, main.y, titleX, rows);
}

enum class CloseBy { Ok, Cancel, Escape };
const char* Name(CloseBy how) {
    return how == CloseBy::Ok ? "ok" : how == CloseBy::Cancel ? "cancel" : "escape";
}

// Closes a dialog made from a template: its OK or Cancel button with the pointer, or
// Escape with the pointer resting on it (keys go to the window under the pointer).
void Close(const Geometry& dlg, CloseBy how) {
    if (how == CloseBy::Ok)
        ClickAt(dlg.x + dlg.width - 130, dlg.y + dlg.height - 17);
    else if (how == CloseBy::Cancel)
        ClickAt(dlg.x + dlg.width - 45, dlg.y + dlg.height - 17);
    else {
        PointerTo(dlg.x + dlg.width / 2, dlg.y + dlg.height / 2);
        XdoTool("key Escape");
    }
}

// One way to a dialog: how the user opens it, its title, and what follows its OK (a
// question, a further dialog), answered by `afterOk`; `fill`, when given, types what OK
// needs into the open dialog first.
struct DialogRoute {
    const char* name;
    const char* title;
    std::function<bool(const Geometry& main, CloseBy how)> open;
    std::function<void(const Geometry& main, const Geometry& dlg)> afterOk;
    std::function<void(const Geometry& dlg)> fill = {};
};

class EveryDialogOnTheDisplay : public DialogsOnTheDisplay {
  protected:
    void SetUp() override {
        DialogsOnTheDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server = std::make_unique<LoopbackServer>(
            [this](LoopbackConnection& c, const LoopbackRequest& r) { Serve(c, r); });
    }

    void Serve(LoopbackConnection& c, const LoopbackRequest& r) {
        auto answer = [&](const std::string& status, const std::string& headers,
                          const std::string& body) {
            c.Send("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        };
        if (r.target.rfind("/private/", 0) == 0 && !r.HasHeader("Authorization"))
            answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"Nest\"\r\n",
                   "<html><body><p>Who are you?</p></body></html>");
        else if (r.target.rfind("/files/", 0) == 0)
            answer("200 OK", "Content-Type: application/zip\r\n", kArchive);
        else
            answer("200 OK", "Content-Type: text/html\r\n",
                   "<html><body style=\"background: #00c000\"><h1>Dialogs</h1>"
                   "<p>" +
                       r.target + "</p></body></html>");
    }

    // Starts the program on a loopback page and waits until its window shows it.
    Geometry StartOnPage() {
        pid = StartProgram(server->Url("/page.html"));
        Geometry main = FindWindow("Wavelark", 30);
        if (!main.window)
            return main;
        Bitmap shot;
        WaitUntil(
            [&] {
                return FltkScreenShot("dialogs_every_start.png", &shot) &&
                       CountColour(shot, 0x00C000) > 20000;
            },
            30);
        return main;
    }

    // Types an address into the URL box (Ctrl+L) and goes there.
    void Go(const Geometry& main, const std::string& url) {
        PointerTo(main.x + main.width / 2, main.y + main.height / 2);
        XdoTool("key ctrl+l");
        XdoTool("type --delay 20 '" + url + "'");
        XdoTool("key Return");
    }

    // Opens the dialog of `route` and closes it `how`, for each way: the dialog comes up
    // centred over the main window, goes away, and the browser lives on.
    void CloseEveryWay(const Geometry& main, const DialogRoute& route) {
        // OK last: a login given stays with the run, and no later prompt would come.
        for (CloseBy how : {CloseBy::Cancel, CloseBy::Escape, CloseBy::Ok}) {
            SCOPED_TRACE(std::string(route.name) + ", " + Name(how));
            Geometry dlg;
            for (int attempt = 0; attempt < 3 && !dlg.window; ++attempt) {
                if (route.open(main, how))
                    dlg = FindOther(route.title, main.window, 10);
                if (!dlg.window)
                    XdoTool("key Escape"); // a menu left open on a busy machine
            }
            ASSERT_NE(dlg.window, 0) << route.title << " did not open";
            EXPECT_TRUE(Centred(dlg, main));
            if (route.fill)
                route.fill(dlg);
            Shot(std::string("dialogs_every_") + route.name + "_" + Name(how));
            Close(dlg, how);
            if (how == CloseBy::Ok && route.afterOk)
                route.afterOk(main, dlg);
            ASSERT_TRUE(Gone(dlg.window)) << route.title << " stays open";
            ASSERT_TRUE(Alive(pid)) << "the browser ended on closing " << route.title;
        }
    }

    // A question box that follows a dialog's OK: centred too; Escape answers No.
    std::function<void(const Geometry&, const Geometry&)> AnswerNo(const std::string& name) {
        return [this, name](const Geometry& main, const Geometry&) {
            Geometry box = FindOther("Wavelark", main.window, 10);
            ASSERT_NE(box.window, 0) << "no question came";
            EXPECT_TRUE(Centred(box, main));
            Shot("dialogs_every_" + name + "_question");
            PointerTo(box.x + box.width / 2, box.y + box.height / 2);
            XdoTool("key Escape");
            ASSERT_TRUE(Gone(box.window));
        };
    }

    // Ends the program the normal way: status 0, and its settings were written.
    void ExpectCleanEnd() {
        ASSERT_TRUE(Alive(pid));
        EXPECT_TRUE(StopProgram(pid)) << "the browser did not end with status 0";
        pid = 0;
        EXPECT_NE(Settings(env).find("\"WindowWidth\"="), std::string::npos) << Settings(env);
    }

    static inline const std::string kArchive = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(EveryDialogOnTheDisplay, TheOptionDialogsCloseEveryWay) {
    Geometry main = StartOnPage();
    ASSERT_NE(main.window, 0);
    auto options = [](int row, std::vector<int> more = {}) {
        return [row, more](const Geometry& main, CloseBy) {
            std::vector<int> rows{1, row};
            rows.insert(rows.end(), more.begin(), more.end());
            return PickMenu(main, kFileMenu, rows);
        };
    };
    const DialogRoute routes[] = {
        {"general", "General Options", options(0), {}},
        {"auto_load", "Auto Load", options(1), {}},
        {"cache", "Cache", options(2, {1}), AnswerNo("cache")},
        {"connection", "Connection", options(3, {0}), {}},
        {"cookies", "Cookies", options(4, {1}), {}},
        {"history", "History", options(6, {1}), AnswerNo("history")},
    };
    for (const DialogRoute& route : routes) {
        CloseEveryWay(main, route);
        if (HasFatalFailure())
            return;
    }
    ExpectCleanEnd();
}

TEST_F(EveryDialogOnTheDisplay, TheEditorsAndFileDialogsCloseEveryWay) {
    Geometry main = StartOnPage();
    ASSERT_NE(main.window, 0);
    env.WriteFile(env.Root() + "/local.html", "<p>local</p>");
    // The file browser opens a file that exists: its name typed into the File Name field.
    auto typeLocalFile = [](const Geometry& dlg) {
        ClickAt(dlg.x + 167, dlg.y + 16);
        XdoTool("key ctrl+a");
        XdoTool("type --delay 20 local.html");
    };
    const DialogRoute routes[] = {
        {"favorites",
         "Favorites",
         [](const Geometry& main, CloseBy) {
             return PickMenu(main, kFileMenu, {1, 5, 1});
         },
         {}},
        {"favorites_add_key",
         "Favorites",
         [](const Geometry& main, CloseBy) {
             PointerTo(main.x + main.width / 2, main.y + main.height / 2);
             XdoTool("key ctrl+d");
             return true;
         },
         {}},
        // OK asks where to save: the file browser, centred too, closed with Escape.
        {"source", "Edit HTML Source Code",
         [](const Geometry& main, CloseBy) { return PickMenu(main, kEditMenu, {0}); },
         [](const Geometry& main, const Geometry&) {
             Geometry save = FindOther("Save File", main.window, 10);
             ASSERT_NE(save.window, 0) << "the file browser did not open";
             EXPECT_TRUE(Centred(save, main));
             Shot("dialogs_every_source_save");
             Close(save, CloseBy::Escape);
             ASSERT_TRUE(Gone(save.window));
         }},
        {"open_file_menu",
         "Open File",
         [](const Geometry& main, CloseBy) { return PickMenu(main, kFileMenu, {0}); },
         {},
         typeLocalFile},
        {"open_file_key",
         "Open File",
         [](const Geometry& main, CloseBy) {
             PointerTo(main.x + main.width / 2, main.y + main.height / 2);
             XdoTool("key ctrl+o");
             return true;
         },
         {},
         typeLocalFile},
        {"about",
         "About Wavelark",
         [](const Geometry& main, CloseBy) { return PickMenu(main, kHelpMenu, {0}); },
         {}},
    };
    for (const DialogRoute& route : routes) {
        CloseEveryWay(main, route);
        if (HasFatalFailure())
            return;
    }
    ExpectCleanEnd();
}

TEST_F(EveryDialogOnTheDisplay, TheDownloadFormAndTheLoginPromptCloseEveryWay) {
    Geometry main = StartOnPage();
    ASSERT_NE(main.window, 0);
    // Each way of closing asks for an address of its own.
    const DialogRoute routes[] = {
        {"download",
         "Download File",
         [&](const Geometry& main, CloseBy how) {
             Go(main, server->Url(std::string("/files/") + Name(how) + ".zip"));
             return true;
         },
         {}},
        {"login",
         "Authentication",
         [&](const Geometry& main, CloseBy how) {
             Go(main, server->Url(std::string("/private/") + Name(how) + ".html"));
             return true;
         },
         {}},
    };
    for (const DialogRoute& route : routes) {
        CloseEveryWay(main, route);
        if (HasFatalFailure())
            return;
    }
    // OK saved the archive under its own name in the folder shown; the others fetched
    // nothing. OK on the login prompt sent the login; the others did not ask again.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::filesystem::exists(env.Root() + "/ok.zip") &&
                   env.ReadFile(env.Root() + "/ok.zip") == kArchive;
        },
        15));
    EXPECT_FALSE(std::filesystem::exists(env.Root() + "/cancel.zip"));
    EXPECT_FALSE(std::filesystem::exists(env.Root() + "/escape.zip"));
    std::map<std::string, int> withLogin, files;
    ASSERT_TRUE(WaitUntil(
        [&] {
            withLogin.clear();
            files.clear();
            for (const LoopbackRequest& r : server->Requests()) {
                withLogin[r.target] += r.HasHeader("Authorization");
                files[r.target] += 1;
            }
            return withLogin["/private/ok.html"] == 1;
        },
        15));
    EXPECT_EQ(withLogin["/private/cancel.html"], 0);
    EXPECT_EQ(withLogin["/private/escape.html"], 0);
    EXPECT_EQ(files["/files/ok.zip"], 1);
    EXPECT_EQ(files["/files/cancel.zip"], 0);
    EXPECT_EQ(files["/files/escape.zip"], 0);
    ExpectCleanEnd();
}

TEST_F(DialogsOnTheDisplay, GeneralOptionsFromTheFileMenuKeepANewStartPageAcrossARestart) {
    env.WriteFile(env.Root() + "/start.html",
                  "<html><body style=\"background: #00c000\"><h1>The saved start page</h1>"
                  "</body></html>");
    pid = StartProgram();
    Geometry main = FindWindow("Wavelark", 30);
    ASSERT_NE(main.window, 0);

    // File, then Options (its submenu opens to the right), then General...
    Geometry dlg;
    for (int attempt = 0; attempt < 3 && !dlg.window; ++attempt) {
        if (PickMenu(main, kFileMenu, {1, 0}))
            dlg = FindOther("General Options", main.window, 10);
        if (!dlg.window)
            XdoTool("key Escape"); // a menu left open on a busy machine
    }
    ASSERT_NE(dlg.window, 0) << "General Options did not open";

    // The start page field, all of its text replaced, then the dialog's OK button.
    ClickAt(dlg.x + 130, dlg.y + 117);
    XdoTool("key ctrl+a");
    XdoTool("type --delay 30 'file://\\start.html'");
    Shot("dialogs_general_options");
    ClickAt(dlg.x + 132, dlg.y + 204);
    ASSERT_TRUE(Gone(dlg.window)) << "General Options stays open";
    ASSERT_TRUE(StopProgram(pid));
    pid = 0;
    std::string saved = Settings(env);
    EXPECT_NE(saved.find("\"Start\"=\"file://\\\\start.html\""), std::string::npos) << saved;

    // After a restart the program starts on the saved page.
    pid = StartProgram();
    main = FindWindow("Wavelark", 30);
    ASSERT_NE(main.window, 0);
    Bitmap shot;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FltkScreenShot("dialogs_restart_start_page.png", &shot) &&
                   CountColour(shot, 0x00C000) > 5000;
        },
        30))
        << "the saved start page is not shown";
    ASSERT_TRUE(StopProgram(pid));
    pid = 0;
    EXPECT_NE(Settings(env).find("\"Start\"=\"file://\\\\start.html\""), std::string::npos);
}

TEST_F(DialogsOnTheDisplay, TheSourceEditorEditsAWordAndSavesToANewFile) {
    // The second paragraph's colour shows on the screen once the page is in.
    const std::string source =
        "<p>quick</p>\n<p style=\"background: #00c000\">The brown fox.</p>\n";
    env.WriteFile(env.Root() + "/page.html", source);
    pid = StartProgram(env.Root() + "/page.html");
    Geometry main = FindWindow("Wavelark", 30);
    ASSERT_NE(main.window, 0);
    Bitmap shot;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return FltkScreenShot("dialogs_source_page.png", &shot) &&
                   CountColour(shot, 0x00C000) > 5000;
        },
        30))
        << "the page did not come";

    Geometry dlg;
    for (int attempt = 0; attempt < 3 && !dlg.window; ++attempt) {
        if (PickMenu(main, kEditMenu, {0})) // Source Code...
            dlg = FindOther("Edit HTML Source Code", main.window, 10);
        if (!dlg.window)
            XdoTool("key Escape"); // a menu left open on a busy machine
    }
    ASSERT_NE(dlg.window, 0) << "the source editor did not open";
    Shot("dialogs_source_editor");

    // A double click selects the word "quick" (the selection shows in the editor's first
    // line); typing replaces it. Enter goes to the hidden default button: no new line, and
    // the editor stays open.
    PointerTo(dlg.x + 40, dlg.y + 9);
    XdoTool("click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitUntil(
        [&] {
            Bitmap line;
            return FltkReadScreen(Rect{dlg.x, dlg.y, dlg.x + dlg.width, dlg.y + 18}, line) &&
                   CountColour(line, kMenuSelection) > 50;
        },
        10))
        << "the double click selected nothing";
    XdoTool("type --delay 30 swift");
    XdoTool("key Return");
    Shot("dialogs_source_edited");
    ASSERT_NE(FindWindow("Edit HTML Source Code", 1).window, 0) << "Enter closed the editor";
    ClickAt(dlg.x + 220, dlg.y + 298); // OK

    Geometry save = FindOther("Save File", main.window, 30);
    ASSERT_NE(save.window, 0) << "the file browser did not open";
    ClickAt(save.x + 167, save.y + 16);
    XdoTool("key ctrl+a");
    XdoTool("type --delay 30 edited");
    Shot("dialogs_save_file");
    ClickAt(save.x + 132, save.y + 317);
    ASSERT_TRUE(Gone(save.window));
    ASSERT_TRUE(Gone(dlg.window));
    const std::string edited =
        "<p>swift</p>\n<p style=\"background: #00c000\">The brown fox.</p>\n";
    std::string written;
    EXPECT_TRUE(WaitUntil(
        [&] {
            written = std::filesystem::exists(env.Root() + "/edited.html")
                          ? env.ReadFile(env.Root() + "/edited.html")
                          : "";
            return written == edited;
        },
        15))
        << written;
    EXPECT_EQ(env.ReadFile(env.Root() + "/page.html"), source) << "the page is not changed";
}

TEST_F(DialogsOnTheDisplay, ALongMessageIsWrappedToFitTheScreenAndCentredWithItsButtonInReach) {
    // An https page whose certificate no authority the browser trusts has signed: the
    // refusal names the host and the reason, a text far wider than the screen on one line.
    TestPki pki;
    TlsServer server(pki.Server({}), [](const LoopbackRequest&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno");
    });
    env.WriteFile(env.Registry(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\"
                                  "Wavelark]\n\"Splash\"=dword:00000000\n"
                                  "\"SecureHttp\"=dword:00000001\n");
    pid = StartProgram(server.Url("/secure.html"));
    Geometry main = FindWindow("Wavelark", 30);
    ASSERT_NE(main.window, 0);
    Geometry box = FindOther("Wavelark", main.window, 30);
    ASSERT_NE(box.window, 0) << "no message came";
    Bitmap shot;
    ASSERT_TRUE(FltkScreenShot("dialogs_long_message.png", &shot));

    // On the screen whole, over the middle of the main window, several lines high.
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, shot.width) << "the box runs off the screen";
    EXPECT_LE(box.y + box.height, shot.height);
    EXPECT_TRUE(Centred(box, main));
    EXPECT_GE(box.height, 100) << "the text is not wrapped";
    // The words are drawn inside the box, left of its right edge: dark pixels in its text
    // area, on more than one line.
    int inkRows = 0;
    for (int y = box.y + 10; y < box.y + box.height - 45; ++y) {
        int ink = 0;
        for (int x = box.x + 70; x < box.x + box.width - 5; ++x)
            ink += (shot.pixels[size_t(y) * shot.width + x] & 0xFFFFFF) < 0x404040;
        inkRows += ink > 3;
    }
    EXPECT_GT(inkRows, 20) << "too few lines of text"; // one line has about 14

    // Its OK button, bottom right, takes a click of the pointer.
    ClickAt(box.x + box.width - 55, box.y + box.height - 21);
    ASSERT_TRUE(Gone(box.window)) << "the OK button did not close the message";
    ASSERT_TRUE(Alive(pid));
    EXPECT_TRUE(StopProgram(pid));
    pid = 0;
    EXPECT_EQ(server.Requests().size(), 0u) << "the page was fetched";
}

TEST_F(EveryDialogOnTheDisplay, TheClearQuestionsOfTheMenusAnswerYesNoAndEscape) {
    env.WriteFile(env.Registry(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\"
                                  "Wavelark]\n\"Splash\"=dword:00000000\n"
                                  "\"ConfirmDelete\"=dword:00000001\n"
                                  "\"AcceptAlways\"=dword:00000001\n");
    Geometry main = StartOnPage();
    ASSERT_NE(main.window, 0);
    // File, Options, then the Clear... item of each store's submenu (Yes last: an emptied
    // history has nothing left to clear).
    const std::pair<const char*, int> stores[] = {{"cache", 2}, {"cookies", 4}, {"history", 6}};
    for (auto [store, row] : stores) {
        for (const char* answer : {"no", "escape", "yes"}) {
            SCOPED_TRACE(std::string(store) + ", " + answer);
            Geometry box;
            for (int attempt = 0; attempt < 3 && !box.window; ++attempt) {
                if (PickMenu(main, kFileMenu, {1, row, 0}))
                    box = FindOther("Wavelark", main.window, 10);
                if (!box.window)
                    XdoTool("key Escape");
            }
            ASSERT_NE(box.window, 0) << "no question came";
            EXPECT_TRUE(Centred(box, main));
            Shot(std::string("dialogs_every_clear_") + store + "_" + answer);
            // Yes and No sit at the box's foot, No the rightmost, 90 pixels wide, 10 apart.
            if (std::string(answer) == "escape") {
                PointerTo(box.x + box.width / 2, box.y + 20);
                XdoTool("key Escape");
            } else {
                int fromRight = std::string(answer) == "yes" ? 1 : 0;
                ClickAt(box.x + box.width - 55 - 100 * fromRight, box.y + box.height - 21);
            }
            ASSERT_TRUE(Gone(box.window)) << "the question stays open";
            ASSERT_TRUE(Alive(pid)) << "the browser ended on the question";
        }
    }
    ExpectCleanEnd();
}

} // namespace
