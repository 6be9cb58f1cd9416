// Message maps and command routing of the browser's windows.
#include "platform/window.h"

#include <mutex>
#include <unordered_map>

#include "platform/window_system.h"

namespace {
// Routes messages and commands to the handlers registered on a window, and passes geometry, text
// and timer calls on to its native peer. Sent and posted messages both end in Dispatch, which
// tries the notification handler, the control handlers, the command chain and the message map
// before the default handling. A registry of live windows, guarded by this mutex, lets a posted
// message find out whether its target still exists. Create must succeed before the peer calls have
// an effect; without a peer they do nothing or answer false or empty values.
std::mutex g_aliveMutex;
// Live windows with their serial numbers: a posted message checks both, so a new
// window that happens to reuse a dead one's address never receives its messages.
std::unordered_map<const Window*, uint64_t>& AliveSet() {
    // Built on first use, so it is ready even for a window constructed during static
    // initialisation. Callers hold g_aliveMutex while they use the map.
    static std::unordered_map<const Window*, uint64_t> alive;
    return alive;
}
// Starts at 1, so the 0 that SerialOf gives for an unregistered window never matches an entry.
uint64_t g_nextSerial = 1;

bool IsSameWindowAlive(const Window* window, uint64_t serial) {
    std::lock_guard lock(g_aliveMutex);
    auto it = AliveSet().find(window);
    return it != AliveSet().end() && it->second == serial;
}

uint64_t SerialOf(const Window* window) {
    std::lock_guard lock(g_aliveMutex);
    auto it = AliveSet().find(window);
    return it == AliveSet().end() ? 0 : it->second;
}
} // namespace

bool IsWindowAlive(const Window* window) {
    std::lock_guard lock(g_aliveMutex);
    return AliveSet().count(window) != 0;
}

void CommandTarget::OnCommand(unsigned id, CommandHandler handler, UpdateHandler update) {
    m_commands[id] = Entry{std::move(handler), std::move(update)};
}

void CommandTarget::SetCommandChain(std::vector<CommandTarget*> chain) {
    m_chain = std::move(chain);
}

bool CommandTarget::HandlesCommand(unsigned id) const {
    auto it = m_commands.find(id);
    return it != m_commands.end() && it->second.handler;
}

bool CommandTarget::UpdateCommand(CommandUI& ui) {
    auto tryTarget = [&](CommandTarget* target) {
        auto it = target->m_commands.find(ui.id);
        // The first target with a handler decides, even if its rule disables the command; later
        // targets are not asked.
        if (it == target->m_commands.end() || !it->second.handler)
            return false;
        // Set before the rule runs, so a command without a rule counts as enabled whatever the
        // caller left in ui.
        ui.enabled = true;
        if (it->second.update)
            it->second.update(ui);
        return true;
    };
    // A chain replaces the default target: this object is then tried only if the chain lists it.
    if (m_chain.empty()) {
        if (tryTarget(this))
            return true;
    } else {
        for (CommandTarget* target : m_chain)
            if (target && tryTarget(target))
                return true;
    }
    ui.enabled = false;
    return false;
}

bool CommandTarget::ExecuteCommand(unsigned id) {
    CommandUI ui;
    ui.id = id;
    // The rule is asked again on every execution, so a command disabled since the last update does
    // not run.
    if (!UpdateCommand(ui) || !ui.enabled)
        return false;
    auto run = [&](CommandTarget* target) {
        auto it = target->m_commands.find(id);
        if (it == target->m_commands.end() || !it->second.handler)
            return false;
        auto handler = it->second.handler; // the handler may replace the map entry
        handler();
        return true;
    };
    if (m_chain.empty())
        return run(this);
    for (CommandTarget* target : m_chain)
        if (target && run(target))
            return true;
    return false;
}

Window::Window() {
    std::lock_guard lock(g_aliveMutex);
    AliveSet()[this] = g_nextSerial++;
}

Window::~Window() {
    {
        // Erased first, so messages still in the queue are dropped. The lock must end before
        // Destroy, because a WM_DESTROY handler may post a message, which takes the same mutex.
        std::lock_guard lock(g_aliveMutex);
        AliveSet().erase(this);
    }
    Destroy();
}

bool Window::Create(WindowKind kind, Window* parent, const Rect& rect, unsigned id,
                    const std::u16string& name) {
    WindowSystem* system = CurrentWindowSystem();
    if (!system || m_peer)
        return false;
    m_kind = kind;
    m_parent = parent;
    m_id = id;
    m_peer = system->CreatePeer(*this, kind, parent, rect, name);
    if (!m_peer)
        return false;
    // The peer is already in place, so a WM_CREATE handler can use it. An answer of -1 goes
    // through Destroy, so WM_DESTROY is sent as well.
    if (Dispatch(WM_CREATE, 0, 0) == -1) {
        Destroy();
        return false;
    }
    Rect r = GetClientRect();
    m_sizedWidth = r.Width();
    m_sizedHeight = r.Height();
    Dispatch(WM_SIZE, 0, MakeLParam(r.Width(), r.Height()));
    return true;
}

void Window::Destroy() {
    if (!m_peer)
        return;
    // Sent while the peer still exists, so handlers can read its text or position a last time.
    // Without a peer nothing is sent.
    Dispatch(WM_DESTROY, 0, 0);
    m_peer.reset();
}

void Window::OnMessage(unsigned message, MessageHandler handler) {
    m_messages[message] = std::move(handler);
}

void Window::OnNotify(NotifyHandler handler) {
    m_notify = std::move(handler);
}

void Window::OnControl(unsigned id, unsigned code, std::function<void()> handler) {
    // Same layout as the wParam of WM_COMMAND: code 1 from id 1001 (0x3E9) gives the key
    // 0x000103E9.
    m_controls[(static_cast<uint32_t>(code) << 16) | (id & 0xFFFFu)] = std::move(handler);
}

LResult Window::SendMessage(unsigned message, WParam wParam, LParam lParam) {
    return Dispatch(message, wParam, lParam);
}

bool Window::PostMessage(unsigned message, WParam wParam, LParam lParam) {
    WindowSystem* system = CurrentWindowSystem();
    if (!system)
        return false;
    Window* target = this;
    // Taken when posting, not when the task runs, so it identifies this very window. The task
    // looks the pointer up in the registry before it follows it.
    uint64_t serial = SerialOf(this);
    system->PostTask([target, serial, message, wParam, lParam] {
        if (IsSameWindowAlive(target, serial))
            target->Dispatch(message, wParam, lParam);
    });
    return true;
}

LResult Window::NotifyParent(NotifyHeader& header) {
    header.from = this;
    header.idFrom = m_id;
    if (!m_parent)
        return 0;
    // The message is sent, not posted, so the header may live on the caller's stack; a handler
    // must not keep the pointer.
    return m_parent->SendMessage(WM_NOTIFY, m_id, reinterpret_cast<LParam>(&header));
}

LResult Window::Dispatch(unsigned message, WParam wParam, LParam lParam) {
    if (message == WM_NOTIFY && m_notify && lParam) {
        // Copied so that a handler calling OnNotify does not destroy the function that is running.
        auto notify = m_notify;
        return notify(*reinterpret_cast<const NotifyHeader*>(lParam));
    }
    if (message == WM_COMMAND) {
        unsigned id = LowWord(wParam), code = HighWord(wParam);
        auto it = m_controls.find((static_cast<uint32_t>(code) << 16) | id);
        if (it != m_controls.end()) {
            auto handler = it->second;
            handler();
            return 0;
        }
        // Code 0 means a plain command. It goes to the chain only if no WM_COMMAND handler is
        // registered, and answers 0 when it ran and 1 when it did not.
        if (code == 0 && m_messages.count(WM_COMMAND) == 0)
            return ExecuteCommand(id) ? 0 : 1;
    }
    auto it = m_messages.find(message);
    if (it != m_messages.end()) {
        auto handler = it->second; // a handler may change the map
        return handler(wParam, lParam);
    }
    // Reached only without a WM_CLOSE handler; a registered one replaces this and has to call
    // Destroy itself to close the window.
    if (message == WM_CLOSE) {
        bool top = m_kind == WindowKind::Frame;
        Destroy();
        if (top && CurrentWindowSystem())
            CurrentWindowSystem()->QuitMessageLoop(0);
    }
    return 0;
}

void Window::Paint(Painter& painter) const {
    if (m_paint)
        m_paint(painter);
}

bool Window::SetTimer(unsigned id, unsigned milliseconds) {
    return m_peer && m_peer->SetTimer(id, milliseconds);
}
bool Window::KillTimer(unsigned id) {
    return m_peer && m_peer->KillTimer(id);
}
void Window::Show(bool visible) {
    if (m_peer)
        m_peer->Show(visible);
}
bool Window::IsVisible() const {
    return m_peer && m_peer->IsVisible();
}
void Window::Move(const Rect& rect) {
    if (!m_peer)
        return;
    Rect old = m_peer->GetWindowRect();
    m_peer->Move(rect);
    // If the last WM_SIZE said 300 by 200 and the peer was since stretched to 400 by 200, a Move
    // to 400 by 200 differs only from the recorded size, and WM_SIZE is still sent. A change of
    // position alone sends none.
    if (old.Width() != rect.Width() || old.Height() != rect.Height() ||
        m_sizedWidth != rect.Width() || m_sizedHeight != rect.Height()) {
        m_sizedWidth = rect.Width();
        m_sizedHeight = rect.Height();
        Dispatch(WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
    }
}
Rect Window::GetWindowRect() const {
    return m_peer ? m_peer->GetWindowRect() : Rect{};
}
Rect Window::GetClientRect() const {
    Rect r = GetWindowRect();
    // Shifted to the origin: a window at (10, 20, 110, 70) gives (0, 0, 100, 50).
    return Rect{0, 0, r.Width(), r.Height()};
}
void Window::Invalidate(bool erase) {
    if (m_peer)
        m_peer->Invalidate(erase);
}
void Window::UpdateWindow() {
    if (m_peer)
        m_peer->UpdateWindow();
}
void Window::SetText(const std::u16string& text) {
    if (m_peer)
        m_peer->SetText(text);
}
std::u16string Window::GetText() const {
    return m_peer ? m_peer->GetText() : std::u16string();
}
