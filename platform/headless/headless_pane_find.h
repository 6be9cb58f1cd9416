// Find in page and text zoom of the headless pane: a find bar with no widgets, the scroll
// position, and the pane messages that drive them.
#pragma once
#include <functional>
#include <string>

#include "platform/headless/headless.h"
#include "platform/html/pane_find.h"

class EnginePaneDocument;

class HeadlessPaneFind {
  public:
    // Handles DTM_FINDBAR, DTM_FINDSTEP and DTM_SETZOOM for `pane`; `event` reports a line.
    HeadlessPaneFind(Window& pane, EnginePaneDocument& doc,
                     std::function<void(const std::string&)> event);
    void Cleared(); // a new page: no scroll, no matches (the bar and its text stay)
    void ScrollToAnchor(int y);
    int ScrollY() const { return m_scrollY; }
    HeadlessHtmlPane::FindState State();
    bool EnterText(const std::string& text);

  private:
    void Listen();
    int Zoom(int percent);
    int Step(bool previous, const std::string& text);
    bool Stale() const;
    void Search(const std::string& text);
    int ViewHeight() const;
    int MaxScroll() const;
    Window& m_pane;
    EnginePaneDocument* m_engine = nullptr;
    std::function<void(const std::string&)> m_event;
    PaneFind m_find;
    bool m_barOpen = false;
    std::string m_barText;
    int m_scrollY = 0;
};
