// The headless pane's find bar and zoom: the same search, stepping and reading place as
// the display pane, reported as events.
#include "platform/headless/headless_pane_find.h"

#include "platform/html/engine_pane_document.h"

#include <algorithm>

#include "platform/headless/headless_events.h"
#include "platform/html_pane.h"

// Drives find in page and zoom from three pane messages and reports the outcome as event lines.
// Stepping picks a match and scrolls to it, while zooming scales the page and refreshes the
// matches; both share m_scrollY, which is kept within the page. The message handlers capture this,
// so the object must stay alive and in place while the pane can still deliver messages.
HeadlessPaneFind::HeadlessPaneFind(Window& pane, EnginePaneDocument& doc,
                                   std::function<void(const std::string&)> event)
    : m_pane(pane), m_engine(&doc), m_event(std::move(event)) {
    Listen();
}

void HeadlessPaneFind::Listen() {
    m_pane.OnMessage(DTM_FINDBAR, [this](WParam, LParam) {
        m_barOpen = true;
        m_event("findbar open");
        return 1;
    });
    m_pane.OnMessage(DTM_FINDSTEP, [this](WParam w, LParam l) -> LResult {
        const char* text = reinterpret_cast<const char*>(l);
        // A null text pointer means "find again": the step then uses what was last typed into the
        // bar.
        return Step(w != 0, text ? std::string(text) : m_barText);
    });
    m_pane.OnMessage(DTM_SETZOOM,
                     [this](WParam w, LParam) -> LResult { return Zoom(static_cast<int>(w)); });
}

int HeadlessPaneFind::Zoom(int percent) {
    int width = std::max(50, m_pane.GetClientRect().Width());
    int y = ZoomPage(*m_engine, percent, width, m_scrollY);
    // MaxScroll is read after ZoomPage, so the clamp uses the content height of the page as
    // zoomed.
    m_scrollY = std::clamp(y, 0, MaxScroll());
    m_find.Refresh(*m_engine);
    const int zoom = m_engine->Zoom();
    m_event("zoom " + std::to_string(zoom) + " scroll " + std::to_string(m_scrollY));
    return zoom;
}

bool HeadlessPaneFind::Stale() const {
    return m_find.Stale(*m_engine);
}

void HeadlessPaneFind::Search(const std::string& text) {
    m_find.Search(*m_engine, text);
}

void HeadlessPaneFind::Cleared() {
    m_find.Clear();
    m_scrollY = 0;
}

void HeadlessPaneFind::ScrollToAnchor(int y) {
    m_scrollY = std::clamp(y, 0, MaxScroll());
}

int HeadlessPaneFind::ViewHeight() const {
    return std::max(1, m_pane.GetClientRect().Height());
}

int HeadlessPaneFind::MaxScroll() const {
    // Never negative, which keeps 0..MaxScroll a valid range for std::clamp when the page is
    // shorter than the view.
    return std::max(0, m_engine->ContentHeight() - ViewHeight());
}

int HeadlessPaneFind::Step(bool previous, const std::string& text) {
    if (text.empty()) { // nothing to look for yet: the bar asks for it
        m_barOpen = true;
        m_event("findbar open");
        return 0;
    }
    // Searching again would lose the current match, so repeated steps with the same text on an
    // unchanged page only move on.
    if (text != m_find.Text() || Stale() || !m_find.Searched())
        Search(text);
    if (!m_find.Step(previous, m_scrollY)) {
        m_event("find " + EscapeEventText(text) + " " + m_find.Result());
        return 0;
    }
    m_scrollY = std::clamp(m_find.ScrollFor(m_scrollY, ViewHeight()), 0, MaxScroll());
    const auto& boxes = m_find.Boxes(static_cast<size_t>(m_find.Current()));
    m_event("find " + EscapeEventText(text) + " " + m_find.Result() + " at " +
            std::to_string(boxes.empty() ? -1 : boxes.front().y) + " scroll " +
            std::to_string(m_scrollY));
    // Counted from 1, because 0 tells the sender that nothing was found: the match at index 2
    // returns 3.
    return m_find.Current() + 1;
}

bool HeadlessPaneFind::EnterText(const std::string& text) {
    if (!m_barOpen)
        return false;
    m_barText = text;
    Step(false, text);
    return true;
}

HeadlessHtmlPane::FindState HeadlessPaneFind::State() {
    HeadlessHtmlPane::FindState s;
    s.barOpen = m_barOpen;
    s.text = m_barText;
    // Matches of a page that has since changed are dropped here, not searched anew, so their old
    // boxes are not reported.
    if (Stale())
        m_find.Clear();
    s.status = m_find.Result();
    s.count = m_find.Count();
    s.current = m_find.Current();
    if (s.current >= 0)
        for (const PaneFind::Box& b : m_find.Boxes(static_cast<size_t>(s.current)))
            s.currentBoxes.push_back(Rect{b.x, b.y, b.x + b.width, b.y + b.height});
    return s;
}
