// Timers on the display backend: ticks never pile up in the queue, and none reaches a
// window after its timer was killed.
#include <chrono>
#include <thread>

#include "gui_support.h"
#include "platform/fltk/fltk_testing.h"

namespace {
TEST(FltkTimerTest, ATimerKilledByItsFirstTickRunsItsHandlerOnceHoweverLateTheQueue) {
    REQUIRE_DISPLAY();
    auto system = MakeFltkWindowSystem();
    ASSERT_TRUE(system);
    InstallWindowSystem(std::move(system));
    {
        Window window;
        ASSERT_TRUE(window.Create(WindowKind::Frame, nullptr, Rect{0, 0, 100, 100}));
        int ticks = 0, repeating = 0;
        window.OnMessage(WM_TIMER, [&](WParam id, LParam) -> LResult {
            if (id == 1) {
                ++ticks;
                window.KillTimer(1);
            } else {
                ++repeating;
            }
            return 0;
        });
        window.SetTimer(1, 1);
        window.SetTimer(2, 1);
        // The user-interface thread is held up while both timers fall due many times.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        FltkPump(0.05);
        window.KillTimer(2);
        int seen = repeating;
        FltkPump(0.1);
        EXPECT_EQ(ticks, 1);
        EXPECT_GE(repeating, 1);
        EXPECT_EQ(repeating, seen) << "a tick arrived after KillTimer";
    }
    InstallWindowSystem(nullptr);
}
} // namespace
