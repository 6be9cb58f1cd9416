// Windows with message maps. Every window of the browser is a Window: numbered messages,
// commands (ids with an optional enabling rule), notifications and timers are dispatched
// to handlers registered on the window (usually in the constructor of its class). The
// window system behind it is the FLTK one or the headless one (window_system.h).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Message numbers.
constexpr unsigned WM_CREATE = 0x0001;
constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_SIZE = 0x0005;    // lParam: MakeLParam(client width, client height)
constexpr unsigned WM_SETTEXT = 0x000C; // lParam: const char16_t* or 0
constexpr unsigned WM_CLOSE = 0x0010;   // default: destroy, and quit when it is the main window
constexpr unsigned WM_NOTIFY = 0x004E;  // wParam: child id, lParam: const NotifyHeader*
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_SYSKEYDOWN = 0x0104;
constexpr unsigned WM_COMMAND = 0x0111; // wParam: MakeWParam(id, code), lParam: 0
constexpr unsigned WM_TIMER = 0x0113;   // wParam: the timer id
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_MBUTTONDOWN = 0x0207;
constexpr unsigned WM_USER = 0x0400;

inline WParam MakeWParam(unsigned low, unsigned high) {
    return static_cast<WParam>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
inline LParam MakeLParam(int low, int high) {
    return static_cast<LParam>((static_cast<uint32_t>(low) & 0xFFFFu) |
                               ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}
inline unsigned LowWord(uintptr_t v) {
    return static_cast<unsigned>(v & 0xFFFFu);
}
inline unsigned HighWord(uintptr_t v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFFu);
}

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class Window;

// The header every WM_NOTIFY record begins with.
struct NotifyHeader {
    Window* from = nullptr;
    unsigned idFrom = 0;
    unsigned code = 0;
};

// The state an enabling rule sets for one command (menu item or tool bar button).
struct CommandUI {
    unsigned id = 0;
    bool enabled = true;
    std::optional<bool> checked;        // unset: the rule leaves the check mark alone
    std::optional<std::u16string> text; // unset: the item keeps its text
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
    void SetText(std::u16string t) { text = std::move(t); }
};

// Something that handles commands: windows, and the document and application objects.
class CommandTarget {
  public:
    using CommandHandler = std::function<void()>;
    using UpdateHandler = std::function<void(CommandUI&)>;

    virtual ~CommandTarget() = default;

    // Registers the handler of command `id` and its optional enabling rule. A command
    // with a handler and no rule is enabled.
    void OnCommand(unsigned id, CommandHandler handler, UpdateHandler update = {});
    // Commands are tried on each target of the chain in order (by default only on this
    // target). A frame sets e.g. {view, document, frame, application}.
    void SetCommandChain(std::vector<CommandTarget*> chain);

    // Runs the command when some target of the chain handles it and its rule enables
    // it; answers whether it ran.
    bool ExecuteCommand(unsigned id);
    // Runs the enabling rule; answers false (and ui.enabled false) when no target of
    // the chain handles the command: commands without a handler are disabled.
    bool UpdateCommand(CommandUI& ui);
    // True when this target itself has a handler for `id`.
    bool HandlesCommand(unsigned id) const;

  private:
    struct Entry {
        CommandHandler handler;
        UpdateHandler update;
    };
    std::map<unsigned, Entry> m_commands;
    std::vector<CommandTarget*> m_chain;
};

class WindowPeer;
class Painter;

enum class WindowKind {
    Frame, // a top-level window with a title (the main frame)
    Child, // a child area inside its parent (views, panes)
    Popup, // a borderless window over its owner (the splash screen)
};

class Window : public CommandTarget {
  public:
    using MessageHandler = std::function<LResult(WParam, LParam)>;
    using NotifyHandler = std::function<LResult(const NotifyHeader&)>;
    using PaintHandler = std::function<void(Painter&)>;

    Window();
    ~Window() override; // destroys the window (WM_DESTROY) if it still exists
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the native window. WM_CREATE runs during the call; a handler answering
    // -1 makes creation fail (the window is then destroyed again).
    bool Create(WindowKind kind, Window* parent, const Rect& rect, unsigned id = 0,
                const std::u16string& name = {});
    void Destroy();
    bool Exists() const { return m_peer != nullptr; }

    // Message map of this window.
    void OnMessage(unsigned message, MessageHandler handler);
    // WM_NOTIFY from any child; the handler sees the record's header (cast it to the
    // full record by code, e.g. NmHtmlView for the HTML pane codes).
    void OnNotify(NotifyHandler handler);
    // WM_COMMAND with a non-zero notification code from child control `id`.
    void OnControl(unsigned id, unsigned code, std::function<void()> handler);
    // How the window paints itself (the display backend calls it when it draws).
    void OnPaint(PaintHandler handler) { m_paint = std::move(handler); }

    // Runs the handler at once on the calling thread (the user-interface thread).
    LResult SendMessage(unsigned message, WParam wParam = 0, LParam lParam = 0);
    // Queues the message from any thread; it is dispatched on the user-interface
    // thread, in posting order, unless the window has gone by then. Never waits.
    bool PostMessage(unsigned message, WParam wParam = 0, LParam lParam = 0);
    // Raises a notification at this window's parent (WM_NOTIFY, sent).
    LResult NotifyParent(NotifyHeader& header);

    // Timers: WM_TIMER with wParam `id` every `milliseconds` until killed. Setting an
    // existing id restarts it.
    bool SetTimer(unsigned id, unsigned milliseconds);
    bool KillTimer(unsigned id);

    void Show(bool visible = true);
    bool IsVisible() const;
    void Move(const Rect& rect); // in parent client coordinates
    Rect GetWindowRect() const;  // position in the parent and size
    Rect GetClientRect() const;  // (0, 0, width, height)
    void Invalidate(bool erase = true);
    void UpdateWindow(); // paint now what is invalid
    void SetText(const std::u16string& text);
    std::u16string GetText() const;

    unsigned GetId() const { return m_id; }
    Window* GetParent() const { return m_parent; }
    WindowKind GetKind() const { return m_kind; }

    // For the backends: the native side and the dispatch entry.
    WindowPeer* Peer() const { return m_peer.get(); }
    // Dispatches one message through the map; unhandled messages get the default
    // handling (WM_COMMAND runs the command chain, WM_CLOSE destroys, others answer 0).
    LResult Dispatch(unsigned message, WParam wParam, LParam lParam);
    void Paint(Painter& painter) const;
    bool HasPaintHandler() const { return static_cast<bool>(m_paint); }

  private:
    std::unique_ptr<WindowPeer> m_peer;
    // The size last told by WM_SIZE. A toolkit may already have stretched the peer
    // with its parent when Move comes: the handler still has to hear of the new size.
    int m_sizedWidth = -1, m_sizedHeight = -1;
    Window* m_parent = nullptr;
    WindowKind m_kind = WindowKind::Child;
    unsigned m_id = 0;
    std::map<unsigned, MessageHandler> m_messages;
    std::map<uint32_t, std::function<void()>> m_controls; // (id, code)
    NotifyHandler m_notify;
    PaintHandler m_paint;
};

// The native side of a window, made by the window system.
class WindowPeer {
  public:
    virtual ~WindowPeer() = default;
    virtual void Show(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void Move(const Rect& rect) = 0;
    virtual Rect GetWindowRect() const = 0;
    virtual void Invalidate(bool erase) = 0;
    virtual void UpdateWindow() = 0;
    virtual void SetText(const std::u16string& text) = 0;
    virtual std::u16string GetText() const = 0;
    virtual bool SetTimer(unsigned id, unsigned milliseconds) = 0;
    virtual bool KillTimer(unsigned id) = 0;
};

// True when `window` is a live window (it may be used to check a posted target).
bool IsWindowAlive(const Window* window);
