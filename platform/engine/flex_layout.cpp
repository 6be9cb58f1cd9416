// Flex containers: direction, wrap, order, grow, shrink and basis, gaps,
// justify-content, align-items and align-self.
#include <algorithm>
#include <numeric>

#include "platform/engine/layout_engine.h"

namespace engine {

namespace {

// One in-flow child during a single FlexBox call. Sizes run along the main axis except cross, and
// min, max, base and main are border-box sizes, so margins must be added wherever items are
// summed.
struct FlexItem {
    BoxId box;
    float base = 0; // flex base size (border box, main axis)
    float hypo = 0; // hypothetical main size, clamped
    // The huge default for max means no upper limit.
    float min = 0, max = 1e30f;
    float main = 0;        // the resolved main size
    float margin_main = 0; // both main-axis margins
    float cross = 0;       // the border-box cross size after layout
    // A frozen item has its final main size and takes no further part in sharing out free space.
    bool frozen = false;
    bool measured = false; // laid out at its base size (columns)
};

bool Reversed(FlexDirection d) {
    return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse;
}

bool SameSides(const Sides& a, const Sides& b) {
    return a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.left == b.left;
}

// An indefinite height is NaN, which never equals itself, so a plain comparison would miss the
// cache for each auto-height item.
bool SameHeight(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// Lays the item out at 0, 0, or reuses its last layout when width, height, border and padding all
// match. The height is a content height, or indefinite. The caller moves the item to its real
// place afterwards.
void Layout::FlexItemLayout(BoxId item, float width, float height) {
    Box& b = box(item);
    ItemLayout& last = item_layout_[item];
    if (last.valid && last.width == width && SameHeight(last.height, height) &&
        SameSides(last.border, b.border) && SameSides(last.padding, b.padding)) {
        // The subtree still holds that layout (only moved, and perhaps stretched since):
        // bring it back to 0, 0 at the height it came out with.
        ShiftSubtree(item, -b.x, -b.y);
        Box& moved = box(item);
        moved.width = width;
        moved.height = last.result_height;
        return;
    }
    Contained(item, 0, 0, width, height);
    const Box& done = box(item);
    // The resulting height is stored beside the requested one because FlexBox may stretch the box
    // later; a cache hit then restores the unstretched height.
    item_layout_[item] = {true, width, height, done.border, done.padding, done.height};
}

// Gives the item's height at this width with no height imposed. A measurement is kept apart from
// the latest layout, so it survives a later layout at a definite height: an item measured at 120
// and then laid out at 150 still answers 120 without new work. In that case the subtree keeps its
// 150 layout, and the caller must not assume it holds the measured one.
float Layout::FlexItemHeight(BoxId item, float width) {
    const Box& b = box(item);
    const ItemLayout& m = item_measured_[item];
    const ItemLayout& now = item_layout_[item];
    // When the latest layout is the measurement itself, the shortcut below is passed over on
    // purpose: FlexItemLayout then hits its own cache and puts back the position and height, so
    // the box agrees with the answer.
    const bool now_is_measure = now.valid && now.width == width && std::isnan(now.height) &&
                                SameSides(now.border, b.border) &&
                                SameSides(now.padding, b.padding);
    if (!now_is_measure && m.valid && m.width == width && SameSides(m.border, b.border) &&
        SameSides(m.padding, b.padding))
        return m.result_height;
    FlexItemLayout(item, width, kIndefinite);
    item_measured_[item] = item_layout_[item];
    return box(item).height;
}

// Adds up the children's minimum and maximum widths without laying out the container. In a row
// with maximum widths 100 and 60 and a gap of 10, the maximum is 170. A wrapping row can break
// between items, so its minimum is the widest single minimum; a column takes the widest child for
// both.
Intrinsic Layout::FlexIntrinsic(BoxId flex) {
    const ComputedStyle& s = style(flex);
    const bool row =
        s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
    // The container's width is not known yet, so a percentage gap resolves against zero.
    const float gap = s.column_gap.Resolve(0);
    Intrinsic in;
    uint32_t n = 0;
    for (BoxId c = box(flex).first_child; c != kNoBox; c = box(c).next_sibling) {
        if (BoxOutOfFlow(box(c)))
            continue;
        Intrinsic ci = IntrinsicWidths(c);
        if (row) {
            in.max += ci.max;
            if (s.flex_wrap == FlexWrap::NoWrap)
                in.min += ci.min;
            else
                in.min = std::max(in.min, ci.min);
        } else {
            in.max = std::max(in.max, ci.max);
            in.min = std::max(in.min, ci.min);
        }
        ++n;
    }
    if (row && n > 1) {
        in.max += gap * (n - 1);
        if (s.flex_wrap == FlexWrap::NoWrap)
            in.min += gap * (n - 1);
    }
    return in;
}

// Sizes and places the in-flow children, then sets the container's own height. The container's
// position, width, border and padding must be final before the call, since the content box is read
// from them at the start. A NaN content_height means the height comes from the content. The steps
// depend on each other in order: base sizes, line breaking, flexing within each line, layout at
// the flexed size, and placement.
void Layout::FlexBox(BoxId flex, float content_height) {
    Box& fb = box(flex);
    const ComputedStyle& s = *fb.style;
    const bool row =
        s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
    const float cx = fb.content_x(), cy = fb.content_y(), cw = fb.content_width();
    const float main_gap = row ? s.column_gap.Resolve(cw) : s.row_gap.Resolve(cw);
    const float cross_gap = row ? s.row_gap.Resolve(cw) : s.column_gap.Resolve(cw);
    // The main size items share: the width for rows, the definite height for columns.
    const float main_avail = row ? cw : (IsNan(content_height) ? 1e30f : content_height);

    std::vector<FlexItem> items;
    for (BoxId c = fb.first_child; c != kNoBox; c = box(c).next_sibling) {
        Box& b = box(c);
        if (BoxOutOfFlow(b)) {
            // Out-of-flow children take no space here. They get the content box's start corner as
            // static position and are queued in absolutes_.
            tree.static_position(c) = {cx, cy};
            b.flags |= Box::kStaticSet;
            absolutes_.push_back(c);
            continue;
        }
        items.push_back({c});
    }
    // The sort must be stable: items of equal order have to stay in document order.
    std::stable_sort(items.begin(), items.end(), [&](const FlexItem& a, const FlexItem& b) {
        return style(a.box).order < style(b.box).order;
    });

    for (FlexItem& it : items) {
        // Must come before margins, border and padding are read below; percentages in them refer
        // to the container's content width.
        ResolveEdges(it.box, cw);
        Box& b = box(it.box);
        const ComputedStyle& is = *b.style;
        const float edges_main =
            row ? b.border.left + b.border.right + b.padding.left + b.padding.right
                : b.border.top + b.border.bottom + b.padding.top + b.padding.bottom;
        it.margin_main = row ? b.margin.left + b.margin.right : b.margin.top + b.margin.bottom;
        const Length& size = row ? is.width : is.height;
        const Length& basis = is.flex_basis;
        // Specified sizes may leave out border and padding, while the items work in border boxes:
        // a content-box size of 100 with 22 of edges becomes 122, and a border-box size stays 100.
        auto to_border_box = [&](float v) {
            return is.box_sizing == BoxSizing::ContentBox ? v + edges_main : v;
        };
        if (basis.is_fixed() && !(basis.has_percent() && main_avail >= 1e29f)) {
            it.base = to_border_box(basis.Resolve(main_avail));
        } else if (size.is_fixed() && !(size.has_percent() && main_avail >= 1e29f)) {
            it.base = to_border_box(size.Resolve(main_avail));
        } else if (row) {
            // Intrinsic widths include the margins, which base must not.
            it.base = IntrinsicWidths(it.box).max - it.margin_main;
        } else {
            // A column item's content height depends on its width, so a width is settled first: an
            // auto width fills the container less the margins.
            float w = is.width.is_auto() ? cw - b.margin.left - b.margin.right
                                         : UsedWidth(it.box, cw, cw);
            it.base = FlexItemHeight(it.box, w);
            // Whether the subtree holds that layout now (not only its height).
            const ItemLayout& now = item_layout_[it.box];
            // FlexItemHeight may have answered from its stored measurement while the subtree holds
            // another layout, so this checks the layout itself before the later pass may skip one.
            it.measured = now.width == w && IsNan(now.height);
        }
        // The automatic minimum: an item does not shrink below its content.
        if (row) {
            it.min = is.overflow_x == Overflow::Visible
                         ? IntrinsicWidths(it.box).min - it.margin_main
                         : edges_main;
            if (is.min_width.is_fixed() && is.min_width.Resolve(cw) > 0)
                it.min = to_border_box(is.min_width.Resolve(cw));
            if (is.max_width.is_fixed())
                it.max = to_border_box(is.max_width.Resolve(cw));
            // A definite width (a percentage of the container included) caps the
            // automatic minimum: min(content minimum, specified width).
            if (size.is_fixed() && !(size.has_percent() && main_avail >= 1e29f))
                it.min = std::min(it.min, to_border_box(size.Resolve(main_avail)));
        } else {
            it.min = edges_main;
            if (is.min_height.is_fixed())
                it.min = std::max(it.min, to_border_box(is.min_height.Resolve(0)));
            // A percentage max-height sets no limit here.
            if (is.max_height.is_fixed() && !is.max_height.has_percent())
                it.max = to_border_box(is.max_height.px);
        }
        // Keeps the size from falling below border plus padding, which would leave a negative
        // content size.
        it.min = std::max(it.min, edges_main);
        // The upper bound is raised to min because std::clamp requires ordered bounds; so min wins
        // over max, and min 80 with max 50 gives 80.
        it.hypo = std::clamp(it.base, it.min, std::max(it.min, it.max));
    }

    // Lines.
    std::vector<std::pair<size_t, size_t>> lines; // [begin, end) of items
    {
        size_t begin = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].hypo + items[i].margin_main;
            // An item that opens a line is never pushed off it, so an oversized item gets a line
            // of its own instead of looping or leaving an empty one. The 0.01 absorbs rounding.
            // With width 300, gap 10 and three items of 100, the third would reach 320 and starts
            // a new line.
            if (s.flex_wrap != FlexWrap::NoWrap && i > begin &&
                used + main_gap + outer > main_avail + 0.01f) {
                lines.push_back({begin, i});
                begin = i;
                used = 0;
            }
            used += (i > begin ? main_gap : 0) + outer;
        }
        // An empty container still gets one empty line.
        if (begin < items.size() || items.empty())
            lines.push_back({begin, items.size()});
    }

    // Resolve the flexible lengths of each line.
    for (auto [begin, end] : lines) {
        // The test avoids unsigned wraparound in the subtraction when the line is empty.
        const float gaps = end > begin ? main_gap * float(end - begin - 1) : 0;
        float sum_hypo = 0;
        for (size_t i = begin; i < end; ++i)
            sum_hypo += items[i].hypo + items[i].margin_main;
        // Growing or shrinking is decided once per line from the clamped sizes, and stays fixed
        // through the rounds. An indefinite main size does neither.
        const bool grow = main_avail < 1e29f && sum_hypo + gaps < main_avail;
        for (size_t i = begin; i < end; ++i) {
            FlexItem& it = items[i];
            const ComputedStyle& is = style(it.box);
            // Items that cannot flex are frozen at their clamped size at once: those with a zero
            // factor, and those whose limit already pushes against the line's direction, such as a
            // growing item whose base exceeds its maximum.
            it.frozen = main_avail >= 1e29f || (grow ? is.flex_grow == 0 : is.flex_shrink == 0) ||
                        (grow && it.base > it.hypo) || (!grow && it.base < it.hypo);
            it.main = it.frozen ? it.hypo : it.base;
        }
        // Each round shares out the space left by frozen items, then freezes more of them. The
        // limit bounds the work; an item still open after it keeps its last clamped size.
        for (int round = 0; round < 16; ++round) {
            float used = gaps, grow_sum = 0, shrink_sum = 0;
            bool open = false;
            for (size_t i = begin; i < end; ++i) {
                FlexItem& it = items[i];
                const ComputedStyle& is = style(it.box);
                used += (it.frozen ? it.main : it.base) + it.margin_main;
                if (!it.frozen) {
                    open = true;
                    grow_sum += is.flex_grow;
                    // Shrinking is weighted by base size, so large items give up more: bases 300
                    // and 100 with equal factors in a space of 300 lose 75 and 25.
                    shrink_sum += is.flex_shrink * it.base;
                }
            }
            if (!open)
                break;
            float free = main_avail - used;
            // A lone factor of 0.5 with 100 free takes 50 and leaves the rest empty.
            if (grow && grow_sum < 1)
                free *= grow_sum; // grow factors below one take part of the space
            float violation = 0;
            for (size_t i = begin; i < end; ++i) {
                FlexItem& it = items[i];
                if (it.frozen)
                    continue;
                const ComputedStyle& is = style(it.box);
                float target = it.base;
                if (grow && grow_sum > 0)
                    target += free * is.flex_grow / grow_sum;
                else if (!grow && shrink_sum > 0)
                    target += free * is.flex_shrink * it.base / shrink_sum;
                float clamped = std::clamp(target, it.min, std::max(it.min, it.max));
                // The sum tells whether minimums or maximums distorted the sharing more. Take a
                // width of 300 and two items with base 50 and grow 1, the first limited to 100:
                // both aim for 150, the first is cut by 50, the sum is -50 and the first freezes.
                // The next round has 150 free, and the second item ends at 200.
                violation += clamped - target;
                it.main = clamped;
            }
            // Freeze the violators of the sign that won, as the algorithm asks.
            for (size_t i = begin; i < end; ++i) {
                FlexItem& it = items[i];
                if (it.frozen)
                    continue;
                // The unclamped target was not stored, so it is computed again. The formula must
                // match the one above exactly, or the comparisons with main would freeze the wrong
                // items.
                const ComputedStyle& is = style(it.box);
                float target = it.base;
                if (grow && grow_sum > 0)
                    target += free * is.flex_grow / grow_sum;
                else if (!grow && shrink_sum > 0)
                    target += free * is.flex_shrink * it.base / shrink_sum;
                if (violation == 0 || (violation > 0 && it.main > target) ||
                    (violation < 0 && it.main < target))
                    it.frozen = true;
            }
        }
    }

    // Lay out each item at its main size, then place lines and items.
    float cross_pos = 0; // relative to the content box's cross start
    // A negative value marks an unknown cross size, as for a row of auto height.
    const float cross_avail = row ? (IsNan(content_height) ? -1 : content_height) : cw;
    // A lone line that may not wrap fills a known cross size instead of shrinking to its tallest
    // or widest item.
    const bool single_definite =
        lines.size() == 1 && s.flex_wrap == FlexWrap::NoWrap && cross_avail >= 0;
    float total_main = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto [begin, end] = lines[li];
        // Cross sizes from content.
        float line_cross = 0;
        for (size_t i = begin; i < end; ++i) {
            FlexItem& it = items[i];
            Box& b = box(it.box);
            const ComputedStyle& is = *b.style;
            if (row) {
                // A percentage height is laid out here as if it were auto.
                float h = is.height.is_fixed() && !is.height.has_percent()
                              ? ClampHeight(it.box, 0, kIndefinite)
                              : kIndefinite;
                FlexItemLayout(it.box, it.main, h);
                // Margins are included in cross, so a line's cross size has room for them.
                it.cross = box(it.box).height + b.margin.top + b.margin.bottom;
            } else {
                FlexAlign a = is.align_self == FlexAlign::Auto ? s.align_items : is.align_self;
                const bool stretch =
                    (a == FlexAlign::Normal || a == FlexAlign::Stretch) && is.width.is_auto();
                // Stretching a column item settles its width before layout, since its lines of
                // text depend on it. Without stretching, an auto width shrinks to fit.
                float w = stretch              ? cw - b.margin.left - b.margin.right
                          : is.width.is_auto() ? ShrinkToFit(it.box, cw)
                                               : UsedWidth(it.box, cw, cw);
                // FlexItemLayout takes a content height while main is a border-box size: 150 with
                // 20 of edges is laid out at 130.
                const float vedges =
                    b.border.top + b.border.bottom + b.padding.top + b.padding.bottom;
                // Laid out once already to find its base size: again only if the
                // width or the height changed.
                if (!it.measured || box(it.box).width != w || box(it.box).height != it.main)
                    FlexItemLayout(it.box, w, std::max(0.f, it.main - vedges));
                it.cross = box(it.box).width + b.margin.left + b.margin.right;
            }
            line_cross = std::max(line_cross, it.cross);
        }
        if (single_definite)
            line_cross = cross_avail;

        // Main-axis placement.
        float used = 0;
        for (size_t i = begin; i < end; ++i)
            used += items[i].main + items[i].margin_main;
        const size_t count = end - begin;
        used += count > 1 ? main_gap * float(count - 1) : 0;
        // With an indefinite column height the line is as long as its items, so there is no free
        // space to distribute.
        const float line_main = row ? cw : (main_avail < 1e29f ? main_avail : used);
        // When the items overflow, free is zero and not negative, so centring or end alignment
        // does not push the first item out before the start.
        float free = std::max(0.f, line_main - used);
        float lead = 0, between = main_gap;
        // The shares are added to the regular gap. With 90 free and three items, space-between
        // adds 45 between them, space-around leads with 15 and adds 30, and space-evenly uses 22.5
        // throughout.
        switch (s.justify_content) {
        case FlexAlign::FlexEnd:
            lead = free;
            break;
        case FlexAlign::Center:
            lead = free / 2;
            break;
        case FlexAlign::SpaceBetween:
            // A single item has no neighbour to be spaced from, and the test avoids dividing by
            // zero.
            if (count > 1)
                between += free / float(count - 1);
            break;
        case FlexAlign::SpaceAround:
            lead = free / float(count) / 2;
            between += free / float(count);
            break;
        case FlexAlign::SpaceEvenly:
            lead = free / float(count + 1);
            between += free / float(count + 1);
            break;
        default:
            break;
        }
        total_main = std::max(total_main, used);
        float pos = lead;
        for (size_t k = 0; k < count; ++k) {
            const size_t i = begin + k;
            FlexItem& it = items[i];
            Box& b = box(it.box);
            const ComputedStyle& is = *b.style;
            FlexAlign a = is.align_self == FlexAlign::Auto ? s.align_items : is.align_self;
            const float m_start = row ? b.margin.left : b.margin.top;
            float main_at = pos + m_start;
            // Reversal mirrors the position and leaves the item order alone: in a line of 300, a
            // first item of 100 without margins lands at 200.
            if (Reversed(s.flex_direction))
                main_at = line_main - pos - m_start - it.main;
            // Stretched items take the line's cross size.
            const bool stretch = (a == FlexAlign::Normal || a == FlexAlign::Stretch) &&
                                 (row ? is.height.is_auto() : is.width.is_auto());
            if (row && stretch && it.cross < line_cross) {
                // The box takes the line's height; its content keeps its place, so the
                // item is not laid out again (nested flex rows would otherwise cost
                // twice per level).
                const float vedges =
                    b.border.top + b.border.bottom + b.padding.top + b.padding.bottom;
                float h = line_cross - b.margin.top - b.margin.bottom - vedges;
                Box& sb = box(it.box);
                // The height is clamped as a content height, so max-height still limits
                // stretching; the edges are added back afterwards. Updating cross then leaves any
                // remaining space for alignment.
                sb.height = ClampHeight(it.box, std::max(0.f, h), kIndefinite) + vedges;
                it.cross = sb.height + b.margin.top + b.margin.bottom;
            }
            float cross_off = 0;
            // This can be negative when a line of fixed size holds a larger item: 120 in a line of
            // 100, centred, starts at -10 and overflows both sides equally.
            const float cross_free = line_cross - it.cross;
            if (a == FlexAlign::FlexEnd)
                cross_off = cross_free;
            else if (a == FlexAlign::Center)
                cross_off = cross_free / 2;
            const float m_cross = row ? b.margin.top : b.margin.left;
            Box& bb = box(it.box);
            float tx, ty;
            if (row) {
                tx = cx + main_at;
                ty = cy + cross_pos + cross_off + m_cross;
            } else {
                tx = cx + cross_pos + cross_off + m_cross;
                ty = cy + main_at;
            }
            // The shift is relative to where the subtree is now, which works both for a fresh
            // layout at 0, 0 and for one that was reused. Descendants move along with the box.
            ShiftSubtree(it.box, tx - bb.x, ty - bb.y);
            pos += it.main + it.margin_main + between;
        }
        cross_pos += line_cross + (li + 1 < lines.size() ? cross_gap : 0);
    }
    Box& out = box(flex);
    float content_h;
    // A given height is used as it stands. Otherwise a row adds up its lines and the gaps between
    // them, so lines of 40 and 60 with a gap of 10 make 110, a column takes its longest line, and
    // the height limits apply to the result.
    if (!IsNan(content_height))
        content_h = content_height;
    else
        content_h = ClampHeight(flex, row ? cross_pos : total_main, kIndefinite);
    out.height =
        out.border.top + out.padding.top + content_h + out.padding.bottom + out.border.bottom;
}

} // namespace engine
