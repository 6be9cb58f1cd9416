// The headless window system: a locked queue, a clock, scripted answers, records.
#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_events.h"
#include "platform/headless/headless_peers.h"
#include "platform/message_box.h"
#include "platform/text.h"

// Stands in for a real window system: tasks and timers sit in lists guarded by m_mutex, and
// PumpMessages runs the tasks one by one with the lock released. Time is either the steady clock,
// where pumping posts the timers that are due, or a virtual clock that moves only in AdvanceClock.
// Message boxes take their answers from a queue instead of a user, and what happens is reported
// through Event. The main loop and the nested loops both alternate between pumping and waiting on
// m_cond, which PostTask and QuitMessageLoop notify.
HeadlessWindowSystem::HeadlessWindowSystem() = default;
HeadlessWindowSystem::~HeadlessWindowSystem() = default;

HeadlessWindowSystem* Headless() {
    WindowSystem* system = CurrentWindowSystem();
    if (!system || system->Kind() != WindowBackend::Headless)
        return nullptr;
    // The cast is valid only because Kind was checked just above.
    return static_cast<HeadlessWindowSystem*>(system);
}

HeadlessWindowSystem& InstallHeadless() {
    auto system = std::make_unique<HeadlessWindowSystem>();
    HeadlessWindowSystem& ref = *system;
    InstallWindowSystem(std::move(system));
    // Moving the unique_ptr does not move the object, so the reference stays good for as long as
    // the system is installed.
    return ref;
}

std::unique_ptr<WindowSystem> MakeHeadlessWindowSystem() {
    auto system = std::make_unique<HeadlessWindowSystem>();
    system->UseRealTime(true);
    return system;
}

std::unique_ptr<WindowPeer> HeadlessWindowSystem::CreatePeer(Window& window, WindowKind kind,
                                                             Window* parent, const Rect& rect,
                                                             const std::u16string& name) {
    if (kind == WindowKind::Frame)
        return std::make_unique<HeadlessFramePeer>(*this, window, rect, name);
    return std::make_unique<HeadlessPeer>(*this, window, rect, name);
}

void HeadlessWindowSystem::PostTask(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_cond.notify_all();
}

bool HeadlessWindowSystem::HasPendingMessages() const {
    std::lock_guard lock(m_mutex);
    return !m_tasks.empty();
}

bool HeadlessWindowSystem::WaitForMessage(uint32_t milliseconds) {
    std::unique_lock lock(m_mutex);
    // The condition is tested under the lock before sleeping, so a task posted just before the
    // call is not missed. The result is false only when the time runs out with no task and no
    // quit.
    return m_cond.wait_for(lock, std::chrono::milliseconds(milliseconds),
                           [this] { return !m_tasks.empty() || m_quit; });
}

// Runs tasks until the queue is empty or the limit is reached, and returns how many ran. Tasks
// posted by a running task count too and run in the same call.
size_t HeadlessWindowSystem::PumpMessages(size_t limit) {
    size_t ran = 0;
    while (ran < limit) {
        if (m_realTime) {
            // Due timers join the queue as WM_TIMER messages.
            uint64_t now = Now();
            // Due timers are collected under the lock and posted after it is released, since
            // PostTask takes the same lock.
            std::vector<std::pair<Window*, unsigned>> due;
            {
                std::lock_guard lock(m_mutex);
                for (Timer& t : m_timers) {
                    // At most one WM_TIMER of a timer waits in the queue, however long
                    // the tasks before it take.
                    if (t.due <= now && !t.pending) {
                        due.emplace_back(t.window, t.id);
                        t.pending = true;
                        // Counted from now and not from the old due time, so a late timer does not
                        // fire in a burst to catch up. With a period of 100, due at 500 and seen
                        // at 730, it is next due at 830.
                        t.due = now + t.period;
                    }
                }
            }
            for (auto& [window, id] : due)
                PostTimer(window, id);
        }
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty())
                break;
            // The task leaves the queue before it runs, so a nested loop started inside it can
            // pump the rest without running it twice.
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        ++ran;
    }
    return ran;
}

void HeadlessWindowSystem::UseRealTime(bool real) {
    m_realTime = real;
}

uint64_t HeadlessWindowSystem::Now() const {
    return m_realTime ? SteadyMilliseconds() : m_virtualNow;
}

bool HeadlessWindowSystem::SetTimer(Window* window, unsigned id, unsigned milliseconds) {
    std::lock_guard lock(m_mutex);
    // A period of 0 would leave the timer due at the same instant again and again while
    // AdvanceClock steps through it.
    unsigned period = std::max(1u, milliseconds);
    uint64_t due = (m_realTime ? SteadyMilliseconds() : m_virtualNow) + period;
    for (Timer& t : m_timers) {
        if (t.window == window && t.id == id) {
            // Setting a timer that already runs restarts it with the new period instead of adding
            // a second entry, so a window and id name one timer.
            t.period = period;
            t.due = due;
            return true;
        }
    }
    m_timers.push_back(Timer{window, id, period, due});
    return true;
}

void HeadlessWindowSystem::PostTimer(Window* window, unsigned id) {
    PostTask([this, window, id] {
        {
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) {
                return t.window == window && t.id == id;
            });
            // A timer killed (or its window gone) since: its message goes with it.
            if (it == m_timers.end())
                return;
            // Cleared before the message is sent, so the timer may be queued again while its
            // handler is still running, for example inside a nested loop.
            it->pending = false;
        }
        // Sent with the lock released, because a WM_TIMER handler may well call SetTimer or
        // KillTimer, which lock it themselves.
        window->SendMessage(WM_TIMER, id, 0);
    });
}

bool HeadlessWindowSystem::KillTimer(Window* window, unsigned id) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

// Removes the timers of a window that is going away. A WM_TIMER already queued then finds no entry
// in PostTimer's task and leaves the window pointer alone.
void HeadlessWindowSystem::ForgetWindow(Window* window) {
    std::lock_guard lock(m_mutex);
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [&](const Timer& t) { return t.window == window; }),
                   m_timers.end());
}

bool HeadlessWindowSystem::IsTimerRunning(const Window* window, unsigned id) const {
    std::lock_guard lock(m_mutex);
    for (const Timer& t : m_timers)
        if (t.window == window && t.id == id)
            return true;
    return false;
}

// Milliseconds until the earliest timer, 0 if one is overdue, or UINT64_MAX if there are none. The
// comparison comes before the subtraction because the values are unsigned: due 120 at time 150
// must give 0, not a huge wrapped number.
uint64_t HeadlessWindowSystem::NextTimerDue() const {
    std::lock_guard lock(m_mutex);
    uint64_t now = m_realTime ? SteadyMilliseconds() : m_virtualNow;
    uint64_t next = UINT64_MAX;
    for (const Timer& t : m_timers)
        next = std::min(next, t.due > now ? t.due - now : 0);
    return next;
}

// Moves the virtual clock forward and fires the timers on the way in order of due time, pumping
// after each so that handlers see the time at which their timer was due. With one timer of period
// 100 due at 100, advancing from 0 by 250 fires it at 100 and 200, and leaves the clock at 250
// with the timer due at 300.
void HeadlessWindowSystem::AdvanceClock(uint64_t milliseconds) {
    PumpMessages();
    uint64_t target = m_virtualNow + milliseconds;
    for (int guard = 0; guard < 1000000; ++guard) {
        Window* window = nullptr;
        unsigned id = 0;
        {
            std::lock_guard lock(m_mutex);
            Timer* first = nullptr;
            // The earliest timer is looked up afresh on each round, since the handlers just run
            // may have added, reset or killed timers. Of two due at the same time, the one earlier
            // in the list goes first.
            for (Timer& t : m_timers)
                if (t.due <= target && (!first || t.due < first->due))
                    first = &t;
            if (!first)
                break;
            m_virtualNow = std::max(m_virtualNow, first->due);
            // Steps from the old due time, unlike the real clock, so no firing is skipped however
            // far the clock is advanced.
            first->due += first->period;
            first->pending = true;
            window = first->window;
            id = first->id;
        }
        PostTimer(window, id);
        PumpMessages();
    }
    m_virtualNow = target;
    PumpMessages();
}

int HeadlessWindowSystem::RunMessageLoop() {
    while (!m_quit) {
        PumpMessages();
        if (m_quit)
            break;
        uint64_t next = NextTimerDue();
        // Sleeps until the next timer but for 50 ms at most; with no timers the UINT64_MAX is cut
        // down to 50.
        WaitForMessage(static_cast<uint32_t>(std::min<uint64_t>(next, 50)));
    }
    PumpMessages();
    return m_exitCode;
}

void HeadlessWindowSystem::RunNestedLoop(const std::function<bool()>& finished,
                                         const std::function<void()>& cancel) {
    // Only the address is kept, so the cancel function must live until this call returns. Nested
    // loops end in reverse order, which is why the last entry is the right one to pop.
    m_nestedCancels.push_back(&cancel);
    if (m_cancelNested && cancel)
        cancel(); // the window is closing: nothing new waits
    if (m_nestedListener)
        m_nestedListener();
    while (!finished()) {
        PumpMessages();
        if (finished())
            break;
        // Whatever ends the wait posts a task, which wakes this; on real time the next
        // timer does too (the virtual clock only moves when a test moves it).
        uint64_t next = m_realTime ? NextTimerDue() : UINT64_MAX;
        WaitForMessage(static_cast<uint32_t>(std::clamp<uint64_t>(next, 1, 1000)));
    }
    m_nestedCancels.pop_back();
}

void HeadlessWindowSystem::CancelModal() {
    if (m_nestedCancels.empty())
        return;
    m_cancelNested = true;
    // Walks a copy, because a cancel function may start or end a nested loop and so change the
    // list.
    for (const std::function<void()>* cancel : std::vector(m_nestedCancels))
        if (*cancel)
            (*cancel)();
}

void HeadlessWindowSystem::QuitMessageLoop(int exitCode) {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock that WaitForMessage holds while testing m_quit, so a waiting loop
        // cannot miss the wake-up.
        m_quit = true;
        m_exitCode = exitCode;
    }
    m_cond.notify_all();
    Event("quit " + std::to_string(exitCode));
}

void HeadlessWindowSystem::QueueMessageBoxAnswer(int answer) {
    m_boxAnswers.push_back(answer);
}

void HeadlessWindowSystem::QueueDialogScript(DialogScript script) {
    m_dialogScripts.push_back(std::move(script));
}

namespace {
const char* TypeName(unsigned type) {
    return (type & 0xF) == MB_YESNO ? "yesno" : "ok";
}
} // namespace

int HeadlessWindowSystem::MessageBox(unsigned stringId, const std::u16string& text, unsigned type) {
    bool yesNo = (type & 0xF) == MB_YESNO;
    int answer = yesNo ? IDNO : IDOK;
    if (!m_boxAnswers.empty()) {
        // An OK box uses up a queued answer as well, although it returns IDOK. With a single IDYES
        // queued, an OK box followed by a yes/no box gives IDOK and then the default IDNO.
        answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
        if (!yesNo)
            answer = IDOK; // an OK box has only the one button
    }
    if (m_keepRecords)
        m_boxes.push_back(MessageBoxRecord{stringId, text, type, answer});
    Event("msgbox " + std::to_string(stringId) + " " + TypeName(type) + " -> " +
          std::to_string(answer) + " " + EscapeEventText(text));
    return answer;
}

void HeadlessWindowSystem::CopyText(const std::string& text) {
    Event("clipboard " + text);
}

void HeadlessWindowSystem::Beep(unsigned type) {
    if (m_keepRecords)
        m_beeps.push_back(type);
    Event("beep " + std::to_string(type));
}

void HeadlessWindowSystem::SetWaitCursor(bool shown) {
    m_waitCursor = shown ? 1 : 0;
    Event(shown ? "cursor wait" : "cursor arrow");
}

void HeadlessWindowSystem::ClearRecords() {
    m_boxes.clear();
    m_dialogs.clear();
    m_beeps.clear();
    m_events.clear();
}

void HeadlessWindowSystem::SetEventListener(std::function<void(const std::string&)> listener) {
    m_listener = std::move(listener);
}

void HeadlessWindowSystem::KeepRecords(bool keep) {
    m_keepRecords = keep;
    if (!keep)
        ClearRecords();
}

void HeadlessWindowSystem::Event(const std::string& line) {
    if (m_keepRecords) {
        // Half is dropped at once so that the costly move of the remaining lines happens only once
        // in 50000 events.
        if (m_events.size() >= 100000) // a long run keeps only its recent events
            m_events.erase(m_events.begin(), m_events.begin() + 50000);
        m_events.push_back(line);
    }
    if (m_listener)
        m_listener(line);
}

HeadlessHtmlPane* HeadlessWindowSystem::FindPane(unsigned id) const {
    // Searched from the newest, so of several panes with the same id the one created last is
    // found.
    for (auto it = m_panes.rbegin(); it != m_panes.rend(); ++it)
        if ((*it)->GetId() == id)
            return *it;
    return nullptr;
}

void HeadlessWindowSystem::PaneCreated(HeadlessHtmlPane* pane) {
    m_panes.push_back(pane);
}

void HeadlessWindowSystem::PaneDestroyed(HeadlessHtmlPane* pane) {
    m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pane), m_panes.end());
}
