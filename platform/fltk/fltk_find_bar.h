// Find in page on the FLTK pane: the find bar along the pane's bottom edge (made when first
// opened), the highlighted matches, and the steps from match to match.
#pragma once
#include <FL/Fl_Group.H>

#include <functional>
#include <string>
#include <utility>

#include "platform/html/pane_find.h"

class FltkFindBar;
class EnginePaneDocument;
// What the bar says (for the display tests).
std::string FltkFindBarResult(const FltkFindBar& bar);

class FltkPaneFind {
  public:
    // `group`: the pane widget the bar becomes a child of; `scroll` and `scrollTo` read and
    // set the pane's scroll position (x, y); `textOver` draws the page's words again (and
    // nothing else) in a screen rectangle, over a match's colour.
    FltkPaneFind(EnginePaneDocument& doc, Fl_Group& group,
                 std::function<std::pair<int, int>()> scroll,
                 std::function<void(int, int)> scrollTo,
                 std::function<void(int, int, int, int)> textOver);
    // Shows the bar and puts the focus in its text, all of it selected.
    void Open();
    // The next or previous match of `text` (nullptr: the bar's text); 1-based, 0 for none.
    int Step(bool previous, const char* text);
    // Paints the matches in view over the page drawn at screen (x, y - scroll).
    void DrawMatches(int x, int y, int w, int h, int scroll);
    // Where the bar goes: the bottom of the page area at screen (x, y), w x h.
    void Place(int x, int y, int w, int h);
    int BarHeight() const;
    void PageChanged(); // the page was laid out again or rebuilt
    void Cleared();     // a new page: the matches go, the bar and its text stay
    PaneFind& Find() { return m_find; }
    FltkFindBar* Bar() const { return m_bar; }
    Fl_Widget* BarWidget() const; // the bar as a widget, nullptr before it is first opened

  private:
    void ShowStatus();
    bool Stale() const;
    EnginePaneDocument& m_doc;
    std::function<void(int, int, int, int)> m_textOver;
    Fl_Group& m_group;
    std::function<std::pair<int, int>()> m_scroll;
    std::function<void(int, int)> m_scrollTo;
    PaneFind m_find;
    FltkFindBar* m_bar = nullptr;
    int m_x = 0, m_y = 0, m_w = 0, m_h = 0;
};
