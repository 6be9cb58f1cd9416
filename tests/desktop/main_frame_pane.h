// The window the desktop tests drive: the main frame on the FLTK window system with one
// page pane filling its view, shown and raised on the display that takes the X input,
// with a temporary registry and device root of its own.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "gui/gui_support.h"
#include "gui/png_writer.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/html_pane.h"
#include "platform/window_system.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"

class MainFramePaneTest : public ::testing::Test {
  protected:
    // Makes the frame and its pane, runs `prepare` on the pane (a base address, say),
    // gives it `page` unless that is empty, and shows the window. Call from SetUp; it
    // asserts and skips inside, so SetUp returns at once when HasFatalFailure() or
    // IsSkipped().
    void OpenFrame(const std::string& page, const std::function<void(Window&)>& prepare = {}) {
        // The toolkit keeps the display it opened first: the input goes there.
        if (FltkDisplayOpened()) {
            REQUIRE_DISPLAY();
            ASSERT_TRUE(HaveXdoTool()) << "xdotool is missing (tools/deps.sh installs it)";
        } else {
            REQUIRE_X_INPUT();
        }
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system);
        InstallWindowSystem(std::move(system));
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->CreateMainFrame());
        Rect vr = frame->GetViewRect();
        host = std::make_unique<Window>();
        ASSERT_TRUE(host->Create(WindowKind::Child, frame.get(), vr, 1));
        log = std::make_unique<NoticeLog>(*host);
        pane = CreateHtmlPane(*host, 103, u"HTML1", Rect{0, 0, vr.Width(), vr.Height()});
        ASSERT_TRUE(pane);
        frame->SetClient(host.get());
        if (prepare)
            prepare(*pane);
        if (!page.empty()) {
            pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
            pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        }
        frame->Show(true);
        FltkPump(0.3);
        auto window = WindowOfProcess(getpid());
        ASSERT_TRUE(window) << "the main window is not on the display";
        XdoTool("windowraise " + window->id + " windowfocus --sync " + window->id);
        screen = FltkScreenRect(*pane);
        ASSERT_GT(screen.Height(), 200);
    }
    // The pane first, then the windows that hold it.
    void TearDown() override {
        pane.reset();
        log.reset();
        host.reset();
        frame.reset();
        InstallWindowSystem(nullptr);
    }

    // Pumps the loop until `done` holds, at most 10 seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end)
            FltkPump(0.02);
        return done();
    }
    // "x y" on the screen of the middle of element `id`, moved by (dx, dy).
    std::string At(const std::string& id, int dx = 0, int dy = 0) {
        Rect r = FltkPaneElementRect(*pane, id);
        EXPECT_FALSE(r.Width() == 0 || r.Height() == 0) << "no element " << id;
        return std::to_string(screen.left + (r.left + r.right) / 2 + dx) + " " +
               std::to_string(screen.top + (r.top + r.bottom) / 2 + dy);
    }
    // The pane's pixels as they are on the screen after `settle` seconds of the loop,
    // saved as `name` for a person to look at.
    Bitmap PaneShot(const std::string& name, double settle = 0.1) {
        FltkPump(settle);
        Bitmap pixels;
        EXPECT_TRUE(FltkReadScreen(screen, pixels));
        SaveScreenshot(pixels, name);
        return pixels;
    }

    TempEnvironment env;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<Window> host, pane;
    std::unique_ptr<NoticeLog> log;
    Rect screen;
};
