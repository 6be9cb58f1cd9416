// Shared pieces of the display tests: a skip without a display, and a notification log.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
