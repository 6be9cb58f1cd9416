// The vertical extents behind VisibleDraw's skipping of elements a repaint does not show.
#include "platform/html/visible_draw.h"

#include <algorithm>

namespace {
uint64_t g_generation = 0;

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
} // namespace

uint64_t LayoutGeneration() {
    return g_generation;
}

void NextLayoutGeneration() {
    ++g_generation;
}

DrawExtent ChildrenExtent(litehtml::element& el) {
    DrawExtent out;
    bool any = false;
    auto add = [&](int top, int bottom) {
        out.top = any ? std::min(out.top, top) : top;
        out.bottom = any ? std::max(out.bottom, bottom) : bottom;
        any = true;
    };
    for (size_t i = 0; i < el.get_children_count(); ++i) {
        litehtml::element::ptr child = el.get_child(static_cast<int>(i));
        if (!child)
            continue;
        if (DrawnFromElsewhere(*child)) {
            out.bounded = false;
            return out;
        }
        const litehtml::position& pos = child->get_position();
        // The border box, margins left out (negative ones would shrink it).
        add(pos.y - child->padding_top() - child->border_top(),
            pos.bottom() + child->padding_bottom() + child->border_bottom());
        if (child->is_inline_box() && child->get_children_count() > 0) {
            // An inline element's padding and borders stretch around its line boxes.
            litehtml::position::vector boxes;
            child->get_inline_boxes(boxes);
            for (const auto& b : boxes)
                add(pos.y + b.y - child->padding_top() - child->border_top(),
                    pos.y + b.bottom() + child->padding_bottom() + child->border_bottom());
        }
        if (child->get_children_count() == 0)
            continue;
        auto* cache = dynamic_cast<ExtentCache*>(child.get());
        DrawExtent inner = cache ? cache->Cached(*child) : ChildrenExtent(*child);
        if (!inner.bounded) {
            out.bounded = false;
            return out;
        }
        add(pos.y + inner.top, pos.y + inner.bottom);
    }
    return out;
}
