// The vertical extents behind VisibleDraw's skipping of what a repaint does not show.
#include "platform/html/visible_draw.h"

#include <algorithm>
#include <climits>

#include "platform/html/tree_walk.h"

namespace {
uint64_t g_generation = 0;
bool g_pointSearchShortcut = true;
// Below this many children a search over them saves nothing.
constexpr size_t kIndexedChildren = 32;

bool DrawnFromElsewhere(litehtml::element& el) {
    if (el.is_positioned())
        return true;
    switch (el.get_display()) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
    case litehtml::display_table_caption:
    case litehtml::display_table_cell:
    case litehtml::display_table_column:
    case litehtml::display_table_column_group:
    case litehtml::display_table_footer_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_row:
    case litehtml::display_table_row_group:
        return true;
    default:
        return false;
    }
}

void Add(DrawExtent& to, const DrawExtent& e, bool& any) {
    if (!e.bounded)
        to.bounded = false;
    to.top = any ? std::min(to.top, e.top) : e.top;
    to.bottom = any ? std::max(to.bottom, e.bottom) : e.bottom;
    any = true;
}
} // namespace

void SetPointSearchShortcut(bool on) {
    g_pointSearchShortcut = on;
}

bool PointSearchShortcut() {
    return g_pointSearchShortcut;
}

uint64_t LayoutGeneration() {
    return g_generation;
}

void NextLayoutGeneration() {
    ++g_generation;
}

DrawExtent ElementExtent(litehtml::element& el) {
    DrawExtent out;
    if (DrawnFromElsewhere(el)) {
        out.bounded = false;
        out.top = INT_MIN / 2;
        out.bottom = INT_MAX / 2;
        return out;
    }
    const litehtml::position& pos = el.get_position();
    // The border box, margins left out (negative ones would shrink it).
    out.top = pos.y - el.padding_top() - el.border_top();
    out.bottom = pos.bottom() + el.padding_bottom() + el.border_bottom();
    if (el.get_children_count() == 0)
        return out;
    bool any = true;
    if (el.is_inline_box()) {
        // An inline element's padding and borders stretch around its line boxes.
        litehtml::position::vector boxes;
        el.get_inline_boxes(boxes);
        for (const auto& b : boxes)
            Add(out,
                DrawExtent{pos.y + b.y - el.padding_top() - el.border_top(),
                           pos.y + b.bottom() + el.padding_bottom() + el.border_bottom(), true},
                any);
    }
    DrawExtent inner;
    if (auto* cache = dynamic_cast<ExtentCache*>(&el)) {
        inner = cache->Cached(el).all;
    } else {
        ChildrenIndex index;
        BuildChildrenIndex(el, index);
        inner = index.all;
    }
    if (!inner.bounded) {
        out.bounded = false;
        out.top = INT_MIN / 2;
        out.bottom = INT_MAX / 2;
        return out;
    }
    Add(out, DrawExtent{pos.y + inner.top, pos.y + inner.bottom, true}, any);
    return out;
}

void BuildChildrenIndex(litehtml::element& el, ChildrenIndex& out) {
    out = ChildrenIndex{};
    size_t count = el.get_children_count();
    bool indexed = count >= kIndexedChildren;
    std::vector<DrawExtent> each;
    // Children the layout skipped (the blanks between a long page's paragraphs, left at
    // its top) are never drawn: they bound neither search, or they would keep every
    // paragraph after the clip from being skipped.
    std::vector<bool> skipped;
    bool any = false;
    out.onlyText = count > 0;
    ForEachChild(el, [&](const litehtml::element::ptr& child) {
        DrawExtent e = child ? ElementExtent(*child) : DrawExtent{0, 0, true};
        Add(out.all, e, any);
        if (!child || child->get_children_count() != 0 ||
            child->get_display() != litehtml::display_inline_text || child->is_positioned() ||
            child->get_float() != litehtml::float_none)
            out.onlyText = false;
        if (indexed) {
            each.push_back(e);
            skipped.push_back(!child || child->skip());
        }
    });
    if (!indexed)
        return;
    out.reach.resize(count);
    out.rise.resize(count);
    for (size_t i = 0; i < count; ++i) {
        int before = i ? out.reach[i - 1] : INT_MIN;
        out.reach[i] = skipped[i] ? before : std::max(before, each[i].bottom);
    }
    for (size_t i = count; i-- > 0;) {
        int after = i + 1 < count ? out.rise[i + 1] : INT_MAX;
        out.rise[i] = skipped[i] ? after : std::min(after, each[i].top);
    }
}

void ChildrenAcross(const ChildrenIndex& index, int top, int bottom, size_t& first,
                    size_t& end) {
    // Before `first` every child ends at or above the clip; from `end` on every child
    // starts at or below it.
    first = std::upper_bound(index.reach.begin(), index.reach.end(), top) - index.reach.begin();
    end = std::lower_bound(index.rise.begin(), index.rise.end(), bottom) - index.rise.begin();
    if (end < first)
        end = first;
}
