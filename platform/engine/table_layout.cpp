// Tables: captions, header groups first and footer groups last whatever their place in
// the source, the grid of cells with colspan and rowspan, column widths by the auto or
// fixed algorithm with percentages, border-spacing and collapsed borders.
#include <algorithm>

#include "platform/engine/layout_engine.h"

namespace engine {

namespace {

struct Cell {
    BoxId box;
    uint32_t row, col, rowspan, colspan;
};

struct Grid {
    std::vector<BoxId> captions;
    std::vector<BoxId> groups;       // in display order
    std::vector<BoxId> rows;         // in display order
    std::vector<uint32_t> row_group; // per row: its index in groups
    std::vector<Cell> cells;
    uint32_t columns = 0;
};

Grid BuildGrid(BoxTree& tree, BoxId table) {
    Grid g;
    std::vector<BoxId> head, body, foot;
    for (BoxId c = tree.box(table).first_child; c != kNoBox; c = tree.box(c).next_sibling) {
        const Box& b = tree.box(c);
        if (b.kind == BoxKind::TableRowGroup) {
            Display d = b.style->display;
            // Only the first header and footer group move; later ones stay as bodies.
            if (d == Display::TableHeaderGroup && head.empty())
                head.push_back(c);
            else if (d == Display::TableFooterGroup && foot.empty())
                foot.push_back(c);
            else
                body.push_back(c);
        } else if (b.kind == BoxKind::Block) {
            g.captions.push_back(c);
        }
    }
    for (auto* list : {&head, &body, &foot})
        for (BoxId grp : *list)
            g.groups.push_back(grp);
    std::vector<uint32_t> busy; // per column: the first row free again
    for (uint32_t gi = 0; gi < g.groups.size(); ++gi) {
        const uint32_t group_first_row = uint32_t(g.rows.size());
        for (BoxId r = tree.box(g.groups[gi]).first_child; r != kNoBox;
             r = tree.box(r).next_sibling) {
            if (tree.box(r).kind != BoxKind::TableRow)
                continue;
            const uint32_t row = uint32_t(g.rows.size());
            g.rows.push_back(r);
            g.row_group.push_back(gi);
            uint32_t col = 0;
            for (BoxId c = tree.box(r).first_child; c != kNoBox; c = tree.box(c).next_sibling) {
                if (tree.box(c).kind != BoxKind::TableCell)
                    continue;
                while (col < busy.size() && busy[col] > row)
                    ++col;
                uint32_t data = tree.box(c).data;
                uint32_t colspan = std::max(1u, data >> 16);
                uint32_t rowspan = std::max(1u, data & 0xffff);
                if (data == 0)
                    colspan = rowspan = 1;
                if (busy.size() < col + colspan)
                    busy.resize(col + colspan, 0);
                for (uint32_t k = col; k < col + colspan; ++k)
                    busy[k] = row + rowspan;
                g.cells.push_back({c, row, col, rowspan, colspan});
                col += colspan;
            }
        }
        // Row spans end with their group.
        const uint32_t group_end = uint32_t(g.rows.size());
        for (Cell& c : g.cells)
            if (c.row >= group_first_row && c.row + c.rowspan > group_end)
                c.rowspan = group_end - c.row;
        for (uint32_t& b : busy)
            b = std::min(b, group_end);
    }
    g.columns = uint32_t(busy.size());
    return g;
}

} // namespace

struct TableColumns {
    std::vector<float> min, max, percent;
    std::vector<uint8_t> fixed;
    float spacing_h = 0, spacing_v = 0;
    float edges = 0; // the table's own borders and paddings, left and right
};

static TableColumns Columns(Layout& L, BoxId table, Grid& g) {
    TableColumns tc;
    const ComputedStyle& ts = L.style(table);
    const bool collapse = ts.border_collapse == BorderCollapse::Collapse;
    tc.spacing_h = collapse ? 0 : ts.border_spacing_h;
    tc.spacing_v = collapse ? 0 : ts.border_spacing_v;
    Box& tb = L.box(table);
    const Sides margin = tb.margin; // set by the table's flow; only the edges are wanted
    L.ResolveEdges(table, kIndefinite);
    L.box(table).margin = margin;
    if (collapse)
        tb.padding = Sides{};
    tc.edges = tb.border.left + tb.border.right + tb.padding.left + tb.padding.right;
    const uint32_t n = g.columns;
    tc.min.assign(n, 0);
    tc.max.assign(n, 0);
    tc.percent.assign(n, 0);
    tc.fixed.assign(n, 0);
    // Cells in collapsed tables share borders: a cell keeps only the borders no
    // neighbour (or the table) draws.
    std::vector<float> removed(g.cells.size(), 0);
    // Which cell covers each slot, to find the neighbour across a shared border.
    const uint32_t R = uint32_t(g.rows.size());
    std::vector<int32_t> slot;
    if (collapse && size_t(R) * n <= (size_t(1) << 22)) {
        slot.assign(size_t(R) * n, -1);
        for (size_t i = 0; i < g.cells.size(); ++i) {
            const Cell& c = g.cells[i];
            for (uint32_t r = c.row; r < c.row + c.rowspan && r < R; ++r)
                for (uint32_t k = c.col; k < c.col + c.colspan && k < n; ++k)
                    slot[size_t(r) * n + k] = int32_t(i);
        }
    }
    auto style_width = [&](const BorderSide& side) {
        return side.style == BorderStyle::None || side.style == BorderStyle::Hidden ? 0.f
                                                                                    : side.width;
    };
    for (size_t i = 0; i < g.cells.size(); ++i) {
        const Cell& c = g.cells[i];
        Intrinsic in = L.IntrinsicWidths(c.box);
        L.ResolveEdges(c.box, kIndefinite); // the style's borders, before any sharing
        Box& cb = L.box(c.box);
        cb.margin = Sides{};
        if (collapse) {
            float before = cb.border.left + cb.border.right;
            if (c.col > 0 || tb.border.left > 0)
                cb.border.left = 0;
            if (c.row > 0 || tb.border.top > 0)
                cb.border.top = 0;
            if (c.col + c.colspan >= n && tb.border.right > 0)
                cb.border.right = 0;
            if (c.row + c.rowspan >= g.rows.size() && tb.border.bottom > 0)
                cb.border.bottom = 0;
            // A shared border is the wider of the two sides that meet there.
            if (!slot.empty()) {
                const uint32_t right = c.col + c.colspan, below = c.row + c.rowspan;
                if (right < n && cb.border.right >= 0) {
                    int32_t nb = slot[size_t(c.row) * n + right];
                    if (nb >= 0)
                        cb.border.right =
                            std::max(cb.border.right,
                                     style_width(L.style(g.cells[size_t(nb)].box).border_left));
                }
                if (below < R) {
                    int32_t nb = slot[size_t(below) * n + c.col];
                    if (nb >= 0)
                        cb.border.bottom =
                            std::max(cb.border.bottom,
                                     style_width(L.style(g.cells[size_t(nb)].box).border_top));
                }
            }
            removed[i] = before - cb.border.left - cb.border.right;
        }
        const ComputedStyle& s = *cb.style;
        float mn = in.min - removed[i], mx = in.max - removed[i];
        if (c.colspan == 1) {
            tc.min[c.col] = std::max(tc.min[c.col], mn);
            tc.max[c.col] = std::max(tc.max[c.col], mx);
            if (!cb.anonymous() && s.width.is_fixed()) {
                if (s.width.has_percent())
                    tc.percent[c.col] = std::max(tc.percent[c.col], s.width.percent);
                else
                    tc.fixed[c.col] = 1;
            }
        }
    }
    // Spanning cells widen the columns they cross when these are too narrow.
    for (size_t i = 0; i < g.cells.size(); ++i) {
        const Cell& c = g.cells[i];
        if (c.colspan == 1)
            continue;
        Intrinsic in = L.IntrinsicWidths(c.box);
        float mn = in.min - removed[i], mx = in.max - removed[i];
        float have_min = tc.spacing_h * (c.colspan - 1), have_max = have_min;
        for (uint32_t k = c.col; k < c.col + c.colspan; ++k) {
            have_min += tc.min[k];
            have_max += tc.max[k];
        }
        for (uint32_t k = c.col; k < c.col + c.colspan; ++k) {
            if (mn > have_min)
                tc.min[k] += (mn - have_min) / c.colspan;
            if (mx > have_max)
                tc.max[k] += (mx - have_max) / c.colspan;
        }
    }
    // Widths from <col> and <colgroup>: a length is the column's narrowest and widest
    // (never below its content), a percentage a share as for cells.
    if (const std::vector<Length>* cols = L.tree.ColumnWidths(table))
        for (uint32_t k = 0; k < n && k < cols->size(); ++k) {
            const Length& w = (*cols)[k];
            if (!w.is_fixed())
                continue;
            if (w.has_percent()) {
                tc.percent[k] = std::max(tc.percent[k], w.percent);
            } else if (w.px > 0) {
                tc.min[k] = std::max(tc.min[k], w.px);
                tc.max[k] = tc.min[k];
                tc.fixed[k] = 1;
            }
        }
    for (uint32_t k = 0; k < n; ++k)
        tc.max[k] = std::max(tc.max[k], tc.min[k]);
    return tc;
}

Intrinsic Layout::TableIntrinsic(BoxId table) {
    Grid g = BuildGrid(tree, table);
    TableColumns tc = Columns(*this, table, g);
    Intrinsic in;
    const float spacing = tc.spacing_h * (g.columns + 1);
    for (uint32_t k = 0; k < g.columns; ++k) {
        in.min += tc.min[k];
        in.max += tc.max[k];
    }
    // Percentage columns widen the table until each has its share: a column of p% and
    // max width m needs a table of m / p%, the other columns (100 - all the p)%.
    float pct = 0, others = 0;
    for (uint32_t k = 0; k < g.columns; ++k) {
        if (tc.percent[k] > 0) {
            pct += tc.percent[k];
            in.max = std::max(in.max, tc.max[k] * 100 / tc.percent[k]);
        } else {
            others += tc.max[k];
        }
    }
    constexpr float kWidest = 100000; // a table that wants all the room it can get
    if (pct > 0 && others > 0)
        in.max =
            std::max(in.max, pct < 100 ? std::min(kWidest, others * 100 / (100 - pct)) : kWidest);
    in.min += spacing + tc.edges;
    in.max += spacing + tc.edges;
    for (BoxId cap : g.captions) {
        Intrinsic ci = IntrinsicWidths(cap);
        in.min = std::max(in.min, ci.min);
    }
    in.max = std::max(in.max, in.min);
    return in;
}

void Layout::TableBox(BoxId table, float x, float y, float width, bool) {
    Grid g = BuildGrid(tree, table);
    TableColumns tc = Columns(*this, table, g);
    Box& tb = box(table);
    const ComputedStyle& ts = *tb.style;
    const uint32_t n = g.columns;
    float sum_min = 0;
    for (float v : tc.min)
        sum_min += v;
    const float spacing = tc.spacing_h * (n + 1);
    const bool fixed_layout =
        ts.table_layout == TableLayout::Fixed && !ts.width.is_auto() && !tb.anonymous();
    // Fixed layout keeps the given width whatever the content; auto layout never goes
    // below the columns' minimum widths.
    float W = fixed_layout ? std::max(width, spacing + tc.edges)
                           : std::max(width, sum_min + spacing + tc.edges);
    const float avail = W - spacing - tc.edges;

    std::vector<float> cols(n, 0);
    if (fixed_layout) {
        // Fixed layout: the first row's cells give the widths, the rest share what is left.
        std::vector<uint8_t> set(n, 0);
        float used = 0;
        uint32_t unset = n;
        if (const std::vector<Length>* given = tree.ColumnWidths(table))
            for (uint32_t k = 0; k < n && k < given->size(); ++k)
                if ((*given)[k].is_fixed()) {
                    cols[k] = std::max(0.f, (*given)[k].Resolve(avail));
                    set[k] = 1;
                    used += cols[k];
                    --unset;
                }
        for (const Cell& c : g.cells) {
            if (c.row != 0)
                continue;
            const ComputedStyle& cs = style(c.box);
            if (cs.width.is_auto())
                continue;
            Box& cb = box(c.box);
            float w = cs.width.Resolve(avail);
            if (cs.box_sizing == BoxSizing::ContentBox)
                w += cb.border.left + cb.border.right + cb.padding.left + cb.padding.right;
            w = (w - tc.spacing_h * (c.colspan - 1)) / c.colspan;
            for (uint32_t k = c.col; k < c.col + c.colspan; ++k)
                if (!set[k]) {
                    cols[k] = w;
                    set[k] = 1;
                    used += w;
                    --unset;
                }
        }
        float rest = std::max(0.f, avail - used);
        for (uint32_t k = 0; k < n; ++k)
            if (!set[k])
                cols[k] = rest / unset;
        if (unset == 0 && used < avail && used > 0)
            for (uint32_t k = 0; k < n; ++k)
                cols[k] *= avail / used;
    } else {
        // Percentage columns first, then the others between their min and max widths.
        // A percentage never takes the room the columns after it need at their
        // narrowest: a 100% column beside others fills what they leave.
        float left = avail;
        std::vector<uint8_t> done(n, 0);
        float reserve = 0;
        for (uint32_t k = 0; k < n; ++k)
            reserve += tc.min[k];
        for (uint32_t k = 0; k < n; ++k)
            if (tc.percent[k] > 0) {
                reserve -= tc.min[k];
                cols[k] =
                    std::max(tc.min[k], std::min(tc.percent[k] * avail / 100, left - reserve));
                left -= cols[k];
                done[k] = 1;
            }
        float smin = 0, smax = 0, sfixed_max = 0, sauto_max = 0;
        uint32_t autos = 0;
        for (uint32_t k = 0; k < n; ++k)
            if (!done[k]) {
                smin += tc.min[k];
                smax += tc.max[k];
                if (tc.fixed[k])
                    sfixed_max += tc.max[k];
                else {
                    sauto_max += tc.max[k];
                    ++autos;
                }
            }
        for (uint32_t k = 0; k < n; ++k) {
            if (done[k])
                continue;
            if (left >= smax) {
                float extra = left - smax;
                float w = tc.max[k];
                if (autos > 0) {
                    if (!tc.fixed[k])
                        w += sauto_max > 0 ? extra * tc.max[k] / sauto_max : extra / autos;
                } else if (smax > 0) {
                    w += extra * tc.max[k] / smax;
                } else {
                    w += extra / n;
                }
                cols[k] = w;
            } else if (left > smin && smax > smin) {
                cols[k] = tc.min[k] + (tc.max[k] - tc.min[k]) * (left - smin) / (smax - smin);
            } else {
                cols[k] = tc.min[k];
            }
        }
    }

    // Captions above.
    tb.x = x;
    tb.width = W;
    float cy = y;
    auto lay_caption = [&](BoxId cap) {
        ResolveEdges(cap, W);
        Box& cb = box(cap);
        float cw = UsedWidth(cap, W, W);
        Contained(cap, x + cb.margin.left, cy + cb.margin.top, cw, kIndefinite);
        cy += cb.margin.top + box(cap).height + cb.margin.bottom;
    };
    for (BoxId cap : g.captions)
        if (style(cap).caption_side == CaptionSide::Top)
            lay_caption(cap);
    const float grid_top = cy;
    tb.y = grid_top;
    const float content_x = x + tb.border.left + tb.padding.left;
    const float content_y = grid_top + tb.border.top + tb.padding.top;

    std::vector<float> col_x(n + 1, 0);
    col_x[0] = content_x + tc.spacing_h;
    for (uint32_t k = 0; k < n; ++k)
        col_x[k + 1] = col_x[k] + cols[k] + tc.spacing_h;

    // Cells are laid out once at their column, then rows take the tallest.
    const uint32_t R = uint32_t(g.rows.size());
    std::vector<float> row_h(R, 0);
    for (uint32_t r = 0; r < R; ++r) {
        const ComputedStyle& rs = style(g.rows[r]);
        if (rs.height.is_fixed() && !rs.height.has_percent())
            row_h[r] = rs.height.px;
    }
    for (const Cell& c : g.cells) {
        float w = col_x[c.col + c.colspan] - col_x[c.col] - tc.spacing_h;
        Box& cb = box(c.box);
        Sides kept = cb.border;
        float h = kIndefinite;
        Contained(c.box, col_x[c.col], 0, w, h);
        box(c.box).border = kept;
        if (c.rowspan == 1)
            row_h[c.row] = std::max(row_h[c.row], box(c.box).height);
    }
    for (const Cell& c : g.cells) {
        if (c.rowspan <= 1)
            continue;
        float have = tc.spacing_v * (c.rowspan - 1);
        for (uint32_t r = c.row; r < c.row + c.rowspan; ++r)
            have += row_h[r];
        if (box(c.box).height > have)
            row_h[c.row + c.rowspan - 1] += box(c.box).height - have;
    }
    std::vector<float> row_y(R + 1, 0);
    row_y[0] = content_y + tc.spacing_v;
    for (uint32_t r = 0; r < R; ++r)
        row_y[r + 1] = row_y[r] + row_h[r] + tc.spacing_v;

    for (const Cell& c : g.cells) {
        const float top = row_y[c.row];
        const float h = row_y[c.row + c.rowspan] - tc.spacing_v - top;
        {
            // Percentage heights inside the cell resolve once its height is known, when
            // the cell or its row has a height of its own: the cell is laid out again
            // with its final content height.
            const Box& cb = box(c.box);
            auto fixed = [](const Length& l) { return l.is_fixed() && !l.has_percent(); };
            bool percent_child = false;
            for (BoxId k = cb.first_child; k != kNoBox && !percent_child; k = box(k).next_sibling)
                percent_child =
                    InFlow(box(k)) && box(k).kind != BoxKind::Text &&
                    (style(k).height.has_percent() || style(k).min_height.has_percent());
            if (percent_child && (fixed(cb.style->height) || fixed(style(g.rows[c.row]).height))) {
                const float edges =
                    cb.border.top + cb.border.bottom + cb.padding.top + cb.padding.bottom;
                Sides kept = cb.border;
                Contained(c.box, cb.x, cb.y, cb.width, std::max(0.f, h - edges));
                box(c.box).border = kept;
            }
        }
        Box& cb = box(c.box);
        // What the content fills, without a height the cell was given: a cell's height
        // only makes its row taller, the content is aligned inside.
        float content_h = cb.height;
        if (!cb.style->height.is_auto()) {
            float bottom = cb.content_y();
            for (BoxId k = cb.first_child; k != kNoBox; k = box(k).next_sibling)
                if (InFlow(box(k)) && box(k).kind != BoxKind::Text)
                    bottom = std::max(bottom, box(k).y + box(k).height + box(k).margin.bottom);
            for (uint32_t l = cb.first_line; l < cb.first_line + cb.line_count; ++l)
                bottom = std::max(bottom, tree.lines_[l].y + tree.lines_[l].height);
            content_h = std::min(cb.height, bottom - cb.y + cb.padding.bottom + cb.border.bottom);
        }
        ShiftSubtree(c.box, 0, top - cb.y);
        Box& cell = box(c.box);
        cell.height = h;
        float dy = 0;
        switch (cell.style->vertical_align) {
        case VerticalAlign::Middle:
            dy = (h - content_h) / 2;
            break;
        case VerticalAlign::Bottom:
            dy = h - content_h;
            break;
        default:
            break;
        }
        if (dy > 0) {
            for (BoxId k = cell.first_child; k != kNoBox; k = box(k).next_sibling)
                ShiftSubtree(k, 0, dy);
            // A cell holding inline content owns its lines: they move with the content.
            const Box& own = box(c.box);
            for (uint32_t l = own.first_line; l < own.first_line + own.line_count; ++l) {
                LineBox& line = tree.lines_[l];
                line.y += dy;
                line.baseline += dy;
                for (uint32_t f = line.first_fragment;
                     f < line.first_fragment + line.fragment_count; ++f) {
                    tree.fragments_[f].y += dy;
                    tree.fragments_[f].baseline += dy;
                }
            }
        }
    }
    // Rows and groups cover their cells, for their backgrounds.
    for (uint32_t r = 0; r < R; ++r) {
        Box& rb = box(g.rows[r]);
        rb.x = col_x[0];
        rb.width = col_x[n] - tc.spacing_h - col_x[0];
        rb.y = row_y[r];
        rb.height = row_h[r];
    }
    for (uint32_t gi = 0; gi < g.groups.size(); ++gi) {
        Box& gb = box(g.groups[gi]);
        gb.x = col_x[0];
        gb.width = col_x[n] - tc.spacing_h - col_x[0];
        uint32_t first = R, last = 0;
        for (uint32_t r = 0; r < R; ++r)
            if (g.row_group[r] == gi) {
                first = std::min(first, r);
                last = std::max(last, r);
            }
        if (first == R) {
            gb.y = content_y;
            gb.height = 0;
        } else {
            gb.y = row_y[first];
            gb.height = row_y[last + 1] - tc.spacing_v - row_y[first];
        }
    }
    float grid_h = row_y[R] - content_y;
    if (R == 0)
        grid_h = n ? tc.spacing_v * 2 : 0;
    float content_h = ClampHeight(table, grid_h, kIndefinite);
    tb.height = tb.border.top + tb.padding.top + content_h + tb.padding.bottom + tb.border.bottom;
    cy = grid_top + tb.height;
    for (BoxId cap : g.captions)
        if (style(cap).caption_side == CaptionSide::Bottom)
            lay_caption(cap);
}

} // namespace engine
