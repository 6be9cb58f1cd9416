// The dialogs in the real program on the display, driven by real X input (xdotool):
// General Options opened from the File menu with the pointer, a new start page saved
// across a restart; the source editor opened, a word edited and saved to a new file.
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

bool HaveXdotool() {
    return !Shell("command -v xdotool").empty();
}

struct Geometry {
    long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// The visible window whose title is exactly `title`, waiting up to `seconds`.
Geometry FindWindow(const std::string& title, int seconds = 10) {
    Geometry g;
    for (int i = 0; i < seconds * 10 && !g.window; ++i) {
        std::istringstream ids(Shell("xdotool search --onlyvisible --name '^" + title + "$'"));
        ids >> g.window;
        if (!g.window)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!g.window)
        return g;
    std::istringstream shell(
        Shell("xdotool getwindowgeometry --shell " + std::to_string(g.window)));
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
    return g;
}

void Click(const Geometry& w, int x, int y) {
    Shell("xdotool mousemove --sync " + std::to_string(w.x + x) + " " + std::to_string(w.y + y) +
          " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void Move(const Geometry& w, int x, int y) {
    Shell("xdotool mousemove --sync " + std::to_string(w.x + x) + " " + std::to_string(w.y + y));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void Keys(const std::string& keys) {
    Shell("xdotool key --delay 30 " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void Type(const std::string& text) {
    Shell("xdotool type --delay 30 '" + text + "'");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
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

// Runs the pointer steps that open the dialog `title` until it shows (a busy machine may
// drop a menu that opened before the window was ready); at most three tries.
template <typename Steps> Geometry OpenWithPointer(Steps steps, const std::string& title) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        steps();
        Geometry dlg = FindWindow(title, 4);
        if (dlg.window)
            return dlg;
        Keys("Escape");
    }
    return {};
}

bool WaitGone(const std::string& title, int seconds = 10) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (Shell("xdotool search --onlyvisible --name '^" + title + "$'").empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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

TEST_F(DialogsOnTheDisplay, GeneralOptionsFromTheFileMenuKeepANewStartPageAcrossARestart) {
    env.WriteFile(env.Root() + "/start.html",
                  "<html><body style=\"background: #00c000\"><h1>The saved start page</h1>"
                  "</body></html>");
    pid = StartProgram();
    Geometry main = FindWindow("Wavelark");
    ASSERT_NE(main.window, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // the start page is in

    // File, then Options (its submenu opens under the pointer), then General...
    Geometry dlg = OpenWithPointer(
        [&] {
            Click(main, 18, 12);
            Move(main, 35, 57);
            Move(main, 120, 57);
            Move(main, 185, 57);
            Shot("dialogs_file_options_menu");
            Click(main, 185, 57);
        },
        "General Options");
    ASSERT_NE(dlg.window, 0) << "General Options did not open";

    // The start page field, all of its text replaced, then the dialog's OK button.
    Click(dlg, 130, 117);
    Keys("ctrl+a");
    Type("file://\\start.html");
    Shot("dialogs_general_options");
    Click(dlg, 132, 204);
    ASSERT_TRUE(WaitGone("General Options"));
    ASSERT_TRUE(StopProgram(pid));
    pid = 0;
    std::string saved = Settings(env);
    EXPECT_NE(saved.find("\"Start\"=\"file://\\\\start.html\""), std::string::npos) << saved;

    // After a restart the program starts on the saved page.
    pid = StartProgram();
    main = FindWindow("Wavelark");
    ASSERT_NE(main.window, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    Bitmap shot;
    ASSERT_TRUE(FltkScreenShot("dialogs_restart_start_page.png", &shot));
    EXPECT_GT(CountColour(shot, 0x00C000), 5000u) << "the saved start page is not shown";
    ASSERT_TRUE(StopProgram(pid));
    pid = 0;
    EXPECT_NE(Settings(env).find("\"Start\"=\"file://\\\\start.html\""), std::string::npos);
}

TEST_F(DialogsOnTheDisplay, TheSourceEditorEditsAWordAndSavesToANewFile) {
    const std::string source = "<p>quick</p>\n<p>The brown fox.</p>\n";
    env.WriteFile(env.Root() + "/page.html", source);
    pid = StartProgram(env.Root() + "/page.html");
    Geometry main = FindWindow("Wavelark");
    ASSERT_NE(main.window, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    Geometry dlg = OpenWithPointer(
        [&] {
            Click(main, 63, 12); // Edit
            Shot("dialogs_edit_menu");
            Click(main, 90, 36); // Source Code...
        },
        "Edit HTML Source Code");
    ASSERT_NE(dlg.window, 0) << "the source editor did not open";
    Shot("dialogs_source_editor");

    // A double click selects the word "quick"; typing replaces it. Enter goes to the
    // hidden default button: no new line, and the editor stays open.
    Shell("xdotool mousemove --sync " + std::to_string(dlg.x + 40) + " " +
          std::to_string(dlg.y + 9) + " click --repeat 2 --delay 80 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Type("swift");
    Keys("Return");
    Shot("dialogs_source_edited");
    ASSERT_NE(FindWindow("Edit HTML Source Code", 1).window, 0) << "Enter closed the editor";
    Click(dlg, 220, 298); // OK

    Geometry save = FindWindow("Save File");
    ASSERT_NE(save.window, 0) << "the file browser did not open";
    Click(save, 167, 16);
    Keys("ctrl+a");
    Type("edited");
    Shot("dialogs_save_file");
    Click(save, 132, 317);
    ASSERT_TRUE(WaitGone("Save File"));
    ASSERT_TRUE(WaitGone("Edit HTML Source Code"));
    EXPECT_EQ(env.ReadFile(env.Root() + "/edited.html"), "<p>swift</p>\n<p>The brown fox.</p>\n");
    EXPECT_EQ(env.ReadFile(env.Root() + "/page.html"), source) << "the page is not changed";
}

} // namespace
