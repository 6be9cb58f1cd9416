// The real main window: the start page on the screen, and the program closing on
// SIGTERM and SIGINT with its settings saved.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "gui_support.h"
#include "platform/dialog.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/message_box.h"
#include "res/strings.h"
#include "support/child_wait.h"
#include "support/temp_env.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "view/wavelark_view.h"

namespace {
TEST(MainWindowTest, ShowsTheStartPageWithMenuAndToolBar) {
    REQUIRE_DISPLAY();
    TempEnvironment env;
    auto system = MakeFltkWindowSystem();
    ASSERT_TRUE(system);
    InstallWindowSystem(std::move(system));
    {
        // The inner block destroys the view and then the frame before the window system they were
        // made on is removed.
        CMainFrame frame;
        CWavelarkView view;
        ASSERT_TRUE(frame.CreateMainFrame());
        ASSERT_TRUE(view.CreateView(&frame, frame.GetViewRect()));
        frame.SetClient(&view);
        frame.SetCommandRoute(&view, nullptr, nullptr);
        view.WritePage(view.DocPane(), LoadStringResource(IDS_ABOUT_INFO_PAGE));
        frame.Show(true);
        FltkPump(0.5);

        EXPECT_EQ(frame.GetText(), u"Wavelark");
        Rect vr = frame.GetViewRect();
        EXPECT_GT(vr.top, 40);                            // menu bar and URL box above
        EXPECT_LT(vr.right, frame.GetClientRect().right); // tool bar at the right edge
        EXPECT_EQ(frame.ToolButtons().size(), 14u);

        Bitmap shot;
        ASSERT_TRUE(FltkReadPixels(frame, shot));
        std::set<uint32_t> colours;
        for (uint32_t p : shot.pixels)
            colours.insert(p);
        EXPECT_GT(colours.size(), 8u) << "the window looks blank";
        Bitmap page;
        ASSERT_TRUE(view.DocPane());
        ASSERT_TRUE(view.DocPane()->IsVisible());
        Rect pr = view.DocPane()->GetWindowRect();
        ASSERT_TRUE(FltkReadPixels(*view.DocPane(), page))
            << pr.left << "," << pr.top << " " << pr.Width() << "x" << pr.Height();
        size_t ink = 0;
        // The mask drops the alpha byte, so any pixel that is not pure white counts as ink. More
        // than one pixel in 200 must be: a pane of 600 x 400 has 240000 pixels and needs over
        // 1200.
        for (uint32_t p : page.pixels)
            ink += (p & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(ink, page.pixels.size() / 200) << "the start page shows no text";

        // Hiding the menu bar gives its room to the view.
        frame.ExecuteCommand(ID_VIEW_MENUBAR);
        EXPECT_LT(frame.GetViewRect().top, vr.top);
    }
    InstallWindowSystem(nullptr);
}

TEST(MainWindowTest, EnterInTheUrlBoxRunsGotoUrlAndWorkersSetItsText) {
    REQUIRE_DISPLAY();
    TempEnvironment env;
    auto system = MakeFltkWindowSystem();
    ASSERT_TRUE(system);
    InstallWindowSystem(std::move(system));
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.CreateMainFrame());
        std::u16string wentTo;
        // Copies the box's text at the moment the command runs, so the check below covers both
        // that Enter raised the command and that the text was already in place.
        frame.OnCommand(ID_GOTO_URL, [&] { wentTo = frame.GetUrlBoxText(); });
        frame.Show(true);
        FltkPump(0.2);
        ASSERT_TRUE(FltkUrlBoxTypeEnter(frame, "example.org/page"));
        EXPECT_EQ(wentTo, u"example.org/page");
        // A worker's status text shows without the worker waiting for the display.
        std::thread worker([&] { frame.SetUrlBoxText(u"loading: 10 of 20 Bytes"); });
        // Joined before any pumping: if the setter waited for this thread to handle the text, the
        // join would never return.
        worker.join();
        FltkPump(0.2);
        EXPECT_EQ(FltkUrlBoxShown(frame), "loading: 10 of 20 Bytes");
    }
    InstallWindowSystem(nullptr);
}

TEST(MainWindowTest, ASignalWhileABoxOrDialogIsOpenStillClosesTheWindow) {
    REQUIRE_DISPLAY();
    for (bool dialog : {false, true}) {
        TempEnvironment env;
        std::atomic<bool> finished{false};
        std::thread watchdog([&] {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!finished && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!finished) {
                std::fprintf(stderr, "the main window did not close while a modal was open\n");
                std::_Exit(1);
            }
        });
        int answer = 0;
        bool closing = false;
        MainWindowOptions options;
        options.created = [&](CMainFrame&, CWavelarkView&) {
            CurrentWindowSystem()->PostTask([&] {
                // The signal comes from the first turn of the modal's own loop: the box
                // or dialog is open then, however busy the machine.
                CurrentWindowSystem()->PostTask([] { kill(getpid(), SIGTERM); });
                if (dialog) {
                    Dialog general(140);
                    answer = general.DoModal();
                } else {
                    answer = MessageBoxString(109, MB_YESNO);
                }
            });
            return true;
        };
        options.closing = [&] { closing = true; };
        int code = RunMainWindow(options);
        finished = true;
        watchdog.join();
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(closing);
        // The open question was answered No; the dialog was cancelled.
        EXPECT_EQ(answer, dialog ? IDCANCEL : IDNO);
    }
}

// Runs the program as a child on the temporary registry; answers its pid.
pid_t StartProgram() {
    // A failed fork gives -1, which the caller's check for a positive pid catches.
    pid_t pid = fork();
    if (pid == 0) {
        execl(WAVELARK_BINARY, WAVELARK_BINARY, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and the stdio buffers
        // copied from the test process; the caller then finds the child already ended.
        _exit(127);
    }
    return pid;
}

TEST(MainWindowTest, SigtermAndSigintCloseTheWindowAndSaveTheSettings) {
    REQUIRE_DISPLAY();
    for (int sig : {SIGTERM, SIGINT}) {
        TempEnvironment env;
        // A setting that differs from its default, and nothing else: after a normal close
        // the file holds every setting and keeps this one.
        env.WriteFile(env.Registry(),
                      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vorna Development\\"
                      "Wavelark]\n\"Verbose\"=dword:00000001\n\"Splash\"=dword:00000000\n");
        pid_t pid = StartProgram();
        ASSERT_GT(pid, 0);
        // Once it catches the signal (its start has got that far), it is sent.
        EXPECT_TRUE(WaitUntilCatching(pid, sig, 60)) << "the program does not catch " << sig;
        int early = 0;
        ASSERT_EQ(waitpid(pid, &early, WNOHANG), 0) << "the program ended by itself";
        kill(pid, sig);
        int status = WaitFor(pid, 20);
        ASSERT_NE(status, -1) << "no exit after signal " << sig;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed it";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string saved = env.ReadFile(env.Registry());
        EXPECT_NE(saved.find("\"Verbose\"=dword:00000001"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"MaxCookies\""), std::string::npos) << saved;
    }
}
} // namespace
