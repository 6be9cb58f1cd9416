// The headless window system: no display. Tests (and `wavelark --headless`) pump its
// message queue, advance its clock, answer its message boxes and dialogs from a script,
// and read what happened from its records and events.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/html_pane.h"
#include "platform/window_system.h"

class HeadlessHtmlPane;
class EnginePaneDocument;

// What one dialog does when it is shown: steps applied in order, ending in OK or
// Cancel. An OK that fails validation goes on with the next step; a script that runs
// out of steps cancels the dialog.
struct DialogScript {
    enum class Op { SetText, SetCheck, Click, Select, SelectTree, ExpandTree, Ok, Cancel };
    struct Step {
        Op op = Op::Ok;
        unsigned id = 0;
        std::u16string value; // text; "1"/"0" for SetCheck; index for Select; item text path
    };
    unsigned templateId = 0; // 0: whichever dialog comes next
    std::vector<Step> steps;

    DialogScript& Set(unsigned id, const std::u16string& text);
    DialogScript& Check(unsigned id, bool on);
    DialogScript& Click(unsigned id);
    DialogScript& Select(unsigned id, int index);
    DialogScript& Ok();
    DialogScript& Cancel();
};

struct MessageBoxRecord {
    unsigned stringId = 0; // 0 for a literal text
    std::u16string text;
    unsigned type = 0;
    int answer = 0;
};

struct DialogRecord {
    unsigned templateId = 0;
    std::u16string caption;
    int result = 0;
    // Every control with an id and its final value (text, or "1"/"0" for checks).
    std::vector<std::pair<unsigned, std::u16string>> values;
};

class HeadlessWindowSystem : public WindowSystem {
  public:
    HeadlessWindowSystem();
    ~HeadlessWindowSystem() override;

    WindowBackend Kind() const override { return WindowBackend::Headless; }
    std::unique_ptr<WindowPeer> CreatePeer(Window& window, WindowKind kind, Window* parent,
                                           const Rect& rect, const std::u16string& name) override;
    std::unique_ptr<Window> CreateHtmlPane(Window& parent, unsigned id, const std::u16string& name,
                                           const Rect& rect) override;
    int RunModalDialog(Dialog& dialog) override;
    void PostTask(std::function<void()> task) override;
    int RunMessageLoop() override; // real time; returns after QuitMessageLoop
    void QuitMessageLoop(int exitCode) override;
    int MessageBox(unsigned stringId, const std::u16string& text, unsigned type) override;
    void Beep(unsigned type) override;
    void SetWaitCursor(bool shown) override;
    void CopyText(const std::string& text) override; // the event "clipboard <text>"
    // Only the nested loops count as modal here: dialogs and boxes answer at once.
    int ModalDepth() const override { return static_cast<int>(m_nestedCancels.size()); }
    void CancelModal() override;
    void RunNestedLoop(const std::function<bool()>& finished,
                       const std::function<void()>& cancel) override;
    // Called when a nested loop begins (the driver reads its next command then).
    void SetNestedLoopListener(std::function<void()> listener) {
        m_nestedListener = std::move(listener);
    }

    // The queue: runs posted messages and tasks and due timers; answers how many ran.
    // Messages posted while pumping run in the same call (bounded by `limit`).
    size_t PumpMessages(size_t limit = 100000);
    bool HasPendingMessages() const;
    // Waits (real time) up to `milliseconds` for something to be posted.
    bool WaitForMessage(uint32_t milliseconds);
    bool QuitRequested() const { return m_quit; }
    int ExitCode() const { return m_exitCode; }

    // The clock of the timers: virtual (tests advance it) by default; real time in the
    // `--headless` program.
    void UseRealTime(bool real);
    uint64_t Now() const;
    // Moves the virtual clock on by `milliseconds`, firing the timers that fall due on
    // the way, in time order (posted as WM_TIMER and pumped).
    void AdvanceClock(uint64_t milliseconds);
    // Milliseconds until the next timer falls due; UINT64_MAX when none runs.
    uint64_t NextTimerDue() const;
    bool IsTimerRunning(const Window* window, unsigned id) const;

    // Scripts.
    void QueueMessageBoxAnswer(int answer);
    void QueueDialogScript(DialogScript script);
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_boxes; }
    const std::vector<DialogRecord>& Dialogs() const { return m_dialogs; }
    const std::vector<unsigned>& Beeps() const { return m_beeps; }
    bool WaitCursorShown() const { return m_waitCursor > 0; }
    void ClearRecords();

    // Events, one line each ("pane 103 addtext <text>", "urlbox <text>", "msgbox 109
    // yesno -> 6", "dialog 140 ok", "menu ...", "title ..."), as the driver prints them.
    void SetEventListener(std::function<void(const std::string&)> listener);
    void Event(const std::string& line);
    const std::vector<std::string>& Events() const { return m_events; }
    // Whether the events, message boxes, dialogs, beeps and what each pane was sent are
    // kept for reading back (on by default, for the tests). The `--headless` program
    // prints every event as it comes and reads nothing back: it keeps none of them.
    void KeepRecords(bool keep);
    bool KeepsRecords() const { return m_keepRecords; }
    // Whether an event is kept or printed: when not, its text need not be made.
    bool WantsEvents() const { return m_keepRecords || static_cast<bool>(m_listener); }

    // The most recently created live pane with child id `id`; nullptr when none.
    HeadlessHtmlPane* FindPane(unsigned id) const;
    void PaneCreated(HeadlessHtmlPane* pane);
    void PaneDestroyed(HeadlessHtmlPane* pane);

    // For peers.
    bool SetTimer(Window* window, unsigned id, unsigned milliseconds);
    bool KillTimer(Window* window, unsigned id);
    void ForgetWindow(Window* window);

  private:
    struct Timer {
        Window* window;
        unsigned id;
        unsigned period;
        uint64_t due;
        bool pending = false; // a WM_TIMER is queued and not yet delivered
    };
    // Queues one WM_TIMER for the timer; it is delivered only while the timer runs.
    void PostTimer(Window* window, unsigned id);
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<std::function<void()>> m_tasks;
    std::vector<Timer> m_timers;
    bool m_realTime = false;
    uint64_t m_virtualNow = 0;
    bool m_quit = false;
    int m_exitCode = 0;
    std::deque<int> m_boxAnswers;
    std::deque<DialogScript> m_dialogScripts;
    std::vector<MessageBoxRecord> m_boxes;
    std::vector<DialogRecord> m_dialogs;
    std::vector<unsigned> m_beeps;
    int m_waitCursor = 0;
    std::vector<std::string> m_events;
    bool m_keepRecords = true;
    std::function<void(const std::string&)> m_listener;
    std::vector<HeadlessHtmlPane*> m_panes;
    std::vector<const std::function<void()>*> m_nestedCancels; // innermost last
    bool m_cancelNested = false;
    std::function<void()> m_nestedListener;
};

// The installed window system when it is the headless one; nullptr otherwise.
HeadlessWindowSystem* Headless();
// Installs a fresh headless window system and answers it (tests).
HeadlessWindowSystem& InstallHeadless();

// A pane that records what it is sent, parses the page when it ends and reports its
// images and links as the display pane does.
class HeadlessHtmlPane : public Window {
  public:
    struct Record {
        unsigned message = 0;
        std::string text; // 8-bit text (UTF-16 texts converted), anchor names
        uint32_t cookie = 0;
        int width = 0, height = 0;
    };
    struct Image {
        uint32_t cookie = 0;
        std::string src, alt;
        int width = 0, height = 0; // placeholder size from the attributes (0: unknown)
        enum class State { Pending, Shown, Failed } state = State::Pending;
        int shownWidth = 0, shownHeight = 0;
    };
    struct FormField {
        std::string name, value;
    };

    // The messages since the last WM_SETTEXT (that one included), in order.
    virtual const std::vector<Record>& Messages() const = 0;
    virtual void ClearMessages() = 0;
    // The page text received since the last clear.
    virtual const std::string& Source() const = 0;
    virtual bool Ended() const = 0;
    virtual const std::vector<Image>& Images() const = 0;
    // The links (href of each <a href>) in document order.
    virtual std::vector<std::string> Links() const = 0;
    // The text of the page as laid out (body text, one space between words).
    virtual std::string PlainText() const = 0;
    virtual std::string Title() const = 0;
    // Raises NM_HOTSPOT as a click on the first link with this href (or a '#' target);
    // false when the page has no such link.
    virtual bool ActivateLink(const std::string& href) = 0;
    virtual bool ActivateLinkIndex(size_t index) = 0;
    // Fills form `formIndex` (fields by name; check boxes and radios take their value
    // to check them, "" to clear) and submits it with submit button `submitName` (""
    // for the first or none): raises NM_HOTSPOT as the display pane does.
    virtual bool SubmitForm(size_t formIndex, const std::vector<FormField>& values,
                            const std::string& submitName = {}) = 0;
    virtual size_t FormCount() const = 0;
    // The anchor last scrolled to ("" when none), and whether it was found.
    virtual const std::string& ScrolledTo() const = 0;
    virtual bool ScrollFound() const = 0;
    virtual bool ShrinkEnabled() const = 0;
    // The page engine's document behind the pane, for the layout tests.
    virtual EnginePaneDocument* EngineDocument() { return nullptr; }

    // Find in page and text zoom, as on the display: the pane's scroll position (anchors,
    // find steps and zoom move it), its find bar and the matches.
    struct FindState {
        bool barOpen = false;
        std::string text, status; // status as the bar shows it: "2 of 5", "not found"
        size_t count = 0;
        int current = -1;               // 0-based; -1 for none
        std::vector<Rect> currentBoxes; // the current match's boxes, page coordinates
    };
    virtual int ScrollY() const = 0;
    virtual FindState Find() = 0;
    // Types `text` into the open find bar and presses Enter; false while the bar is closed.
    virtual bool EnterFindText(const std::string& text) = 0;
    virtual int ZoomPercent() const = 0;
};
