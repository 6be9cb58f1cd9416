// Column widths of tables where litehtml shares them badly: a table wider than its
// columns' content gives all the extra room to the last column (an 1800-px table of
// eleven short columns: ten of 7 px and one of 1660), and an auto-width table can wrap
// text it has room for. After a first layout the columns' content widths are known;
// these tables then get column widths as browsers share them (the extra room in
// proportion to each column's content width; an auto table its columns' full content
// width when it fits) and the page is laid out once more. The widths set are taken back
// before every layout, so a new pane width starts afresh.
#include <litehtml/litehtml.h>

#include <vector>

#include "platform/html/pane_document.h"
#include "platform/html/tree_walk.h"

namespace {
struct GridAccess : litehtml::html_tag {
    static litehtml::table_grid* Grid(litehtml::html_tag& t) {
        return (t.*(&GridAccess::m_grid)).get();
    }
    static const litehtml::css_length& Width(litehtml::html_tag& t) {
        return t.*(&GridAccess::m_css_width);
    }
};

void SetWidth(litehtml::table_column& column, int px) {
    column.css_width.set_value(static_cast<float>(px), litehtml::css_units_px);
}

// New widths for one table; false when litehtml's own are right.
bool Share(litehtml::html_tag& table, litehtml::table_grid& grid, std::vector<int>& widths) {
    int n = grid.cols_count();
    if (n < 2)
        return false;
    long sumMax = 0, sumWidth = 0;
    for (int c = 0; c < n; ++c) {
        const litehtml::table_column& col = grid.column(c);
        if (!col.css_width.is_predefined())
            return false; // the page sized its columns itself
        sumMax += col.max_width;
        sumWidth += col.width;
    }
    if (sumMax <= 0 || sumWidth <= 0)
        return false;
    widths.assign(n, 0);
    if (!GridAccess::Width(table).is_predefined()) {
        // A sized table: the room beyond the content shared by content width.
        if (sumWidth <= sumMax)
            return false;
        long extra = sumWidth - sumMax, given = 0;
        for (int c = 0; c < n; ++c) {
            widths[c] = grid.column(c).max_width +
                        static_cast<int>(extra * grid.column(c).max_width / sumMax);
            given += widths[c];
        }
        widths[n - 1] += static_cast<int>(sumWidth - given);
    } else {
        // An auto table: every column its whole content when the table has room for it.
        auto parent = table.parent();
        if (!parent)
            return false;
        int room = parent->get_placement().width - (table.get_placement().width - sumWidth);
        if (sumMax > room || sumMax <= sumWidth)
            return false;
        bool narrow = false;
        for (int c = 0; c < n; ++c) {
            widths[c] = grid.column(c).max_width;
            narrow = narrow || grid.column(c).width < grid.column(c).max_width;
        }
        if (!narrow)
            return false;
    }
    for (int c = 0; c < n; ++c)
        if (widths[c] != grid.column(c).width)
            return true;
    return false;
}
} // namespace

bool ShareTableColumns(const litehtml::element::ptr& root, std::vector<TouchedColumns>& touched) {
    bool changed = false;
    std::vector<litehtml::element*> stack{root.get()};
    while (!stack.empty()) {
        litehtml::element* el = stack.back();
        stack.pop_back();
        if (!el || el->get_display() == litehtml::display_none)
            continue;
        ForEachChild(*el, [&stack](const litehtml::element::ptr& child) {
            if (child && !IsTextLeaf(*child))
                stack.push_back(child.get());
        });
        if (el->get_display() != litehtml::display_table &&
            el->get_display() != litehtml::display_inline_table)
            continue;
        auto* table = dynamic_cast<litehtml::html_tag*>(el);
        litehtml::table_grid* grid = table ? GridAccess::Grid(*table) : nullptr;
        std::vector<int> widths;
        if (!grid || !Share(*table, *grid, widths))
            continue;
        TouchedColumns saved{el->shared_from_this(), {}};
        for (int c = 0; c < grid->cols_count(); ++c) {
            saved.widths.push_back(grid->column(c).css_width);
            SetWidth(grid->column(c), widths[c]);
        }
        touched.push_back(std::move(saved));
        changed = true;
    }
    return changed;
}

void ResetTableColumns(std::vector<TouchedColumns>& touched) {
    for (TouchedColumns& t : touched) {
        auto* table = dynamic_cast<litehtml::html_tag*>(t.table.get());
        litehtml::table_grid* grid = table ? GridAccess::Grid(*table) : nullptr;
        if (!grid)
            continue;
        for (int c = 0; c < grid->cols_count() && c < static_cast<int>(t.widths.size()); ++c)
            grid->column(c).css_width = t.widths[c];
    }
    touched.clear();
}
