// Shared pieces of the display tests: a skip without a display, a notification log, and
// a frame window holding one HTML pane.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_window.h"
#include "platform/html_pane.h"
#include "platform/window.h"
#include "platform/window_system.h"

#define REQUIRE_DISPLAY()                                                                          \
    do {                                                                                           \
        const char* display = std::getenv("DISPLAY");                                              \
        if (!display || !*display)                                                                 \
            GTEST_SKIP() << "no DISPLAY: the display tests run under xvfb-run (test.sh)";          \
    } while (0)

struct PaneNotice {
    unsigned code = 0;
    std::string target, data;
    bool hasData = false;
    uint32_t cookie = 0;
};

// A parent window that records what its panes report.
class NoticeLog {
  public:
    explicit NoticeLog(Window& parent) {
        parent.OnNotify([this](const NotifyHeader& h) -> LResult {
            auto& nm = reinterpret_cast<const NmHtmlView&>(h);
            notices.push_back(PaneNotice{h.code, nm.target ? nm.target : "", nm.data ? nm.data : "",
                                         nm.data != nullptr, nm.cookie});
            return 0;
        });
    }
    std::vector<PaneNotice> Of(unsigned code) const {
        std::vector<PaneNotice> out;
        for (const PaneNotice& n : notices)
            if (n.code == code)
                out.push_back(n);
        return out;
    }
    std::vector<PaneNotice> notices;
};

// A frame window with a child window that holds one HTML pane (control 103) at
// `paneRect` and records what it reports; made on the installed window system.
struct FramedPane {
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<Window> host;
    std::unique_ptr<NoticeLog> log;
    std::unique_ptr<Window> pane;
    // False when a window could not be made.
    bool OpenPane(const std::u16string& title, int w, int h, Rect paneRect) {
        frame = std::make_unique<FrameWindow>();
        if (!frame->CreateFrame(title, w, h))
            return false;
        host = std::make_unique<Window>();
        if (!host->Create(WindowKind::Child, frame.get(), Rect{0, 0, w, h}, 1))
            return false;
        log = std::make_unique<NoticeLog>(*host);
        pane = CreateHtmlPane(*host, 103, u"HTML1", paneRect);
        return pane != nullptr;
    }
    // The pane first, then the windows that hold it.
    void ClosePane() {
        pane.reset();
        host.reset();
        frame.reset();
    }
};
