// Margins that meet through nested blocks. litehtml collapses a block's top margin with
// its first child's only one level deep and then leaves the child's own margin in place
// as well, so every wrapping <div> of a heading adds the heading's margin once more (the
// large gaps above section headings of generated documentation). Before layout, the
// margins of first and last children are moved up into their parents, deepest first, as
// CSS collapsing does: litehtml then finds nothing left to collapse inside and collapses
// the outermost margin with its sibling as usual.
#include <litehtml/litehtml.h>

#include <algorithm>
#include <vector>

#include "platform/html/pane_document.h"
#include "platform/html/tree_walk.h"

namespace {
struct BoxAccess : litehtml::html_tag {
    static litehtml::css_margins& Margins(litehtml::html_tag& t) {
        return t.*(&BoxAccess::m_css_margins);
    }
    static const litehtml::css_margins& Padding(litehtml::html_tag& t) {
        return t.*(&BoxAccess::m_css_padding);
    }
    static const litehtml::css_borders& Borders(litehtml::html_tag& t) {
        return t.*(&BoxAccess::m_css_borders);
    }
    static const litehtml::css_length& Height(litehtml::html_tag& t) {
        return t.*(&BoxAccess::m_css_height);
    }
    static litehtml::background& Background(litehtml::html_tag& t) { return t.*(&BoxAccess::m_bg); }
};

// A margin in pixels; -1 when it cannot be moved (percentages, auto, negative).
int Pixels(const litehtml::css_length& l, int fontSize) {
    if (l.is_predefined())
        return -1;
    float v = l.val();
    if (v < 0)
        return -1;
    switch (l.units()) {
    case litehtml::css_units_none:
    case litehtml::css_units_px:
        return static_cast<int>(v);
    case litehtml::css_units_em:
        return static_cast<int>(v * fontSize + 0.5f);
    case litehtml::css_units_ex:
        return static_cast<int>(v * fontSize / 2 + 0.5f);
    case litehtml::css_units_pt:
        return static_cast<int>(v * 96 / 72 + 0.5f);
    default:
        return -1;
    }
}

bool Zero(const litehtml::css_length& l) {
    return l.is_predefined() || l.val() == 0;
}

bool IsBlock(const litehtml::element::ptr& el) {
    litehtml::style_display d = el->get_display();
    return d == litehtml::display_block || d == litehtml::display_list_item;
}

// The margins of a box with its own formatting context stay inside it.
bool HoldsMargins(const litehtml::element::ptr& el) {
    return el->get_float() != litehtml::float_none ||
           el->get_element_position() == litehtml::element_position_absolute ||
           el->get_element_position() == litehtml::element_position_fixed ||
           el->get_overflow() != litehtml::overflow_visible;
}

// Children that make no line: white space, comments, empty inline elements.
bool Skippable(const litehtml::element::ptr& el) {
    if (el->get_display() == litehtml::display_none || el->is_white_space() || el->is_comment())
        return true;
    if (el->get_display() == litehtml::display_inline && !el->is_replaced() &&
        el->get_children_count() == 0) {
        litehtml::tstring text;
        el->get_text(text);
        return text.empty();
    }
    return false;
}

litehtml::element::ptr EdgeChild(const litehtml::element::ptr& el, bool first) {
    int n = static_cast<int>(el->get_children_count());
    for (int k = 0; k < n; ++k) {
        auto child = el->get_child(first ? k : n - 1 - k);
        if (!Skippable(child))
            return child;
    }
    return nullptr;
}

void Collapse(const litehtml::element::ptr& parent, bool top) {
    auto* p = dynamic_cast<litehtml::html_tag*>(parent.get());
    if (!p || !IsBlock(parent) || HoldsMargins(parent))
        return;
    const auto& pad = BoxAccess::Padding(*p);
    const auto& bor = BoxAccess::Borders(*p);
    if (!Zero(top ? pad.top : pad.bottom))
        return;
    const auto& side = top ? bor.top : bor.bottom;
    if (side.style != litehtml::border_style_none && !Zero(side.width))
        return;
    if (!top && !BoxAccess::Height(*p).is_predefined())
        return; // a fixed height keeps the last child's margin inside
    auto child = EdgeChild(parent, top);
    if (!child || !IsBlock(child) || HoldsMargins(child))
        return;
    auto* c = dynamic_cast<litehtml::html_tag*>(child.get());
    if (!c)
        return;
    auto& pm = BoxAccess::Margins(*p);
    auto& cm = BoxAccess::Margins(*c);
    litehtml::css_length& pl = top ? pm.top : pm.bottom;
    litehtml::css_length& cl = top ? cm.top : cm.bottom;
    int pv = Pixels(pl, parent->get_font_size()), cv = Pixels(cl, child->get_font_size());
    if (pv < 0 || cv <= 0)
        return;
    pl.set_value(static_cast<float>(std::max(pv, cv)), litehtml::css_units_px);
    cl.set_value(0, litehtml::css_units_px);
}
} // namespace

void CollapseNestedMargins(const litehtml::element::ptr& root) {
    if (!root)
        return;
    // Parents after their children: collect in pre-order, handle in reverse.
    std::vector<litehtml::element::ptr> order;
    std::vector<litehtml::element*> stack;
    ForEachChild(*root, [&stack](const litehtml::element::ptr& child) {
        stack.push_back(child.get()); // the root keeps its own
    });
    while (!stack.empty()) {
        litehtml::element* el = stack.back();
        stack.pop_back();
        if (el->get_children_count() == 0 || el->get_display() == litehtml::display_none)
            continue;
        order.push_back(el->shared_from_this());
        ForEachChild(*el, [&stack](const litehtml::element::ptr& child) {
            if (child->get_children_count() != 0)
                stack.push_back(child.get());
        });
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Collapse(*it, true);
        Collapse(*it, false);
    }
}

// The body's background is the canvas's when the root has none of its own (CSS
// propagation): litehtml paints it inside the body's margins only.
void PropagateBodyBackground(const litehtml::element::ptr& root) {
    auto* html = dynamic_cast<litehtml::html_tag*>(root.get());
    if (!html)
        return;
    litehtml::background& rootBg = BoxAccess::Background(*html);
    if (rootBg.m_color.alpha != 0 || !rootBg.m_image.empty())
        return;
    for (size_t i = 0; i < root->get_children_count(); ++i) {
        auto child = root->get_child(static_cast<int>(i));
        auto* body = dynamic_cast<litehtml::html_tag*>(child.get());
        if (!body || !child->is_body())
            continue;
        litehtml::background& bodyBg = BoxAccess::Background(*body);
        if (bodyBg.m_color.alpha == 0 && bodyBg.m_image.empty())
            return;
        rootBg = bodyBg;
        bodyBg = litehtml::background();
        return;
    }
}
