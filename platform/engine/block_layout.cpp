// Block flow: widths, vertical margins and their collapsing, floats placed in flow,
// block formatting contexts, and the pass that drives the whole layout.
#include <algorithm>

#include "platform/engine/layout_engine.h"

namespace engine {

namespace {

// A border whose style is none or hidden takes no room whatever width it declares, so the layout
// code reads used widths through here.
float BorderWidth(const BorderSide& side) {
    return side.style == BorderStyle::None || side.style == BorderStyle::Hidden ? 0 : side.width;
}

bool IsTableKind(BoxKind k) {
    return k == BoxKind::TableRowGroup || k == BoxKind::TableRow || k == BoxKind::TableCell;
}

} // namespace

// Ends a run of collapsing margins. The pending margin moves y once, and the boxes whose top edge
// hung on it get that same y, as nothing separates them. With y at 100 and 30 pending, y becomes
// 130 and so does the top of every waiting box. With nothing pending it only returns y.
float FlowState::Resolve() {
    y += margin.value();
    margin.Reset();
    for (BoxId id : awaiting)
        tree->box(id).y = y;
    awaiting.clear();
    return y;
}

bool IsInlineLevel(const Box& b) {
    switch (b.kind) {
    case BoxKind::Inline:
    case BoxKind::Text:
    case BoxKind::LineBreak:
    case BoxKind::InlineBlock:
    case BoxKind::Replaced:
        return true;
    // An outside marker is not part of a line: BlockChildren skips it and PlaceOutsideMarker
    // positions it once its item has been laid out.
    case BoxKind::Marker:
        return b.style->list_style_position == ListStylePosition::Inside;
    case BoxKind::Table:
    case BoxKind::Flex:
    case BoxKind::Grid:
        return b.flags & Box::kInlineLevel;
    default:
        return false;
    }
}

// True when margins and floats inside the box must not meet those outside. BlockInFlow then hands
// the content to Contained, which starts a float context of its own; otherwise the content goes on
// in the caller's flow.
bool EstablishesBfc(const Box& b) {
    const ComputedStyle& s = *b.style;
    if (b.parent == kNoBox)
        return true;
    if (b.kind == BoxKind::Replaced)
        return true;
    if (b.kind == BoxKind::InlineBlock || b.kind == BoxKind::TableCell ||
        b.kind == BoxKind::Table || b.kind == BoxKind::Flex || b.kind == BoxKind::Grid)
        return true;
    // This test stands after the kinds, so that an anonymous table or cell still counts, and
    // before the style tests, so that a box with no style of its own is not judged by the one it
    // points to.
    if (b.flags & Box::kAnonymous)
        return false;
    // Clip cuts off painting without starting a new context, which is why it is grouped with
    // Visible here.
    return s.is_floating() || s.is_out_of_flow() ||
           (s.overflow_x != Overflow::Visible && s.overflow_x != Overflow::Clip) ||
           s.display == Display::InlineBlock || s.display == Display::TableCaption;
}

Layout::Layout(BoxTree& t, const LayoutOptions& o) : tree(t), options(o), measurer(*o.measurer) {}

float Layout::LineHeight(const ComputedStyle& s) {
    if (s.line_height.kind == engine::LineHeight::kNormal) {
        FontMetrics m = Metrics(s);
        return m.ascent + m.descent + m.line_gap;
    }
    return s.line_height.Resolve(s.font_size);
}

// Fills in the used margin, border and padding, which UsedWidth, ClampHeight and ShrinkToFit read
// from the box, so it has to run before them. Vertical percentages resolve against the containing
// block's width too, as CSS has it: 10% of top padding in a 400 wide block is 40. An indefinite
// width counts as 0.
void Layout::ResolveEdges(BoxId id, float cb_width) {
    Box& b = box(id);
    if (b.flags & Box::kAnonymous) {
        b.margin = b.border = b.padding = Sides{};
        return;
    }
    const ComputedStyle& s = *b.style;
    const float basis = IsNan(cb_width) ? 0 : cb_width;
    b.margin = {s.margin.top.Resolve(basis), s.margin.right.Resolve(basis),
                s.margin.bottom.Resolve(basis), s.margin.left.Resolve(basis)};
    if (IsTableKind(b.kind) && b.kind != BoxKind::TableCell)
        b.margin = Sides{}; // rows and row groups have no margins
    if (b.kind == BoxKind::TableRowGroup || b.kind == BoxKind::TableRow) {
        b.padding = Sides{};
        b.border = Sides{};
        return;
    }
    // Padding cannot be negative, while margins are left as they resolve, since negative margins
    // are legal.
    b.padding = {std::max(0.f, s.padding.top.Resolve(basis)),
                 std::max(0.f, s.padding.right.Resolve(basis)),
                 std::max(0.f, s.padding.bottom.Resolve(basis)),
                 std::max(0.f, s.padding.left.Resolve(basis))};
    b.border = {BorderWidth(s.border_top), BorderWidth(s.border_right),
                BorderWidth(s.border_bottom), BorderWidth(s.border_left)};
    if (b.flags & (Box::kSplitBefore | Box::kSplitAfter)) {
        // A piece of an inline box split around a block: the start edge goes with the
        // first piece, the end edge with the last (start is right in right-to-left).
        const bool rtl = s.direction == Direction::Rtl;
        auto drop = [&](bool left) {
            (left ? b.margin.left : b.margin.right) = 0;
            (left ? b.border.left : b.border.right) = 0;
            (left ? b.padding.left : b.padding.right) = 0;
        };
        // A piece with something before it has lost its start edge: the left one in left-to-right
        // text, the right one in right-to-left. A middle piece carries both flags and loses both
        // sides.
        if (b.flags & Box::kSplitBefore)
            drop(!rtl);
        if (b.flags & Box::kSplitAfter)
            drop(rtl);
    }
}

// The border-box width of a box whose width is its style's, or fills `available` (the
// room for its margin box) when auto. Percentages resolve against cb_width.
float Layout::UsedWidth(BoxId id, float cb_width, float available) {
    Box& b = box(id);
    const ComputedStyle& s = *b.style;
    const float edges = b.border.left + b.border.right + b.padding.left + b.padding.right;
    const float basis = IsNan(cb_width) ? 0 : cb_width;
    float w;
    // A percentage of an indefinite width has nothing to resolve against, so it is treated as auto
    // and fills the room.
    if (b.flags & Box::kAnonymous || s.width.is_auto() ||
        (s.width.has_percent() && IsNan(cb_width))) {
        w = available - b.margin.left - b.margin.right;
    } else {
        // Widths are kept as border boxes. A content-box width of 200 with 10 of padding and 1 of
        // border on each side gives 222; with border-box sizing it stays 200.
        w = s.width.Resolve(basis);
        if (s.box_sizing == BoxSizing::ContentBox)
            w += edges;
    }
    if (!(b.flags & Box::kAnonymous)) {
        auto border_box = [&](const Length& l) {
            float v = l.Resolve(basis);
            return s.box_sizing == BoxSizing::ContentBox ? v + edges : v;
        };
        // The maximum is applied before the minimum so that the minimum wins when they conflict:
        // max 300 and min 400 give 400. A percentage maximum of an indefinite width is skipped,
        // because taken as 0 it would crush the box.
        if (s.max_width.is_fixed() && !(s.max_width.has_percent() && IsNan(cb_width)))
            w = std::min(w, border_box(s.max_width));
        if (s.min_width.is_fixed())
            w = std::max(w, border_box(s.min_width));
    }
    // Border and padding do not shrink, so the border box is at least as wide as they are and the
    // content width cannot go negative.
    return std::max(w, edges);
}

// The content height of a box: its style's height when that is definite, else the
// height of its content, within min-height and max-height.
float Layout::ClampHeight(BoxId id, float content_height, float cb_height) {
    // Takes and returns a content height, so callers add the vertical edges themselves. Passing 0
    // as the content height asks what the style alone demands; BlockInFlow uses that both for a
    // fixed height and to see whether an empty box has a minimum.
    Box& b = box(id);
    if (b.flags & Box::kAnonymous)
        return content_height;
    const ComputedStyle& s = *b.style;
    const float edges = b.border.top + b.border.bottom + b.padding.top + b.padding.bottom;
    // With border-box sizing the edges come out of the declared height: 100 with 30 of edges
    // leaves 70 for content, and less than the edges leaves 0.
    auto content = [&](const Length& l) {
        float v = l.Resolve(IsNan(cb_height) ? 0 : cb_height);
        return s.box_sizing == BoxSizing::BorderBox ? std::max(0.f, v - edges) : v;
    };
    // A percentage counts only when the containing height is known. Otherwise height acts as auto,
    // and the limits as if they were not set.
    auto definite = [&](const Length& l) {
        return l.is_fixed() && !(l.has_percent() && IsNan(cb_height));
    };
    float h = content_height;
    if (definite(s.height))
        h = content(s.height);
    if (definite(s.max_height))
        h = std::min(h, content(s.max_height));
    // Applied last, so that min-height beats both height and max-height.
    if (definite(s.min_height))
        h = std::max(h, content(s.min_height));
    return std::max(h, 0.f);
}

// The shrink-to-fit width (border box) of a box whose margin box may take `available`:
// its content between its min- and max-content widths, plus its used edges.
float Layout::ShrinkToFit(BoxId id, float available) {
    // This call puts the box's used edges back before it returns, so the margins and padding read
    // below are those resolved against the real containing block.
    Intrinsic in = IntrinsicWidths(id);
    Box& b = box(id);
    const ComputedStyle& s = *b.style;
    const float edges = b.border.left + b.border.right + b.padding.left + b.padding.right;
    // What the intrinsic widths hold besides the content: fixed margins and edges, with
    // percentages as 0.
    float extra = 0;
    if (!b.anonymous() && b.kind != BoxKind::TableRowGroup && b.kind != BoxKind::TableRow) {
        extra += (s.margin.left.is_fixed() ? s.margin.left.px : 0) +
                 (s.margin.right.is_fixed() ? s.margin.right.px : 0);
        if (b.kind != BoxKind::Table && b.kind != BoxKind::TableCell)
            extra += b.border.left + b.border.right + s.padding.left.px + s.padding.right.px;
    }
    if (b.kind == BoxKind::TableCell)
        extra += b.border.left + b.border.right + s.padding.left.px + s.padding.right.px;
    // The room for content is what is left of `available` after the used margins and edges. A
    // table keeps its edges in, because its intrinsic widths include them.
    const float room =
        available - b.margin.left - b.margin.right - (b.kind == BoxKind::Table ? 0 : edges);
    // The content takes the room but stays between its two intrinsic widths. With a minimum of 80
    // and a maximum of 300, a room of 200 gives 200, a room of 50 gives 80 and a room of 500 gives
    // 300.
    float content = std::min(std::max(in.min - extra, room), in.max - extra);
    if (b.kind == BoxKind::Table) // a table's widths hold its edges: no edges in `extra`
        return std::max(content + 0.f, edges);
    return std::max(content, 0.f) + edges;
}

// Gives the minimum and maximum widths of the margin box, edges and fixed margins included;
// ShrinkToFit takes these off again. Results are kept per box until Run clears them, so nested
// shrink-to-fit boxes do not walk the same subtree again for each ancestor.
Intrinsic Layout::IntrinsicWidths(BoxId id) {
    if (intrinsic_done_[id])
        return intrinsic_[id];
    Box& b = box(id);
    const ComputedStyle& s = *b.style;
    // Widths without a containing block: percentages count as 0 here. The box's used
    // edges (set against its real containing block) are put back at the end.
    const Sides used_margin = b.margin, used_border = b.border, used_padding = b.padding;
    ResolveEdges(id, kIndefinite);
    const float edges = b.border.left + b.border.right + b.padding.left + b.padding.right;
    Intrinsic in;
    // A percentage width does not count as the box's own here, since its containing block is not
    // known yet; such a box is measured by its content.
    const bool own_width = !b.anonymous() && s.width.is_fixed() && !s.width.has_percent() &&
                           b.kind != BoxKind::TableRowGroup && b.kind != BoxKind::TableRow;
    if (b.kind == BoxKind::Replaced) {
        // Without a provider of replaced sizes the box measures as a default ReplacedSize. Minimum
        // and maximum are equal because a picture does not wrap.
        ReplacedSize size = options.replaced ? options.replaced->SizeOf(b.node) : ReplacedSize{};
        float w = size.width;
        if (s.width.is_fixed() && !s.width.has_percent())
            w = s.width.px;
        in.min = in.max = w + edges;
    } else if (own_width) {
        float w = s.width.px + (s.box_sizing == BoxSizing::ContentBox ? edges : 0);
        in.min = in.max = w;
        if (b.kind == BoxKind::Table) // a table is never narrower than its columns
            in.min = in.max = std::max(w, TableIntrinsic(id).min);
    } else {
        if (b.kind == BoxKind::Table) {
            in = TableIntrinsic(id);
        } else if (b.kind == BoxKind::Flex) {
            in = FlexIntrinsic(id);
        } else if (b.kind == BoxKind::Grid) {
            in = GridIntrinsic(id);
        } else if (b.inline_content()) {
            in = InlineIntrinsic(id);
        } else {
            // Floats can sit side by side, so their maximum widths add up, while in-flow blocks
            // stack and only the widest counts. Floats of 100 and 150 beside a block of 200 give a
            // maximum of 250. The minimum is the widest single child, as floats may drop below
            // each other.
            float float_sum = 0;
            for (BoxId c = b.first_child; c != kNoBox; c = box(c).next_sibling) {
                const Box& cb = box(c);
                // Out-of-flow boxes and markers take no room in the flow, so they do not widen
                // their parent.
                if (BoxOutOfFlow(cb) || cb.kind == BoxKind::Marker)
                    continue;
                Intrinsic ci = IntrinsicWidths(c);
                in.min = std::max(in.min, ci.min);
                if (BoxFloats(cb)) {
                    float_sum += ci.max;
                    in.max = std::max(in.max, float_sum);
                } else {
                    in.max = std::max(in.max, ci.max);
                }
            }
        }
        if (b.kind != BoxKind::Table) { // a table's widths hold its edges already
            in.min += edges;
            in.max += edges;
        }
        auto border_box = [&](const Length& l) {
            return l.px + (s.box_sizing == BoxSizing::ContentBox ? edges : 0);
        };
        if (!b.anonymous()) {
            // Both widths are limited, maximum first and minimum second, the same precedence as in
            // UsedWidth.
            if (s.max_width.is_fixed() && !s.max_width.has_percent()) {
                in.max = std::min(in.max, border_box(s.max_width));
                in.min = std::min(in.min, border_box(s.max_width));
            }
            if (s.min_width.is_fixed() && !s.min_width.has_percent()) {
                in.min = std::max(in.min, border_box(s.min_width));
                in.max = std::max(in.max, border_box(s.min_width));
            }
        }
    }
    // Keeps max at least as large as min, which the clamping in ShrinkToFit relies on.
    in.max = std::max(in.max, in.min);
    if (!b.anonymous() && b.kind != BoxKind::TableRowGroup && b.kind != BoxKind::TableRow) {
        float m = s.margin.left.px * (s.margin.left.is_fixed()) +
                  s.margin.right.px * (s.margin.right.is_fixed());
        in.min += m;
        in.max += m;
    }
    intrinsic_[id] = in;
    intrinsic_done_[id] = 1;
    // The measuring above overwrote the edges with percentages taken as 0. Leaving them so would
    // lose percentage margins and padding for callers that resolved the edges before asking for a
    // width.
    Box& done = box(id);
    done.margin = used_margin;
    done.border = used_border;
    done.padding = used_padding;
    return in;
}

// Positions are absolute, not relative to the parent, so moving a box means moving every
// descendant with its lines and fragments. The cost grows with the subtree.
void Layout::ShiftSubtree(BoxId id, float dx, float dy) {
    if (dx == 0 && dy == 0)
        return;
    // Iterative pre-order walk: deep trees must not exhaust the stack.
    BoxId cur = id;
    while (cur != kNoBox) {
        Box& b = box(cur);
        b.x += dx;
        b.y += dy;
        tree.ShiftPlaced(cur, dx, dy);
        for (uint32_t l = b.first_line; l < b.first_line + b.line_count; ++l) {
            LineBox& line = tree.lines_[l];
            line.x += dx;
            line.y += dy;
            line.baseline += dy;
            for (uint32_t f = line.first_fragment; f < line.first_fragment + line.fragment_count;
                 ++f) {
                Fragment& fr = tree.fragments_[f];
                fr.x += dx;
                fr.y += dy;
                fr.baseline += dy;
            }
        }
        if (b.first_child != kNoBox) {
            cur = b.first_child;
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling but stops at the starting box, so
        // that the siblings of the shifted box are not moved.
        while (cur != id && box(cur).next_sibling == kNoBox)
            cur = box(cur).parent;
        cur = cur == id ? kNoBox : box(cur).next_sibling;
    }
}

// A float's place depends on its size, so it is laid out at 0,0 first and then shifted to the spot
// found for it. flow.y and the pending margin are only read: a float takes no room in the flow and
// does not stop the margins around it from collapsing.
void Layout::PlaceFloat(BoxId id, float cb_x, float cb_width, FlowState& flow) {
    Box& b = box(id);
    ResolveEdges(id, cb_width);
    const ComputedStyle& s = *b.style;
    float width = s.width.is_auto() ? ShrinkToFit(id, cb_width) : UsedWidth(id, cb_width, cb_width);
    Contained(id, 0, 0, width, kIndefinite);
    float y = flow.y + flow.margin.value();
    // Clear on a float only lowers the height at which the search for a place starts.
    if (s.clear != Clear::None)
        y = std::max(y, flow.floats->ClearY(s.clear));
    const float mw = b.margin.left + b.width + b.margin.right;
    // A large negative margin may make the margin box less than nothing; it then counts as 0 high.
    const float mh = std::max(0.f, b.margin.top + b.height + b.margin.bottom);
    float mx = flow.floats->Place(s.float_, mw, mh, y, cb_x, cb_x + cb_width);
    // Place works on the margin box, so the margins are added to reach the border box. A margin
    // box at x 40 with a left margin of 10 puts the border edge at 50, and the box's present
    // position is subtracted to get the distance.
    ShiftSubtree(id, mx + b.margin.left - b.x, y + b.margin.top - b.y);
}

void Layout::BlockInFlow(BoxId id, float cb_x, float cb_width, float cb_height, FlowState& flow) {
    Counted(id);
    ResolveEdges(id, cb_width);
    Box& b = box(id);
    const ComputedStyle& s = *b.style;
    const bool anon = b.anonymous();

    // Clearance: the box's border edge goes below the floats it clears.
    bool cleared = false;
    if (!anon && s.clear != Clear::None && !flow.floats->empty()) {
        float clear_y = flow.floats->ClearY(s.clear);
        // Works on a copy, to find where the border edge would fall without clearance. With flow.y
        // at 100, a collapsed margin of 20 and floats ending at 150, 120 is too high and the box
        // goes to 150.
        MarginState with = flow.margin;
        with.Add(b.margin.top);
        if (flow.y + with.value() < clear_y) {
            // The pending margin is settled before the jump, so that waiting ancestors keep the
            // top their margins gave them instead of being pulled down with the cleared box.
            flow.Resolve();
            flow.y = std::max(flow.y, clear_y);
            cleared = true;
        }
    }
    // After clearance the border edge is already where it belongs; adding the top margin as well
    // would push the box past it.
    if (!cleared)
        flow.margin.Add(b.margin.top);

    const bool bfc = EstablishesBfc(b);
    float avail_x = cb_x, avail_w = cb_width;
    if (bfc && !flow.floats->empty()) {
        // A new formatting context does not overlap the floats beside it.
        FloatContext::Band band =
            flow.floats->At(flow.y + flow.margin.value(), 1, cb_x, cb_x + cb_width);
        avail_x = band.left;
        avail_w = band.right - band.left;
    }
    // Percentage widths resolve against the whole containing block, but an auto width fills only
    // the band left beside the floats. Tables shrink to fit instead, and replaced boxes take their
    // natural width.
    float width;
    if (b.kind == BoxKind::Table && (s.width.is_auto() || anon))
        width = ShrinkToFit(id, avail_w);
    else if (b.kind == BoxKind::Replaced && s.width.is_auto())
        width = IntrinsicWidths(id).max - b.margin.left - b.margin.right; // its own width
    else
        width = UsedWidth(id, cb_width, avail_w);
    if (!anon && !s.width.is_auto()) {
        // Auto margins share what the width leaves.
        float rest = avail_w - width - (s.margin.left.is_auto() ? 0 : b.margin.left) -
                     (s.margin.right.is_auto() ? 0 : b.margin.right);
        // Two auto margins centre the box: 600 in 800 gives 100 on each side. A left one alone
        // takes the whole rest and pushes the box right. A right one alone needs no work, as only
        // the left margin decides x. An overflowing box leaves a negative rest, taken as 0, so it
        // starts at the left edge.
        if (s.margin.left.is_auto() && s.margin.right.is_auto())
            b.margin.left = b.margin.right = std::max(0.f, rest / 2);
        else if (s.margin.left.is_auto())
            b.margin.left = std::max(0.f, rest);
    } else if (b.kind == BoxKind::Table && !anon && s.margin.left.is_auto() &&
               s.margin.right.is_auto()) {
        // An auto-width table does not fill the line, so unlike other auto-width blocks it has
        // room left over and can be centred.
        float rest = avail_w - width;
        b.margin.left = b.margin.right = std::max(0.f, rest / 2);
    }
    b.x = avail_x + b.margin.left;
    b.width = width;

    // Indefinite here means the height comes from the content; below, NaN is the test for it.
    float own_height = kIndefinite;
    if (!anon && s.height.is_fixed() && !(s.height.has_percent() && IsNan(cb_height)))
        own_height = ClampHeight(id, 0, cb_height);

    if (bfc) {
        // Margins do not collapse through a new formatting context, so its top is final at once
        // and its content can be laid out at a known y.
        b.y = flow.Resolve();
        if (b.kind == BoxKind::Table)
            TableBox(id, b.x, b.y, width, false);
        else
            Contained(id, b.x, b.y, width, own_height);
        flow.y = box(id).y + box(id).height;
        flow.margin.Add(box(id).margin.bottom);
        if (box(id).kind == BoxKind::Block && style(id).display == Display::ListItem)
            PlaceOutsideMarker(id);
        return;
    }

    // With no border or padding on top, this box's top margin touches that of its first child, and
    // its own y is not known until something inside settles the margin. Margins of 20 on the box
    // and 30 on the child put both tops 30 down, not 50.
    const bool top_collapses = b.border.top == 0 && b.padding.top == 0;
    if (top_collapses) {
        flow.awaiting.push_back(id);
        // A provisional y from the margins seen so far; Resolve overwrites it for every box in
        // `awaiting`.
        b.y = flow.y + flow.margin.value();
    } else {
        b.y = flow.Resolve();
        flow.y = b.y + b.border.top + b.padding.top;
    }
    const float content_x = b.x + b.border.left + b.padding.left;
    (void)content_x;
    BlockChildren(id, flow, own_height);

    Box& bb = box(id);
    // Still waiting means that nothing inside called Resolve: no lines, no edges and no new
    // context, at most boxes that collapsed through themselves, floats and positioned boxes.
    auto waiting = std::find(flow.awaiting.begin(), flow.awaiting.end(), id);
    const bool bottom_edges = bb.border.bottom > 0 || bb.padding.bottom > 0;
    float content_top;
    if (waiting != flow.awaiting.end()) {
        // Nothing inside fixed the top: an empty box.
        float min_h = ClampHeight(id, 0, cb_height);
        if (min_h == 0 && !bottom_edges) {
            // Its margins collapse through it with those around.
            flow.awaiting.erase(waiting);
            // The top margin is already in the pending one, and the bottom margin now joins it.
            // Margins of 10 and 25 around nothing take 25 in all. Ancestors still in `awaiting`
            // stay there, to be placed by what follows.
            bb.y = flow.y + flow.margin.value();
            bb.height = 0;
            flow.margin.Add(bb.margin.bottom);
            return;
        }
        // A minimum height or a bottom edge gives the box substance, so its top must be settled
        // before its content top is read.
        flow.Resolve();
    }
    content_top = bb.y + bb.border.top + bb.padding.top;
    float content_h;
    const bool auto_height = IsNan(own_height);
    if (auto_height) {
        float bottom = flow.y;
        // A bottom border or padding keeps the last child's margin inside. A child ending at 300
        // with a margin of 20 makes the content end at 320 with such an edge; without one it ends
        // at 300 and the margin stays pending.
        if (bottom_edges)
            bottom += flow.margin.value();
        content_h = ClampHeight(id, std::max(0.f, bottom - content_top), cb_height);
    } else {
        content_h = own_height;
    }
    bb.height = bb.border.top + bb.padding.top + content_h + bb.padding.bottom + bb.border.bottom;
    // The last child's margin leaves the box only if the content ends exactly where the flow does.
    // A min-height or max-height that changed the height breaks that contact; the small tolerance
    // absorbs float rounding.
    const bool bottom_collapses =
        auto_height && !bottom_edges && std::abs(content_top + content_h - flow.y) < 0.001f;
    // The margin was either counted into the height above or lies inside the box, so letting it go
    // on would space the next sibling twice.
    if (!bottom_collapses)
        flow.margin.Reset();
    flow.y = bb.y + bb.height;
    flow.margin.Add(bb.margin.bottom);
    // Placed after the children, because the marker takes the baseline of the item's first line.
    if (bb.kind == BoxKind::Block && bb.style->display == Display::ListItem)
        PlaceOutsideMarker(id);
}

// Picks the child from which a grown container is laid out again. If the memo fits, the children
// before it are marked as kept and the flow is put in the state it had on reaching that child; if
// not, the layout starts at the first child.
BoxId Layout::Resume(BoxId id, FlowState& flow, float content_height) {
    const Box& b = box(id);
    for (const BoxTree::FlowMemo& m : tree.memos_) {
        if (m.container != id)
            continue;
        // Indefinite heights are NaN, which does not equal itself, so two of them have to be
        // matched explicitly.
        const bool same_height = (IsNan(m.content_height) && IsNan(content_height)) ||
                                 m.content_height == content_height;
        // Kept children hold absolute positions, so every input they depended on must be the same:
        // the content box, the height, and the flow's y, margins and waiting boxes at the start.
        if (!m.valid || m.first_child != b.first_child || m.child >= tree.laid_out_size_ ||
            box(m.child).parent != id || m.cx != b.content_x() || m.cw != b.content_width() ||
            !same_height || flow.y != m.start_y || flow.margin.positive != m.start_positive ||
            flow.margin.negative != m.start_negative || flow.awaiting != m.start_awaiting)
            return b.first_child;
        // Everything before the memo's child is where it was: it keeps its layout.
        BoxId k = b.first_child;
        for (; k != kNoBox && k != m.child; k = box(k).next_sibling)
            kept_[k] = 1;
        if (k == kNoBox)
            return b.first_child;
        // The boxes waiting at the start were placed by a child that is now skipped, so nobody
        // will call Resolve for them. One stored y is enough, as they were all resolved together.
        for (BoxId a : flow.awaiting)
            box(a).y = m.awaiting_y;
        flow.awaiting.clear();
        flow.y = m.y;
        flow.margin.positive = m.positive;
        flow.margin.negative = m.negative;
        return m.child;
    }
    return b.first_child;
}

// Called before each in-flow child and overwrites the same memo, so what remains describes the
// last one. The next grown layout redoes that child, which may have grown itself, and what comes
// after it.
void Layout::Note(BoxId id, BoxId child, const FlowState& flow, float content_height,
                  size_t absolutes_at_start, const std::vector<BoxId>& awaiting_at_start,
                  float start_y, const MarginState& start_margin) {
    for (BoxTree::FlowMemo& m : tree.memos_) {
        if (m.container != id)
            continue;
        const Box& b = box(id);
        // Only a flow that nothing before `child` reaches past can go on from here:
        // no margins waiting for their box, no float hanging below, no positioned box
        // laid out from a container that may still grow.
        m.valid = flow.awaiting.empty() && absolutes_.size() == absolutes_at_start &&
                  flow.floats->Bottom() <= flow.y;
        m.first_child = b.first_child;
        m.child = child;
        m.cx = b.content_x();
        m.cw = b.content_width();
        m.content_height = content_height;
        m.start_y = start_y;
        m.start_positive = start_margin.positive;
        m.start_negative = start_margin.negative;
        m.start_awaiting = awaiting_at_start;
        // A valid memo has no waiting boxes left, so those from the start have their final y by
        // now, and it is the same for each.
        m.awaiting_y = awaiting_at_start.empty() ? 0 : box(awaiting_at_start.front()).y;
        m.y = flow.y;
        m.positive = flow.margin.positive;
        m.negative = flow.margin.negative;
        return;
    }
}

void Layout::BlockChildren(BoxId id, FlowState& flow, float content_height) {
    Box& b = box(id);
    if (b.inline_content()) {
        Lines(id, flow);
        return;
    }
    // Only the horizontal position is read here. The box's y may still be waiting for its margins
    // to collapse with those of its children.
    const float cx = b.content_x(), cw = b.content_width();
    const bool resumable = b.flags & Box::kResumable;
    const size_t absolutes_at_start = absolutes_.size();
    const float start_y = flow.y;
    const MarginState start_margin = flow.margin;
    std::vector<BoxId> awaiting_at_start;
    if (resumable)
        awaiting_at_start = flow.awaiting;
    // Memos are used only in a grown pass; a full layout starts at the first child and just notes
    // them.
    BoxId first = resumable && grown_pass_ ? Resume(id, flow, content_height) : b.first_child;
    for (BoxId c = first; c != kNoBox; c = box(c).next_sibling) {
        const Box& cb = box(c);
        if (cb.kind == BoxKind::Marker)
            continue; // outside markers are placed with their item
        if (BoxOutOfFlow(cb)) {
            Box& a = box(c);
            // Records where the box would have gone in the flow, for when its offsets are auto,
            // and queues it in absolutes_. The pending margin is read but not settled, so the box
            // does not keep its neighbours' margins apart.
            tree.static_position(c) = {cx, flow.y + flow.margin.value()};
            a.flags |= Box::kStaticSet;
            absolutes_.push_back(c);
            continue;
        }
        if (BoxFloats(cb)) {
            PlaceFloat(c, cx, cw, flow);
            continue;
        }
        if (resumable)
            Note(id, c, flow, content_height, absolutes_at_start, awaiting_at_start, start_y,
                 start_margin);
        BlockInFlow(c, cx, cw, content_height, flow);
    }
}

// Lays out a box whose inside is sealed off from the surrounding flow. The width is that of the
// border box, while the height is that of the content, or indefinite to take it from the content.
// The edges must be resolved beforehand. The kinds with their own algorithm are sent off first;
// the rest run as block flow.
void Layout::Contained(BoxId id, float x, float y, float width, float height) {
    if (options.contained_layouts)
        ++*options.contained_layouts;
    Counted(id);
    Box& b = box(id);
    b.x = x;
    b.y = y;
    b.width = width;
    if (b.kind == BoxKind::Flex) {
        FlexBox(id, height);
        return;
    }
    if (b.kind == BoxKind::Grid) {
        GridBox(id, height);
        return;
    }
    if (b.kind == BoxKind::Table) {
        TableBox(id, x, y, width, false);
        return;
    }
    if (b.kind == BoxKind::Replaced) {
        // A picture or control: the height its style gives, else the pane's, in the
        // picture's proportions when only the width is set.
        const ComputedStyle& s = *b.style;
        ReplacedSize size = options.replaced ? options.replaced->SizeOf(b.node) : ReplacedSize{};
        const float ew = b.border.left + b.border.right + b.padding.left + b.padding.right;
        const float eh = b.border.top + b.border.bottom + b.padding.top + b.padding.bottom;
        float h = height;
        if (IsNan(h)) {
            h = size.height;
            // Keeps the picture's proportions when only the width is set: a 400 by 200 picture
            // with 100 of content width becomes 50 high. A natural width of 0 is excluded to avoid
            // dividing by it.
            if (size.width > 0 && !s.width.is_auto())
                h = size.height * std::max(0.f, width - ew) / size.width;
            h = ClampHeight(id, h, kIndefinite);
        }
        b.height = h + eh;
        return;
    }
    // A fresh float context and flow state: floats outside do not narrow the lines in here, and
    // the first child's top margin has no outer margin to collapse with.
    FloatContext floats;
    FlowState flow;
    flow.tree = &tree;
    flow.floats = &floats;
    flow.y = b.content_y();
    const float content_top = flow.y;
    BlockChildren(id, flow, height);
    // The last child's margin has nowhere to go in a sealed box, so it is added to the content.
    flow.Resolve();
    Box& bb = box(id);
    // An auto height also encloses the floats, unlike that of a plain block. Text ending at 120
    // and a float ending at 180, from a content top of 20, give 160.
    float content_h = IsNan(height) ? std::max(flow.y, floats.Bottom()) - content_top : height;
    content_h = IsNan(height) ? ClampHeight(id, std::max(0.f, content_h), kIndefinite) : height;
    bb.height = bb.border.top + bb.padding.top + content_h + bb.padding.bottom + bb.border.bottom;
}

void Layout::PlaceOutsideMarker(BoxId item) {
    BoxId marker = kNoBox;
    for (BoxId c = box(item).first_child; c != kNoBox; c = box(c).next_sibling)
        if (box(c).kind == BoxKind::Marker) {
            marker = c;
            break;
        }
    // An inside marker is laid out within the lines, and one without a text run has nothing to
    // measure, so neither is placed here.
    if (marker == kNoBox || box(marker).run == 0xffffffffu ||
        style(marker).list_style_position != ListStylePosition::Outside)
        return;
    const TextRun& run = tree.runs_.run(box(marker).run);
    float w = 0;
    for (uint32_t k = run.first_word; k < run.first_word + run.word_count; ++k)
        w += tree.runs_.word(k).width + tree.runs_.word(k).spaces * run.space_width;
    FontMetrics fm = Metrics(style(marker));
    // The marker sits before the item's content, on the baseline of its first line.
    const LineBox* line = FirstLine(item);
    Box& it = box(item);
    // An item without a line still gets a marker, set as if a line of the marker's font began at
    // the content top.
    const float baseline = line ? line->baseline : it.content_y() + fm.ascent;
    Box& m = box(marker);
    m.width = w;
    m.height = fm.ascent + fm.descent;
    // Right-to-left items have it right of their content.
    m.x = it.style->direction == Direction::Rtl ? it.content_x() + it.content_width()
                                                : it.content_x() - w;
    m.y = baseline - fm.ascent;
    tree.marker_baseline(marker) = baseline;
}

const LineBox* Layout::FirstLine(BoxId id) {
    // The first line in flow inside the box, depth first.
    BoxId cur = id;
    // Follows the first in-flow block or cell at each level and does not turn back, so null comes
    // back when that path ends without a line. The counter only bounds the descent.
    for (int guard = 0; cur != kNoBox && guard < 100000; ++guard) {
        Box& b = box(cur);
        if (b.line_count)
            return &tree.lines_[b.first_line];
        BoxId next = kNoBox;
        for (BoxId c = b.first_child; c != kNoBox; c = box(c).next_sibling)
            if (InFlow(box(c)) && box(c).kind != BoxKind::Marker &&
                (box(c).kind == BoxKind::Block || box(c).kind == BoxKind::TableCell)) {
                next = c;
                break;
            }
        cur = next;
    }
    return nullptr;
}

void Layout::ComputeExtents(BoxId root) {
    // Post-order over the tree: a box's extent holds its own and its descendants'.
    std::vector<BoxId> order;
    order.reserve(tree.size());
    std::vector<BoxId> stack{root};
    while (!stack.empty()) {
        BoxId id = stack.back();
        stack.pop_back();
        order.push_back(id);
        for (BoxId c = box(id).first_child; c != kNoBox; c = box(c).next_sibling)
            if (!Kept(c)) // a kept box's extents stand
                stack.push_back(c);
    }
    // `order` lists each parent before its children, so reading it backwards finishes the children
    // first, without recursion.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Box& b = box(*it);
        float top = b.y, bottom = b.y + b.height;
        if (b.kind == BoxKind::Inline || b.kind == BoxKind::Text || b.kind == BoxKind::LineBreak) {
            // These boxes have no rectangle of their own. An inverted range is neutral under min
            // and max, so only their lines and children can set it.
            top = 1e30f;
            bottom = -1e30f;
        }
        if (b.line_count) {
            const LineBox& first = tree.lines_[b.first_line];
            const LineBox& last = tree.lines_[b.first_line + b.line_count - 1];
            top = std::min(top, first.y);
            bottom = std::max(bottom, last.y + last.height);
            for (uint32_t l = b.first_line; l < b.first_line + b.line_count; ++l) {
                const LineBox& line = tree.lines_[l];
                for (uint32_t f = line.first_fragment;
                     f < line.first_fragment + line.fragment_count; ++f) {
                    const Fragment& fr = tree.fragments_[f];
                    // Fragments count for 64 more above and below than their boxes, so an extent
                    // may exceed what it encloses and is not an exact bound.
                    top = std::min(top, fr.y - 64);
                    bottom = std::max(bottom, fr.y + fr.height + 64);
                }
            }
        }
        // Kept children were not visited above, but the extents they have from the earlier layout
        // are still merged in here.
        for (BoxId c = b.first_child; c != kNoBox; c = box(c).next_sibling) {
            top = std::min(top, box(c).extent_top);
            bottom = std::max(bottom, box(c).extent_bottom);
        }
        b.extent_top = top;
        b.extent_bottom = bottom;
    }
}

// Drives one layout, full or grown. A full pass drops the lines, fragments, text runs and memos of
// the last one; a grown pass keeps them and measures only the text of boxes added since. The
// caches that depend on content are cleared in both.
void Layout::Run() {
    if (tree.size() == 0)
        return;
    const bool grown = grown_pass_;
    if (!grown) {
        tree.lines_.clear();
        tree.fragments_.clear();
        tree.left_lines_ = 0;
        for (Box& b : tree.boxes_)
            b.line_count = 0; // every line range is then one the arrays still hold
        tree.runs_.Clear();   // measured again: fonts or zoom may have changed
        for (BoxTree::FlowMemo& m : tree.memos_)
            m.valid = false; // noted afresh below
    }
    intrinsic_.assign(tree.size(), {});
    intrinsic_done_.assign(tree.size(), 0);
    item_layout_.clear();
    item_measured_.clear();
    absolutes_.clear();
    if (grown)
        kept_.assign(tree.size(), 0);
    for (BoxId id = grown ? BoxId(tree.laid_out_size_) : 0; id < tree.size(); ++id)
        if ((box(id).kind == BoxKind::Text || box(id).kind == BoxKind::Marker) &&
            (!grown || box(id).run == 0xffffffffu))
            MeasureText(id);
    // The root element's box fills the window's width; the page grows with its content.
    ResolveEdges(0, options.viewport_width);
    Box& root = box(0);
    float width = UsedWidth(0, options.viewport_width, options.viewport_width);
    Contained(0, root.margin.left, root.margin.top, width, kIndefinite);
    // The order matters: positioned boxes wait until the flow has been laid out, relative offsets
    // move finished boxes so that their neighbours do not react, and extents are taken from the
    // final positions.
    Absolutes();
    RelativeOffsets(0);
    ComputeExtents(0);
    // Compacting walks the whole tree, so it waits until at least a quarter of the lines are left
    // over: with 1000 lines, from 250 on.
    if (tree.left_lines_ * size_t(4) >= tree.lines_.size() && tree.left_lines_ > 0)
        DropLeftLines();
}

void Layout::DropLeftLines() {
    // The blocks' lines in the order they lie; each line's fragments follow those of the
    // lines before it, so every range moves down over what was left behind.
    std::vector<BoxId> owners;
    for (BoxId id = 0; id < tree.size(); ++id)
        if (box(id).line_count)
            owners.push_back(id);
    std::sort(owners.begin(), owners.end(),
              [this](BoxId a, BoxId b) { return box(a).first_line < box(b).first_line; });
    // This pass only checks that the ranges ascend, do not overlap and lie within the arrays.
    // Nothing has been changed yet, so giving up here leaves every range valid.
    uint32_t line_end = 0, fragment_end = 0;
    for (BoxId id : owners) {
        const Box& b = box(id);
        if (b.first_line < line_end || b.first_line + b.line_count > tree.lines_.size())
            return; // not in that order: keep them all
        for (uint32_t l = b.first_line; l < b.first_line + b.line_count; ++l) {
            const LineBox& line = tree.lines_[l];
            if (line.first_fragment < fragment_end ||
                line.first_fragment + line.fragment_count > tree.fragments_.size())
                return;
            fragment_end = line.first_fragment + line.fragment_count;
        }
        line_end = b.first_line + b.line_count;
    }
    uint32_t lines = 0, fragments = 0;
    for (BoxId id : owners) {
        Box& b = box(id);
        const uint32_t first = lines;
        for (uint32_t l = b.first_line; l < b.first_line + b.line_count; ++l) {
            LineBox line = tree.lines_[l];
            for (uint32_t f = 0; f < line.fragment_count; ++f)
                tree.fragments_[fragments + f] = tree.fragments_[line.first_fragment + f];
            // Rewritten only after the fragments were copied, as the loop above still needs the
            // old start.
            line.first_fragment = fragments;
            fragments += line.fragment_count;
            tree.lines_[lines++] = line;
        }
        b.first_line = first;
    }
    tree.lines_.resize(lines);
    tree.fragments_.resize(fragments);
    tree.left_lines_ = 0;
}

// Lays out the whole tree and records its size, by which a later grown layout tells new boxes from
// those already laid out.
void LayoutTree(BoxTree& tree, const LayoutOptions& options) {
    Layout layout(tree, options);
    layout.Run();
    tree.set_laid_out_size(tree.size());
}

// Lays out a tree that had boxes added, reusing the layout of earlier children of the `grown`
// containers where their memos allow it. `resumable` names the containers to note memos for, ready
// for the next growth.
void LayoutGrownTree(BoxTree& tree, const LayoutOptions& options, const std::vector<BoxId>& grown,
                     const std::vector<BoxId>& resumable) {
    auto listed = [](const std::vector<BoxId>& v, BoxId id) {
        return std::find(v.begin(), v.end(), id) != v.end();
    };
    // Memos for the grown boxes (read in this layout) and the resumable ones (noted in
    // it); afterwards only the resumable keep theirs.
    std::vector<BoxTree::FlowMemo>& memos = tree.memos();
    // The flags are cleared through the memos before any memo is erased, since the memos are the
    // record of which boxes carry the flag.
    for (const BoxTree::FlowMemo& m : memos)
        if (m.container < tree.size())
            tree.box(m.container).flags &= uint8_t(~Box::kResumable);
    memos.erase(std::remove_if(memos.begin(), memos.end(),
                               [&](const BoxTree::FlowMemo& m) {
                                   return m.container >= tree.size() ||
                                          (!listed(grown, m.container) &&
                                           !listed(resumable, m.container));
                               }),
                memos.end());
    // An existing memo is left alone because it may be the one this layout resumes from; the check
    // also keeps a repeated id from getting two.
    for (BoxId r : resumable)
        if (r < tree.size() && std::none_of(memos.begin(), memos.end(),
                                            [r](const auto& m) { return m.container == r; })) {
            BoxTree::FlowMemo m;
            m.container = r;
            memos.push_back(m);
        }
    for (const BoxTree::FlowMemo& m : memos)
        tree.box(m.container).flags |= Box::kResumable;
    // A grown box that is shifted after its layout (a float, a positioned box) would
    // move what it kept a second time: the whole tree is laid out instead.
    bool whole = tree.laid_out_size() == 0 || tree.laid_out_size() > tree.size();
    for (BoxId g : grown) {
        const Box& b = tree.box(g);
        if (g >= tree.size() || BoxFloats(b) || BoxOutOfFlow(b) ||
            (OwnsBoxStyle(b) && b.style->position != Position::Static))
            whole = true;
    }
    {
        Layout layout(tree, options);
        // If this is false, Run does a full layout, invalidating the old memos and noting new ones
        // on the way.
        layout.grown_pass_ = !whole;
        layout.Run();
    }
    tree.set_laid_out_size(tree.size());
    // Containers that were only in `grown` lose the flag before their memos go; otherwise the flag
    // would outlive the memo that leads to it.
    for (BoxTree::FlowMemo& m : memos)
        if (!listed(resumable, m.container))
            tree.box(m.container).flags &= uint8_t(~Box::kResumable);
    memos.erase(
        std::remove_if(memos.begin(), memos.end(),
                       [&](const BoxTree::FlowMemo& m) { return !listed(resumable, m.container); }),
        memos.end());
}

} // namespace engine
