/*
 * Keeps a text selection over a box tree that may be rebuilt beneath it. Press sets the anchor
 * span and the unit, Drag stretches the range from that anchor, and both store text offsets
 * through Remember. The methods reach the text through Current, which makes a new selection object
 * when the tree has changed and turns the stored offsets back into points. The stored points must
 * therefore not be used until Current has run.
 */
#include "platform/fltk/fltk_pane_selection.h"

#include <FL/Fl.H>

#include <algorithm>

#include "platform/html/engine_pane_document.h"

FltkPaneSelection::FltkPaneSelection(EnginePaneDocument& doc) : m_doc(doc) {}
FltkPaneSelection::~FltkPaneSelection() = default;

engine::TextSelection* FltkPaneSelection::Current() {
    const engine::BoxTree* tree = m_doc.Tree();
    if (!tree) {
        m_sel.reset();
        m_range = m_first = {};
        return nullptr;
    }
    if (!m_sel || m_tree != m_doc.TreeCount() || m_treePtr != tree) {
        // Worked out before m_sel is replaced. With no earlier selection object, as after a spell
        // without a tree, the offsets are not reused even if the page count matches.
        const bool samePage = m_sel && m_page == m_doc.PageCount();
        m_sel = std::make_unique<engine::TextSelection>(*tree);
        m_tree = m_doc.TreeCount();
        m_treePtr = tree;
        m_page = m_doc.PageCount();
        if (samePage) {
            m_first = {m_sel->PointAtOffset(m_firstAt[0]), m_sel->PointAtOffset(m_firstAt[1])};
            m_range = {m_sel->PointAtOffset(m_rangeAt[0]), m_sel->PointAtOffset(m_rangeAt[1])};
        } else {
            m_range = m_first = {};
            Remember();
        }
    }
    return m_sel.get();
}

void FltkPaneSelection::Remember() {
    auto at = [&](engine::TextPoint p) {
        return m_sel ? m_sel->OffsetOf(p) : engine::TextSelection::kNoOffset;
    };
    m_firstAt[0] = at(m_first.begin);
    m_firstAt[1] = at(m_first.end);
    m_rangeAt[0] = at(m_range.begin);
    m_rangeAt[1] = at(m_range.end);
}

bool FltkPaneSelection::Press(float x, float y, int clicks, bool extend) {
    engine::TextSelection* sel = Current();
    if (!sel)
        return false;
    if (extend && m_first.begin.valid())
        return Drag(x, y); // Shift: from what was first selected to the point
    // Copied after Current(), so that the comparison below is between points of the same tree.
    const engine::TextSpan before = m_range;
    const engine::TextPoint p = sel->PointAt(x, y, m_doc.Measurer(), m_scrollX, m_scrollY);
    // Clicks beyond three count as three. A single click gives an empty span at the point, which
    // selects nothing but still serves Drag as its anchor.
    m_unit = std::clamp(clicks, 1, 3);
    m_first = m_unit == 3 ? sel->BlockAt(p) : m_unit == 2 ? sel->WordAt(p) : engine::TextSpan{p, p};
    m_range = m_first;
    Remember();
    return !(m_range.begin == before.begin && m_range.end == before.end);
}

bool FltkPaneSelection::Drag(float x, float y) {
    engine::TextSelection* sel = Current();
    if (!sel || !m_first.begin.valid())
        return false;
    const engine::TextSpan before = m_range;
    const engine::TextPoint p = sel->PointAt(x, y, m_doc.Measurer(), m_scrollX, m_scrollY);
    engine::TextSpan unit = m_unit == 3   ? sel->BlockAt(p)
                            : m_unit == 2 ? sel->WordAt(p)
                                          : engine::TextSpan{p, p};
    if (!unit.begin.valid())
        return false;
    // The selection spans what the press selected and the unit under the pointer.
    engine::TextSpan a = sel->Between(m_first.begin, unit.begin);
    engine::TextSpan b = sel->Between(m_first.end, unit.end);
    // The earlier begin and the later end are taken, so what was pressed stays selected in either
    // direction: a word at 10 to 15 dragged back to one at 2 to 6 gives 2 to 10 and 6 to 15, hence
    // 2 to 15.
    m_range = {a.begin, b.end};
    Remember();
    return !(m_range.begin == before.begin && m_range.end == before.end);
}

void FltkPaneSelection::Release() {
    if (!Empty())
        Publish(false);
}

bool FltkPaneSelection::SelectAll() {
    engine::TextSelection* sel = Current();
    if (!sel)
        return false;
    m_first = m_range = sel->All();
    m_unit = 1;
    Remember();
    if (!Empty())
        Publish(false);
    return true;
}

bool FltkPaneSelection::Copy() {
    if (Empty())
        return false;
    Publish(true);
    return true;
}

bool FltkPaneSelection::Empty() {
    // Current() runs first so that m_range belongs to the present tree. A range that spans places
    // but yields no text counts as empty too.
    return !Current() || m_range.empty() || Text().empty();
}

std::string FltkPaneSelection::Text() {
    engine::TextSelection* sel = Current();
    return sel ? sel->Text(m_range) : std::string();
}

void FltkPaneSelection::ForEachRect(float top, float bottom,
                                    const std::function<void(float, float, float, float)>& fill) {
    engine::TextSelection* sel = Current();
    if (!sel || m_range.empty())
        return;
    for (const engine::NodeRect& r :
         sel->Rects(m_range, top, bottom, m_doc.Measurer(), m_scrollX, m_scrollY))
        fill(r.x, r.y, r.width, r.height);
}

void FltkPaneSelection::Publish(bool clipboard) {
    const std::string text = Text();
    if (text.empty())
        return;
    Fl::copy(text.c_str(), static_cast<int>(text.size()), 0); // PRIMARY
    if (clipboard)
        Fl::copy(text.c_str(), static_cast<int>(text.size()), 1);
}
