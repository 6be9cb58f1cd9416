// The headless driver: standard input to commands, events to standard output.
#include "ui/headless_driver.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/message_box.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/ui_resources.h"
#include "ui/command_line_words.h"
#include "ui/main_frame.h"

namespace {
// Shared by the detached reader thread and the driver's destructor. Both hold it through a
// shared_ptr, because the thread may still sit in a read after the driver is gone.
struct ReaderState {
    std::mutex mutex;
    bool stopped = false;
};
// Set by Start so that the destructor can reach the reader's state; it stays null when Start was
// never called.
std::shared_ptr<ReaderState> g_reader;

// Commands a browsing script names instead of numbering: back, forward, reload, stop,
// home, open, and clear history|cache|cookies|favorites.
unsigned NamedCommand(const std::vector<std::string>& w) {
    static const std::pair<const char*, unsigned> kNames[] = {
        {"back", ID_MOVE_BACK}, {"forward", ID_MOVE_FORWARD},
        {"reload", ID_RELOAD},  {"stop", ID_STOP},
        {"home", ID_HOME},      {"open", ID_FILE_OPEN},
    };
    static const std::pair<const char*, unsigned> kClear[] = {
        {"history", ID_HISTORY_CLEAR},
        {"cache", ID_CACHE_CLEAR},
        {"cookies", ID_COOKIES_CLEAR},
        {"favorites", ID_FAVORITES_CLEAR},
    };
    // The word count must fit as well as the word, so "back now" names nothing. The result 0 means
    // no match, and Execute goes on to its other commands.
    if (w.size() == 1)
        for (const auto& [name, id] : kNames)
            if (w[0] == name)
                return id;
    if (w.size() == 2 && w[0] == "clear")
        for (const auto& [name, id] : kClear)
            if (w[1] == name)
                return id;
    return 0;
}

// Accepts a word only when strtol uses it up: "12x" fails because the scan stops at the x. A minus
// sign passes, so callers that need an id or an index test for negative values themselves. A
// rejected word that is not empty may still have changed value.
bool ParseNumber(const std::string& text, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0';
}

bool ParseAnswer(const std::string& word, int& answer) {
    if (word == "yes")
        answer = IDYES;
    else if (word == "no")
        answer = IDNO;
    else if (word == "ok")
        answer = IDOK;
    else if (word == "cancel")
        answer = IDCANCEL;
    else {
        // Any other answer is given as its numeric button id.
        long n = 0;
        if (!ParseNumber(word, n))
            return false;
        answer = static_cast<int>(n);
    }
    return true;
}

// "ID=VALUE" into its parts.
bool SplitAssignment(const std::string& word, unsigned& id, std::string& value) {
    // The cut is at the first '=', so the value may hold more of them: "1001=a=b" gives 1001 and
    // "a=b". An empty id, as in "=x", is refused by ParseNumber.
    size_t eq = word.find('=');
    long n = 0;
    if (eq == std::string::npos || !ParseNumber(word.substr(0, eq), n) || n < 0)
        return false;
    id = static_cast<unsigned>(n);
    value = word.substr(eq + 1);
    return true;
}
} // namespace

HeadlessDriver::HeadlessDriver(HeadlessWindowSystem& system, CMainFrame& frame, std::ostream& out)
    : m_system(system), m_frame(frame), m_out(out) {
    // Every event is printed as it comes; nothing is kept to be read back.
    m_system.SetEventListener([this](const std::string& line) { Print(line); });
    m_system.KeepRecords(false);
    // A command that waits for a request's answer lets the next line be read, so Stop
    // or a close can reach the waiting browser.
    m_system.SetNestedLoopListener([this] {
        // The callback leaves the member before it runs, so a second nested wait within the same
        // command finds nothing left to release.
        if (auto release = std::move(m_release)) {
            m_release = nullptr;
            release();
        }
    });
    // This window is never shown by the driver; it serves as the receiver of the timer that wait
    // and sleep poll with.
    m_timerWindow = std::make_unique<Window>();
    m_timerWindow->Create(WindowKind::Child, nullptr, Rect{});
    m_timerWindow->OnMessage(WM_TIMER, [this](WParam, LParam) {
        uint64_t now = m_system.Now();
        bool finished = false;
        // Idleness is tested before the deadline, so a wait that meets both on the same tick
        // reports "idle" and not "timeout". For sleep m_waitForIdle is false, and the deadline
        // alone ends it without printing anything.
        if (m_waitForIdle && Idle()) {
            Print("idle");
            finished = true;
        } else if (now >= m_waitUntil) {
            if (m_waitForIdle)
                Print("timeout");
            finished = true;
        }
        if (finished) {
            m_timerWindow->KillTimer(1);
            m_waitForIdle = false;
            // The member is emptied before the call, so the next wait that done makes possible
            // starts without an old callback.
            auto done = std::move(m_pendingDone);
            m_pendingDone = nullptr;
            if (done)
                done();
        }
        return 0;
    });
}

HeadlessDriver::~HeadlessDriver() {
    // Once stopped is set under the lock, the reader posts no further task that would use this
    // driver.
    if (g_reader) {
        std::lock_guard lock(g_reader->mutex);
        g_reader->stopped = true;
    }
    // The listeners capture this driver and must not outlive it; record keeping is switched on
    // again, undoing the constructor's change.
    m_system.SetEventListener({});
    m_system.KeepRecords(true);
    m_system.SetNestedLoopListener({});
}

void HeadlessDriver::Print(const std::string& line) {
    m_out << line << '\n';
    // Flushing after each line lets a program at the other end of a pipe see an event as it
    // happens, not when a buffer fills.
    m_out.flush();
}

bool HeadlessDriver::Idle() const {
    // Without a probe the empty queue alone decides.
    return !m_system.HasPendingMessages() && (!m_isIdle || m_isIdle());
}

// The thread is detached and never joined, since a read can block for as long as the input stays
// open. For the same reason `in` must outlive the thread, not just this call.
void HeadlessDriver::Start(std::istream& in) {
    auto state = std::make_shared<ReaderState>();
    g_reader = state;
    HeadlessWindowSystem* system = &m_system;
    Window* frame = &m_frame;
    std::thread([state, system, frame, &in, this] {
        // The close signals go to the user-interface thread, not to this reader.
        BlockCloseSignalsInThisThread();
        std::string line;
        // One command at a time: the next line is read when this one has finished.
        while (std::getline(in, line)) {
            // Each command gets an event and a flag of its own, so a late release from an earlier
            // command cannot wake the reader during a later one.
            auto done = std::make_shared<AutoResetEvent>();
            auto released = std::make_shared<std::atomic<bool>>(false);
            // The command may be released early (a nested wait): only once in all.
            std::function<void()> release = [done, released] {
                // Both the nested loop listener and the normal end of the command may call this;
                // exchange lets just the first one set the event.
                if (!released->exchange(true))
                    done->Set();
            };
            {
                // The lock covers the test and the post together; otherwise the driver could be
                // destroyed between them and the task would run on a dead object.
                std::lock_guard lock(state->mutex);
                if (state->stopped)
                    return;
                system->PostTask([this, line, release] {
                    m_release = release;
                    bool finished = Execute(line, release);
                    // For wait and sleep the release lives on in m_pendingDone, so clearing it
                    // here loses nothing.
                    m_release = nullptr;
                    if (finished)
                        release();
                });
            }
            // The lock is already given up here, so the destructor can take it while a command is
            // still running.
            done->Wait();
        }
        // The end of the input closes the browser the normal way.
        std::lock_guard lock(state->mutex);
        if (!state->stopped)
            frame->PostMessage(WM_CLOSE);
    }).detach();
}

// Only wait and sleep keep `done` and answer false. Every other path, errors included, answers
// true and leaves the release to the caller, so a bad line does not hold up the reader.
bool HeadlessDriver::Execute(const std::string& line, std::function<void()> done) {
    std::vector<std::string> w = SplitCommandWords(line);
    if (w.empty() || w[0][0] == '#')
        return true;
    const std::string& cmd = w[0];
    auto error = [&](const std::string& why) {
        Print("error " + why + ": " + line);
        return true;
    };
    // A missing or non-numeric word gives nullptr, so a pane that was found also proves that
    // w[index] exists; the commands below rely on this when they print w[1].
    auto pane = [&](size_t index) -> HeadlessHtmlPane* {
        long id = 0;
        if (w.size() <= index || !ParseNumber(w[index], id))
            return nullptr;
        return m_system.FindPane(static_cast<unsigned>(id));
    };
    if (cmd == "url") {
        // The text comes from the raw line, not the words, so an unquoted address with blanks
        // stays whole: "url a b" puts "a b" into the box.
        std::string text = line.substr(line.find("url") + 3);
        while (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        if (w.size() == 2)
            text = w[1]; // a quoted address keeps its blanks
        m_frame.GetUrlBox().TextFromUser(AnsiToWide(text));
        Print("urlbox " + text);
    } else if (cmd == "enter") {
        if (!m_frame.UrlBoxEnter())
            Print("disabled 32790");
    } else if (const unsigned named = NamedCommand(w); named != 0) {
        if (!m_frame.ExecuteCommand(named))
            Print("disabled " + std::to_string(named));
    } else if (cmd == "fav") {
        Menu* menu = m_frame.GetMenu();
        if (w.size() != 2 || !menu)
            return error("usage: fav TEXT");
        std::u16string text = AnsiToWide(w[1]);
        unsigned id = 0;
        // Texts must be equal in full, and the !id test keeps the first match when several items
        // share one text.
        for (unsigned item : menu->CommandIds())
            if (const MenuItem* mi = menu->FindItem(item); mi && mi->text == text && !id)
                id = item;
        if (!id)
            Print("nofav " + w[1]);
        else if (!m_frame.ExecuteCommand(id))
            Print("disabled " + std::to_string(id));
    } else if (cmd == "command" || cmd == "state") {
        long id = 0;
        if (w.size() != 2 || !ParseNumber(w[1], id))
            return error("usage: " + cmd + " ID");
        if (cmd == "state") {
            // Asks for the command's state without running it. A command that no target handles is
            // reported as disabled, and the check part is printed only when the handler set one.
            CommandUI ui;
            ui.id = static_cast<unsigned>(id);
            bool handled = m_frame.UpdateCommand(ui);
            Print("state " + w[1] + (handled && ui.enabled ? " enabled" : " disabled") +
                  (ui.checked ? (*ui.checked ? " checked" : " unchecked") : ""));
        } else if (!m_frame.ExecuteCommand(static_cast<unsigned>(id))) {
            Print("disabled " + w[1]);
        }
    } else if (cmd == "link" || cmd == "linkindex") {
        HeadlessHtmlPane* p = pane(1);
        if (!p || w.size() != 3)
            return error("usage: " + cmd + " PANE HREF|N");
        long n = 0;
        // For linkindex, a word that is no number or is negative never reaches the pane and ends
        // as "nolink", not as a usage error.
        bool ok = cmd == "link" ? p->ActivateLink(w[2])
                                : ParseNumber(w[2], n) && n >= 0 && p->ActivateLinkIndex(n);
        if (!ok)
            Print("nolink " + w[1] + " " + w[2]);
    } else if (cmd == "submit") {
        HeadlessHtmlPane* p = pane(1);
        long form = 0;
        if (!p || w.size() < 3 || !ParseNumber(w[2], form) || form < 0)
            return error("usage: submit PANE FORM [NAME=VALUE...] [--button NAME]");
        std::vector<HeadlessHtmlPane::FormField> values;
        std::string button;
        for (size_t i = 3; i < w.size(); ++i) {
            // As the last word, "--button" has no name after it and falls through to the field
            // test, which rejects it for lacking '='. Nothing is submitted until all words have
            // been read.
            if (w[i] == "--button" && i + 1 < w.size()) {
                button = w[++i];
                continue;
            }
            size_t eq = w[i].find('=');
            if (eq == std::string::npos)
                return error("field without =");
            // The first '=' divides name and value: "q=" sends an empty value, "q=a=b" the value
            // "a=b".
            values.push_back({w[i].substr(0, eq), w[i].substr(eq + 1)});
        }
        if (!p->SubmitForm(static_cast<size_t>(form), values, button))
            Print("noform " + w[1] + " " + w[2]);
    } else if (cmd == "text" || cmd == "links") {
        HeadlessHtmlPane* p = pane(1);
        if (!p)
            return error("no such pane");
        if (cmd == "text") {
            Print("text " + w[1] + " " + p->PlainText());
        } else {
            std::string all;
            for (const std::string& href : p->Links())
                all += " " + href;
            Print("links " + w[1] + all);
        }
    } else if (cmd == "find") {
        // Types the rest of the line (or one quoted word) into the pane's open find bar
        // and presses Enter.
        HeadlessHtmlPane* p = pane(1);
        if (!p || w.size() < 3)
            return error("usage: find PANE TEXT");
        std::string text = w[2];
        if (w.size() > 3) {
            // Looks for the pane number behind the command word and takes all that follows, so
            // runs of blanks survive. In "find 3 a  b" the number is at 5, at becomes 6, and the
            // text starts at 7 as "a  b".
            size_t at = line.find(w[1], line.find("find") + 4) + w[1].size();
            text = line.substr(line.find_first_not_of(' ', at));
        }
        if (!p->EnterFindText(text))
            Print("nofindbar " + w[1]);
    } else if (cmd == "msgbox") {
        if (w.size() < 2)
            return error("usage: msgbox ANSWER...");
        for (size_t i = 1; i < w.size(); ++i) {
            int answer = 0;
            if (!ParseAnswer(w[i], answer))
                return error("bad answer " + w[i]);
            // Answers are queued as they are read, so those before a bad word stay queued even
            // though the line ends in an error.
            m_system.QueueMessageBoxAnswer(answer);
        }
    } else if (cmd == "dialog") {
        long id = 0;
        if (w.size() < 2 || !ParseNumber(w[1], id))
            return error("usage: dialog ID STEP...");
        // The steps collect in a local script that is queued only after the last one parsed; an
        // error on the way queues nothing.
        DialogScript script;
        script.templateId = static_cast<unsigned>(id);
        for (size_t i = 2; i < w.size(); ++i) {
            const std::string& step = w[i];
            unsigned cid = 0;
            std::string value;
            if (step == "ok") {
                script.Ok();
            } else if (step == "cancel") {
                script.Cancel();
            } else if (i + 1 < w.size() && (step == "set" || step == "check" || step == "select" ||
                                            step == "tree" || step == "expand")) {
                // The step takes the next word as its argument. The test of i + 1 above guarantees
                // that word; a step without one ends as "unknown step".
                if (!SplitAssignment(w[++i], cid, value))
                    return error("expected ID=VALUE after " + step);
                using Op = DialogScript::Op;
                Op op = step == "set"      ? Op::SetText
                        : step == "check"  ? Op::SetCheck
                        : step == "select" ? Op::Select
                        : step == "tree"   ? Op::SelectTree
                                           : Op::ExpandTree;
                script.steps.push_back({op, cid, AnsiToWide(value)});
            } else if (step == "click" && i + 1 < w.size()) {
                long n = 0;
                if (!ParseNumber(w[++i], n))
                    return error("click needs an id");
                script.Click(static_cast<unsigned>(n));
            } else {
                return error("unknown step " + step);
            }
        }
        m_system.QueueDialogScript(std::move(script));
    } else if (cmd == "key" || cmd == "tap") {
        // "key NAME" and "tap 8|9" also reach the desktop keys once the filter lets
        // them through.
        unsigned modifiers = 0;
        int key = 0;
        // "tap 8" becomes the key name "mouse8". With no second word the name stays empty and key
        // stays 0, so the input goes to the filter and no further.
        std::string name = w.size() > 1 ? (cmd == "tap" ? "mouse" + w[1] : w[1]) : "";
        if (w.size() > 2 || (!name.empty() && !ParseKeyName(name, modifiers, key)))
            return error("usage: key [NAME] or tap [8|9]");
        bool alt = (modifiers & AcceleratorEntry::Alt) != 0;
        // The input filter comes first, and what it consumes never reaches the desktop keys. A key
        // with Alt is sent as WM_SYSKEYDOWN, as Windows does.
        if (FilterInput(cmd == "key" ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : WM_LBUTTONDOWN)) {
            Print("consumed " + cmd);
        } else if (key) {
            unsigned id = 0;
            switch (m_frame.DesktopKey(modifiers, key, &id)) {
            case FrameWindow::KeyAction::Posted:
                Print(cmd + " " + w[1] + " command " + std::to_string(id));
                break;
            case FrameWindow::KeyAction::Disabled:
                Print("disabled " + std::to_string(id));
                break;
            case FrameWindow::KeyAction::NotBound:
                Print(cmd + " " + w[1] + " unbound");
                break;
            case FrameWindow::KeyAction::FocusedUrlBox:
                break; // the URL box reports its focus
            }
        }
    } else if (cmd == "wait" || cmd == "sleep") {
        // The number is the time limit for wait and the whole duration for sleep, so a plain
        // "sleep" ends at the first timer tick.
        long ms = cmd == "wait" ? 30000 : 0;
        if (w.size() > 1 && (!ParseNumber(w[1], ms) || ms < 0))
            return error("usage: " + cmd + " [MS]");
        m_waitForIdle = cmd == "wait";
        m_waitUntil = m_system.Now() + static_cast<uint64_t>(ms);
        // From here the timer handler owns the callback; answering false keeps the caller from
        // releasing the reader before the wait is over.
        m_pendingDone = std::move(done);
        m_timerWindow->SetTimer(1, 20);
        return false;
    } else if (cmd == "quit") {
        // Posted, not sent, so this command returns before the close is handled.
        m_frame.PostMessage(WM_CLOSE);
    } else {
        return error("unknown command");
    }
    return true;
}
