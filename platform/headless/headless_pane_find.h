// Find in page and text zoom of the headless pane: a find bar with no widgets, the scroll
// position, and the pane messages that drive them.
#pragma once
#include <functional>
#include <string>

#include "platform/headless/headless.h"
#include "platform/html/pane_find.h"

class HeadlessPaneFind {
  public:
    // Handles DTM_FINDBAR, DTM_FINDSTEP and DTM_SETZOOM for `pane`; `event` reports a line.
    HeadlessPaneFind(Window& pane, PaneDocument& doc,
                     std::function<void(const std::string&)> event);
    void Cleared(); // a new page: no scroll, no matches (the bar and its text stay)
    void ScrollToAnchor(int y);
    int ScrollY() const { return m_scrollY; }
    HeadlessHtmlPane::FindState State();
    bool EnterText(const std::string& text);

  private:
    int Step(bool previous, const std::string& text);
    int ViewHeight() const;
    int MaxScroll() const;
    Window& m_pane;
    PaneDocument& m_doc;
    std::function<void(const std::string&)> m_event;
    PaneFind m_find;
    bool m_barOpen = false;
    std::string m_barText;
    int m_scrollY = 0;
};

class EnginePaneDocument;

// The same messages for a pane on the page engine: text zoom keeps the reading place in
// proportion to the page's height; find in page is not offered there yet (a step finds
// nothing and says so).
class HeadlessEnginePaneFind {
  public:
    HeadlessEnginePaneFind(Window& pane, EnginePaneDocument& doc,
                           std::function<void(const std::string&)> event);
    void Cleared() { m_scrollY = 0; }
    void ScrollToAnchor(int y);
    int ScrollY() const { return m_scrollY; }
    HeadlessHtmlPane::FindState State();
    bool EnterText(const std::string& text);

  private:
    int MaxScroll() const;
    Window& m_pane;
    EnginePaneDocument& m_doc;
    std::function<void(const std::string&)> m_event;
    bool m_barOpen = false;
    std::string m_barText;
    int m_scrollY = 0;
};
