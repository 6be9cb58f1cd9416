// Positioned boxes: absolute and fixed boxes against their containing blocks (auto
// offsets keep the box where it would have been in flow), relative offsets.
#include <algorithm>

#include "platform/engine/layout_engine.h"

namespace engine {

namespace {

struct Rect {
    float x, y, w, h;
};

} // namespace

// Places each listed box in turn: find its containing rectangle, settle the width and x, lay out
// the content, and only then settle y, since an offset from the bottom needs the finished height.
void Layout::Absolutes() {
    // The size is read again on each pass, so boxes appended while the loop runs are handled too.
    // The bound of twice the tree's size ends the loop even if the list keeps growing.
    for (size_t i = 0; i < absolutes_.size() && i < tree.size() * 2; ++i) {
        const BoxId id = absolutes_[i];
        const ComputedStyle& s = style(id);
        // The containing block: the window for fixed boxes, else the padding box of the
        // nearest positioned ancestor, else the initial containing block.
        Rect cb{0, 0, options.viewport_width, options.viewport_height};
        BoxId cb_box = kNoBox;
        if (s.position == Position::Absolute) {
            for (BoxId a = box(id).parent; a != kNoBox; a = box(a).parent) {
                cb_box = a;
                const Box& ab = box(a);
                if (ab.anonymous() || ab.style->position == Position::Static)
                    continue;
                if (ab.kind == BoxKind::Inline) {
                    // An inline ancestor: the span of its first fragment.
                    bool found = false;
                    // The first matching fragment in store order is taken. When the inline box has
                    // none, the walk goes on to the next ancestor.
                    for (const Fragment& f : tree.fragments_)
                        if (f.box == a) {
                            cb = {f.x, f.y, f.width, f.height};
                            found = true;
                            break;
                        }
                    if (!found)
                        continue;
                } else {
                    // Borders are taken off both sides: an ancestor at x 10, 100 wide with 2px
                    // borders, gives a rectangle at x 12, 96 wide.
                    cb = {ab.x + ab.border.left, ab.y + ab.border.top,
                          ab.width - ab.border.left - ab.border.right,
                          ab.height - ab.border.top - ab.border.bottom};
                }
                break;
            }
        }
        // A grid parent places the box by its grid lines: the area they bound.
        if (cb_box != kNoBox && cb_box == box(id).parent && box(cb_box).kind == BoxKind::Grid)
            for (auto it = grid_area_blocks_.rbegin(); it != grid_area_blocks_.rend(); ++it)
                if (it->box == id) {
                    // The search runs from the back, so the latest area recorded for this box
                    // wins. Its x and y count from the inner edge of the grid's border.
                    const Box& g = box(cb_box);
                    cb = {g.x + g.border.left + it->x, g.y + g.border.top + it->y, it->width,
                          it->height};
                    break;
                }
        ResolveEdges(id, cb.w);
        Box& b = box(id);
        // Without a recorded in-flow position, auto offsets fall back to the top left corner of
        // the containing block.
        if (!(b.flags & Box::kStaticSet))
            tree.static_position(id) = {cb.x, cb.y};
        const BoxTree::StaticPosition at = tree.static_position(id);
        // `set` tells an auto offset from a real 0. Auto also yields 0, so the width sums below
        // can subtract both sides without asking which were given.
        auto off = [&](const Length& l, float basis, bool& set) {
            set = !l.is_auto();
            return set ? l.Resolve(basis) : 0.f;
        };
        bool has_l, has_r, has_t, has_b;
        const float left = off(s.offset.left, cb.w, has_l);
        const float right = off(s.offset.right, cb.w, has_r);
        const float top = off(s.offset.top, cb.h, has_t);
        const float bottom = off(s.offset.bottom, cb.h, has_b);

        float w;
        if (b.kind == BoxKind::Replaced) {
            w = IntrinsicWidths(id).max - b.margin.left - b.margin.right;
        } else if (!s.width.is_auto()) {
            w = UsedWidth(id, cb.w, cb.w);
        } else if (has_l && has_r) {
            // With both sides given, the box is offered the space between them: 500 wide with left
            // 20 and right 30 leaves 450.
            w = UsedWidth(id, cb.w, cb.w - left - right);
        } else {
            w = ShrinkToFit(id, cb.w - left - right);
        }
        // Left wins when both sides are given. With right alone, a block at x 12, 500 wide, right
        // 30, no margin and w 100 gives x 382.
        float x;
        if (has_l)
            x = cb.x + left + b.margin.left;
        else if (has_r)
            x = cb.x + cb.w - right - b.margin.right - w;
        else
            x = at.x + b.margin.left;

        // This is the content height, so the box's own borders and padding come off: 400 high with
        // top 10, bottom 20, no margins and 12 of edges leaves 358. It stays indefinite unless a
        // fixed height or both offsets settle it.
        float height = kIndefinite;
        const float vedges = b.border.top + b.border.bottom + b.padding.top + b.padding.bottom;
        if (s.height.is_fixed())
            height = ClampHeight(id, 0, cb.h);
        else if (has_t && has_b)
            height = std::max(0.f, cb.h - top - bottom - b.margin.top - b.margin.bottom - vedges);
        if (b.kind == BoxKind::Replaced) {
            ReplacedSize size =
                options.replaced ? options.replaced->SizeOf(b.node) : ReplacedSize{};
            b.x = x;
            b.width = w;
            b.height = (IsNan(height) ? size.height : height) + vedges;
        } else {
            // Laid out at y 0 for now; the shift at the end of the pass brings the whole subtree
            // to its real y.
            Contained(id, x, 0, w, height);
        }
        Box& bb = box(id);
        float y;
        if (has_t)
            y = cb.y + top + bb.margin.top;
        else if (has_b)
            y = cb.y + cb.h - bottom - bb.margin.bottom - bb.height;
        else
            y = at.y + bb.margin.top;
        // Shifting by the difference lands the box on y whatever its y was before, and carries its
        // contents along.
        ShiftSubtree(id, 0, y - bb.y);
    }
}

// Walks the tree with an explicit stack. Shifts add up, so a relative box inside another gets both
// offsets, in whichever order the two are visited.
void Layout::RelativeOffsets(BoxId root) {
    std::vector<BoxId> stack{root};
    while (!stack.empty()) {
        BoxId id = stack.back();
        stack.pop_back();
        Box& b = box(id);
        for (BoxId c = b.first_child; c != kNoBox; c = box(c).next_sibling)
            if (!Kept(c)) // moved already when it was laid out
                stack.push_back(c);
        const ComputedStyle& s = *b.style;
        if (b.anonymous() || s.position != Position::Relative)
            continue;
        const Box* parent = b.parent != kNoBox ? &box(b.parent) : nullptr;
        const float cw = parent ? parent->content_width() : options.viewport_width;
        const float ch = parent ? parent->content_height() : options.viewport_height;
        // Left wins over right, and right counts backwards: right 10 alone moves the box by -10.
        // Top and bottom work the same way below.
        float dx = !s.offset.left.is_auto()    ? s.offset.left.Resolve(cw)
                   : !s.offset.right.is_auto() ? -s.offset.right.Resolve(cw)
                                               : 0;
        float dy = !s.offset.top.is_auto()      ? s.offset.top.Resolve(ch)
                   : !s.offset.bottom.is_auto() ? -s.offset.bottom.Resolve(ch)
                                                : 0;
        if (dx == 0 && dy == 0)
            continue;
        if (b.kind == BoxKind::Inline || b.kind == BoxKind::Text) {
            // An inline box's parts sit in its block's lines: move those inside it.
            BoxId blk = b.parent;
            // Climbs to the nearest ancestor that has lines or is a block, whose lines are then
            // searched.
            while (blk != kNoBox && !box(blk).line_count && box(blk).kind != BoxKind::Block)
                blk = box(blk).parent;
            if (blk == kNoBox)
                continue;
            const Box& bb = box(blk);
            for (uint32_t l = bb.first_line; l < bb.first_line + bb.line_count; ++l) {
                const LineBox& line = tree.lines_[l];
                for (uint32_t f = line.first_fragment;
                     f < line.first_fragment + line.fragment_count; ++f) {
                    Fragment& fr = tree.fragments_[f];
                    bool inside = false;
                    // Climbs from the fragment's box towards the block, so text nested several
                    // inline boxes deep still counts as inside.
                    for (BoxId a = fr.box; a != kNoBox && a != blk; a = box(a).parent)
                        if (a == id) {
                            inside = true;
                            break;
                        }
                    if (!inside)
                        continue;
                    // The baseline is stored as a page position of its own, so it must move along
                    // with y.
                    fr.x += dx;
                    fr.y += dy;
                    fr.baseline += dy;
                    if (fr.kind == Fragment::kAtomic)
                        ShiftSubtree(fr.box, dx, dy);
                }
            }
            // The records of the inline boxes and text inside it follow their fragments
            // (atomic ones moved with their subtrees above).
            std::vector<BoxId> inner{id};
            // Other kinds of box end the descent here; going into them would move their contents
            // twice.
            while (!inner.empty()) {
                Box& ib = box(inner.back());
                inner.pop_back();
                if (ib.kind != BoxKind::Inline && ib.kind != BoxKind::Text &&
                    ib.kind != BoxKind::LineBreak)
                    continue;
                ib.x += dx;
                ib.y += dy;
                for (BoxId c = ib.first_child; c != kNoBox; c = box(c).next_sibling)
                    inner.push_back(c);
            }
            continue;
        }
        ShiftSubtree(id, dx, dy);
    }
}

} // namespace engine
