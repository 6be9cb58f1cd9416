// The page's text selection on the FLTK engine pane: a press, a drag, a double click (a
// word) and a triple click (a paragraph) select; Ctrl+A selects the page; a copy puts the
// text on the CLIPBOARD and on the PRIMARY selection, as plain text with the page's line
// breaks. A selection made with the mouse goes to PRIMARY as soon as it is made.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/text_selection.h"

class EnginePaneDocument;

class FltkPaneSelection {
  public:
    explicit FltkPaneSelection(EnginePaneDocument& doc);
    ~FltkPaneSelection();

    // A press of the left button at page point (x, y), the `clicks`th in a row (1, 2, 3);
    // with `extend` (Shift) the selection grows to the point instead. True when what is
    // selected changed.
    bool Press(float x, float y, int clicks, bool extend);
    // The pointer moved to (x, y) with the button held: the selection follows it, by
    // words or paragraphs when the press selected one.
    bool Drag(float x, float y);
    // The button went up: a selection made puts its text on PRIMARY.
    void Release();
    bool SelectAll();
    // Where the page is scrolled to: the words of position:fixed boxes move with it.
    void SetScroll(float x, float y) {
        m_scrollX = x;
        m_scrollY = y;
    }
    // Puts the selected text on CLIPBOARD and PRIMARY; false when nothing is selected.
    bool Copy();
    bool Empty();
    std::string Text();
    // Calls `fill` with each selected rectangle between page y `top` and `bottom`.
    void ForEachRect(float top, float bottom,
                     const std::function<void(float x, float y, float w, float h)>& fill);

  private:
    // The selection's places belong to one box tree. A tree built again for the same
    // page (a restyle, a zoom) takes the selection over by its text offsets; a new page
    // ends it.
    engine::TextSelection* Current();
    // Keeps the text offsets of m_first and m_range.
    void Remember();
    void Publish(bool clipboard);
    EnginePaneDocument& m_doc;
    std::unique_ptr<engine::TextSelection> m_sel;
    unsigned m_tree = ~0u, m_page = ~0u;
    const void* m_treePtr = nullptr;
    engine::TextSpan m_first; // what the press selected: a place, a word or a block
    engine::TextSpan m_range;
    uint64_t m_firstAt[2] = {}, m_rangeAt[2] = {}; // their offsets in the page's text
    int m_unit = 1;
    float m_scrollX = 0, m_scrollY = 0;
};
