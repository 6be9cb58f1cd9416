// The status line of the FLTK engine pane: the address of the link under the pointer in a
// thin bar along the bottom left of the page area, drawn over the page and gone when the
// pointer leaves the link. The URL box is left alone.
#pragma once
#include <string>

class FltkPaneStatus {
  public:
    static constexpr int kHeight = 18;
    // The text to show ("" hides the line); true when it changed.
    bool Set(const std::string& text);
    const std::string& Text() const { return m_text; }
    // Draws the line along the bottom of the screen area (x, y, w, h); nothing when empty.
    void Draw(int x, int y, int w, int h) const;

  private:
    std::string m_text;
};
