// Message maps, command chains, posting across threads and timers on the headless clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/window.h"

namespace {
// Exercises message handlers, command chains, the posting queue and timers of Window on the
// headless backend. The tests register lambdas, trigger them by sending, posting or moving the
// clock, and compare what the lambdas recorded. Sent messages run inside the call, while posted
// ones wait until PumpMessages or RunMessageLoop runs on the test's thread. The clock is virtual
// and moves by AdvanceClock, except where a test switches to real time.
class MessageMapTest : public ::testing::Test {
  protected:
    HeadlessWindowSystem& hl = InstallHeadless();
};

TEST_F(MessageMapTest, SendRunsAtOncePostRunsWhenPumpedInOrder) {
    Window w;
    ASSERT_TRUE(w.Create(WindowKind::Child, nullptr, Rect{0, 0, 100, 50}, 7));
    std::vector<int> seen;
    w.OnMessage(WM_USER + 1, [&](WParam wp, LParam lp) {
        // Packs both parameters into one number, so 1 and 2 become 12 and a swapped pair would
        // show.
        seen.push_back(static_cast<int>(wp * 10 + lp));
        return 5;
    });
    EXPECT_EQ(w.SendMessage(WM_USER + 1, 1, 2), 5);
    EXPECT_EQ(seen, (std::vector<int>{12}));
    w.PostMessage(WM_USER + 1, 3, 4);
    w.PostMessage(WM_USER + 1, 5, 6);
    EXPECT_EQ(seen.size(), 1u);
    // The result is the number of messages handled.
    EXPECT_EQ(hl.PumpMessages(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{12, 34, 56}));
}

TEST_F(MessageMapTest, CreateFailsWhenCreateHandlerAnswersMinusOne) {
    Window w;
    bool destroyed = false;
    // Handlers are set before Create, because WM_CREATE arrives while Create is still running.
    w.OnMessage(WM_CREATE, [](WParam, LParam) { return -1; });
    w.OnMessage(WM_DESTROY, [&](WParam, LParam) {
        destroyed = true;
        return 0;
    });
    EXPECT_FALSE(w.Create(WindowKind::Child, nullptr, Rect{}, 1));
    EXPECT_FALSE(w.Exists());
    // A window refused by its own WM_CREATE still gets WM_DESTROY, so cleanup placed there runs in
    // this case too.
    EXPECT_TRUE(destroyed);
}

TEST_F(MessageMapTest, MessagePostedToAWindowThatIsGoneIsDropped) {
    int runs = 0;
    {
        Window w;
        ASSERT_TRUE(w.Create(WindowKind::Child, nullptr, Rect{}, 1));
        w.OnMessage(WM_USER, [&](WParam, LParam) { return ++runs; });
        // The window leaves its scope with this message still queued, and the pump must then not
        // call the handler.
        w.PostMessage(WM_USER);
    }
    hl.PumpMessages();
    EXPECT_EQ(runs, 0);
}

TEST_F(MessageMapTest, PostFromOtherThreadsNeverWaitsAndKeepsEachThreadsOrder) {
    Window w;
    ASSERT_TRUE(w.Create(WindowKind::Child, nullptr, Rect{}, 1));
    std::vector<std::pair<int, int>> seen;
    w.OnMessage(WM_USER + 2, [&](WParam wp, LParam lp) {
        seen.emplace_back(static_cast<int>(wp), static_cast<int>(lp));
        return 0;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&w, t] {
            for (int i = 0; i < 250; ++i)
                w.PostMessage(WM_USER + 2, t, i);
        });
    // All threads finish before the first pump, so a post that waited for this thread would hang
    // here.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(hl.PumpMessages(), 1000u);
    // Holds the number expected next from each thread. Threads may interleave freely, but within
    // one thread the numbers must rise by one without a gap.
    std::vector<int> next(4, 0);
    for (auto& [t, i] : seen) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
    EXPECT_EQ(next, (std::vector<int>{250, 250, 250, 250}));
}

TEST_F(MessageMapTest, CommandsRunThroughTheChainAndObeyEnablingRules) {
    CommandTarget doc;
    Window frame;
    ASSERT_TRUE(frame.Create(WindowKind::Frame, nullptr, Rect{0, 0, 200, 100}));
    bool enabled = false;
    int docRuns = 0, frameRuns = 0;
    doc.OnCommand(
        100, [&] { ++docRuns; }, [&](CommandUI& ui) { ui.Enable(enabled); });
    // The frame handles 100 as well. Its count stays 0 even after the refused call, so a command
    // disabled by the document is not passed on to the frame.
    frame.OnCommand(100, [&] { ++frameRuns; });
    frame.OnCommand(200, [&] { ++frameRuns; });
    frame.SetCommandChain({&doc, &frame});

    EXPECT_FALSE(frame.ExecuteCommand(100)); // the document's rule disables it
    enabled = true;
    EXPECT_TRUE(frame.ExecuteCommand(100));
    EXPECT_EQ(docRuns, 1);
    EXPECT_EQ(frameRuns, 0); // the first handler in the chain takes it

    // A command that arrives as a message with notification code 0 takes the same path as
    // ExecuteCommand.
    frame.SendMessage(WM_COMMAND, MakeWParam(200, 0), 0);
    EXPECT_EQ(frameRuns, 1);

    CommandUI none;
    none.id = 32775; // no handler anywhere
    EXPECT_FALSE(frame.UpdateCommand(none));
    EXPECT_FALSE(none.enabled);
    EXPECT_FALSE(frame.ExecuteCommand(32775));
}

TEST_F(MessageMapTest, ControlNotificationsGoToTheirHandler) {
    Window w;
    ASSERT_TRUE(w.Create(WindowKind::Child, nullptr, Rect{}, 1));
    int focus = 0, command = 0;
    // Code 3 from control 1001 belongs to this handler alone, while code 0 with the same id is a
    // plain command.
    w.OnControl(1001, 3, [&] { ++focus; });
    w.OnCommand(1001, [&] { ++command; });
    w.SendMessage(WM_COMMAND, MakeWParam(1001, 3), 0);
    EXPECT_EQ(focus, 1);
    EXPECT_EQ(command, 0);
    w.SendMessage(WM_COMMAND, MakeWParam(1001, 0), 0);
    EXPECT_EQ(command, 1);
}

TEST_F(MessageMapTest, TimersFireOnTheVirtualClockUntilKilled) {
    Window w;
    ASSERT_TRUE(w.Create(WindowKind::Child, nullptr, Rect{}, 1));
    std::vector<std::pair<unsigned, uint64_t>> ticks;
    w.OnMessage(WM_TIMER, [&](WParam id, LParam) {
        // Hl.Now() gives each timer's own due time, not the end of the jump, so one long
        // AdvanceClock has to step through the deadlines in order.
        ticks.emplace_back(static_cast<unsigned>(id), hl.Now());
        return 0;
    });
    ASSERT_TRUE(w.SetTimer(1, 1000));
    ASSERT_TRUE(w.SetTimer(2, 2500));
    hl.AdvanceClock(999);
    EXPECT_TRUE(ticks.empty());
    hl.AdvanceClock(4001); // now 5000
    // Both timers are due at 5000, and timer 1 comes first.
    std::vector<std::pair<unsigned, uint64_t>> expected = {
        {1, 1000}, {1, 2000}, {2, 2500}, {1, 3000}, {1, 4000}, {1, 5000}, {2, 5000}};
    EXPECT_EQ(ticks, expected);
    EXPECT_TRUE(w.KillTimer(1));
    EXPECT_FALSE(w.KillTimer(1));
    ticks.clear();
    hl.AdvanceClock(2500);
    // Timer 2 last fired at 5000, so its next tick is at 7500; killing timer 1 does not shift it.
    EXPECT_EQ(ticks, (std::vector<std::pair<unsigned, uint64_t>>{{2, 7500}}));
}

TEST_F(MessageMapTest, SettingATimerAgainRestartsItAndDestroyStopsIt) {
    auto w = std::make_unique<Window>();
    ASSERT_TRUE(w->Create(WindowKind::Child, nullptr, Rect{}, 1));
    int ticks = 0;
    w->OnMessage(WM_TIMER, [&](WParam, LParam) { return ++ticks; });
    w->SetTimer(2, 2000);
    hl.AdvanceClock(1500);
    w->SetTimer(2, 2000); // restarted: due at 3500
    // The clock is now at 3000. The first setting would have fired at 2000, so no ticks means it
    // was replaced and not added to.
    hl.AdvanceClock(1500);
    EXPECT_EQ(ticks, 0);
    hl.AdvanceClock(500);
    EXPECT_EQ(ticks, 1);
    // The address is kept so that the backend can be asked about the timer after the window is
    // gone.
    const Window* raw = w.get();
    w.reset();
    EXPECT_FALSE(hl.IsTimerRunning(raw, 2));
    hl.AdvanceClock(10000); // nothing left to fire
}

TEST_F(MessageMapTest, ASlowQueueHoldsOneTimerMessageAndNoneAfterTheKill) {
    // A one-shot start timer: its handler kills it. Tasks that take longer than its
    // period must not queue a second WM_TIMER behind the first.
    hl.UseRealTime(true);
    Window w;
    ASSERT_TRUE(w.Create(WindowKind::Child, nullptr, Rect{0, 0, 10, 10}));
    int fired = 0;
    w.OnMessage(WM_TIMER, [&](WParam id, LParam) {
        ++fired;
        w.KillTimer(static_cast<unsigned>(id));
        return 0;
    });
    ASSERT_TRUE(w.SetTimer(2, 1));
    // The 1 ms timer is overdue before the first pump, and each of the three 5 ms tasks lasts
    // several more periods.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 3; ++i)
        hl.PostTask([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    hl.PumpMessages();
    // A second pump would deliver a timer message left over from the first.
    hl.PumpMessages();
    EXPECT_EQ(fired, 1);
    hl.UseRealTime(false);
}

TEST_F(MessageMapTest, CloseOfTheFrameEndsTheMessageLoop) {
    Window frame;
    ASSERT_TRUE(frame.Create(WindowKind::Frame, nullptr, Rect{0, 0, 100, 100}));
    // Posted before the loop starts, because RunMessageLoop keeps this thread until the frame has
    // closed.
    frame.PostMessage(WM_CLOSE);
    hl.UseRealTime(true);
    EXPECT_EQ(hl.RunMessageLoop(), 0);
    EXPECT_FALSE(frame.Exists());
}
} // namespace
