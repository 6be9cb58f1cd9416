// Native sides of windows and the main frame without a display.
#include "platform/headless/headless_peers.h"

#include "platform/headless/headless_events.h"
#include "platform/text.h"

// Gives windows and the main frame a native side that only stores state and writes event lines.
// Timers are passed on to the window system, keyed by the window, and menu and address box changes
// reach the event log through listeners. The frame's Layout works out the room left by the bars
// and moves the client window there.
HeadlessPeer::HeadlessPeer(HeadlessWindowSystem& system, Window& window, const Rect& rect,
                           const std::u16string& text)
    : m_system(system), m_window(window), m_rect(rect), m_text(text) {}

HeadlessPeer::~HeadlessPeer() {
    // Drops the window's timers, so a WM_TIMER task still in the queue finds no timer and does not
    // touch the window.
    m_system.ForgetWindow(&m_window);
}

bool HeadlessPeer::SetTimer(unsigned id, unsigned milliseconds) {
    return m_system.SetTimer(&m_window, id, milliseconds);
}
bool HeadlessPeer::KillTimer(unsigned id) {
    return m_system.KillTimer(&m_window, id);
}

HeadlessFramePeer::HeadlessFramePeer(HeadlessWindowSystem& system, Window& window, const Rect& rect,
                                     const std::u16string& text)
    : HeadlessPeer(system, window, rect, text) {
    // The first title is reported here, since construction stores the text without going through
    // SetText.
    m_system.Event("title " + EscapeEventText(text));
}

void HeadlessFramePeer::SetText(const std::u16string& text) {
    HeadlessPeer::SetText(text);
    m_system.Event("title " + EscapeEventText(text));
}

bool HeadlessFramePeer::AttachMenuBar(Menu& menu) {
    // The listener captures the system rather than this peer, so it does not depend on the peer's
    // lifetime.
    HeadlessWindowSystem* system = &m_system;
    menu.SetChangeListener([system](const Menu&, const std::u16string& what) {
        system->Event("menu " + EscapeEventText(what));
    });
    return true;
}

bool HeadlessFramePeer::AttachToolBar(unsigned toolBarId) {
    return true;
}

bool HeadlessFramePeer::AttachUrlBox(UrlBox& box) {
    HeadlessWindowSystem* system = &m_system;
    box.SetTextListener(
        [system](const std::u16string& text) { system->Event("urlbox " + EscapeEventText(text)); });
    box.SetListListener(
        [system, &box] { system->Event("urllist " + std::to_string(box.GetCount())); });
    return true;
}

// The result is relative to the frame, whatever its position. With all bars shown, a frame of 800
// by 600 gives left 0, top 48, right 776 and bottom 600. If the bars need more room than there is,
// the rectangle becomes empty rather than inverted.
Rect HeadlessFramePeer::ViewRect(bool menuShown, bool urlShown, bool toolShown) const {
    Rect r{0, 0, m_rect.Width(), m_rect.Height()};
    if (menuShown)
        r.top += kBarHeight;
    if (urlShown)
        r.top += kBarHeight;
    if (toolShown)
        r.right -= kToolBarWidth;
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

void HeadlessFramePeer::Layout(bool menuShown, bool urlShown, bool toolShown, Window* client) {
    // Only a change of the menu or tool bar is reported, not one of the address box; the client is
    // moved on each call all the same.
    if (menuShown != m_menuShown || toolShown != m_toolShown) {
        m_system.Event(std::string("bars menu=") + (menuShown ? "1" : "0") +
                       " tool=" + (toolShown ? "1" : "0"));
        m_menuShown = menuShown;
        m_toolShown = toolShown;
    }
    if (client)
        client->Move(ViewRect(menuShown, urlShown, toolShown));
}

// The client keeps its place until the next Layout, which reads this rectangle.
void HeadlessFramePeer::Move(const Rect& rect) {
    m_rect = rect;
}
