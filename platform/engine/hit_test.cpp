/*
 * Answers geometric questions about a laid-out box tree: what is topmost at a point, where a node
 * sits, and which rectangles a byte range of text covers. The point query replays a paint list
 * built for a tiny region and keeps the last item that survives the active clips. The other two
 * ignore painting and scan the tree's fragments, matching them to the wanted box. None of them
 * changes the tree, and their results hold only for its current layout.
 */
#include "platform/engine/hit_test.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/engine/paint_list.h"

namespace engine {

HitResult HitTest(const BoxTree& tree, float x, float y, float scroll_x, float scroll_y,
                  const PaintIndex* index) {
    HitResult hit;
    if (tree.size() == 0)
        return hit;
    // What is drawn last at the point is on top: walk the paint list of the point.
    PaintOptions options;
    // A 1 by 1 region keeps the list short, but an item can overlap it without holding the point,
    // so the exact point is tested again below.
    options.region = {x, y, 1, 1};
    options.scroll_x = scroll_x;
    options.scroll_y = scroll_y;
    options.include_transparent = true;
    options.index = index;
    PaintList list = BuildPaintList(tree, options);
    std::vector<PaintRect> clips;
    // The point must lie in every clip on the stack, not just the innermost; an empty stack hides
    // nothing.
    auto clipped = [&] {
        for (const PaintRect& c : clips)
            if (!c.Contains(x, y))
                return true;
        return false;
    };
    for (const PaintItem& it : list.items) {
        switch (it.kind) {
        case PaintItem::kPushClip:
            clips.push_back(it.rect);
            break;
        case PaintItem::kPopClip:
            if (!clips.empty())
                clips.pop_back();
            break;
        case PaintItem::kDecoration:
        case PaintItem::kPushOpacity:
        case PaintItem::kPopOpacity:
            break;
        default:
            // Each later match overwrites the earlier one, so the item painted last wins.
            if (it.rect.Contains(x, y) && !clipped())
                hit.box = it.box;
            break;
        }
    }
    // Nothing matched, so the root answers; box 0 exists because an empty tree returned above.
    if (hit.box == kNoBox)
        hit.box = 0;
    // Climb past boxes that have no node. The first node found becomes hit.node, and the first one
    // on a non-Text box becomes hit.element, so the two differ only when text was hit. hit.box
    // stays where it was.
    for (BoxId b = hit.box; b != kNoBox; b = tree.box(b).parent) {
        if (tree.box(b).node == kNoNode)
            continue;
        if (hit.node == kNoNode)
            hit.node = tree.box(b).node;
        if (tree.box(b).kind != BoxKind::Text) {
            hit.element = tree.box(b).node;
            break;
        }
    }
    return hit;
}

NodeRect RectOfNode(const BoxTree& tree, NodeId node) {
    NodeRect r;
    BoxId found = kNoBox;
    for (BoxId id = 0; id < tree.size(); ++id)
        if (tree.box(id).node == node) {
            found = id;
            break;
        }
    if (found == kNoBox)
        return r;
    const Box& b = tree.box(found);
    if (b.kind != BoxKind::Inline && b.kind != BoxKind::Text) {
        return {b.x, b.y, b.width, b.height, true};
    }
    // Inline content: the fragments of the box and of the boxes inside it; of each of
    // its pieces, when it was split around blocks it holds.
    const bool split = b.flags & Box::kSplitAfter;
    // The highest id wins, so this ends on the final Inline box of the node, or stays at the first
    // if there is no other.
    BoxId last_piece = found;
    if (split)
        for (BoxId id = found + 1; id < tree.size(); ++id)
            if (tree.box(id).node == node && tree.box(id).kind == BoxKind::Inline)
                last_piece = id;
    // Inverted bounds mean nothing has been added yet; x0 > x1 at the end then reports not found,
    // while a zero-width fragment still counts as found.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    auto add = [&](float x, float y, float w, float h) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + w);
        y1 = std::max(y1, y + h);
    };
    for (const Fragment& f : tree.fragments()) {
        bool inside = false;
        for (BoxId a = f.box; a != kNoBox; a = tree.box(a).parent)
            if (a == found || (split && tree.box(a).node == node)) {
                inside = true;
                break;
            }
        if (inside)
            add(f.x, f.y, f.width, f.height);
    }
    if (last_piece != found) {
        // What lies between the first piece and the last came from inside the element:
        // the siblings between the two at the level where their ancestors meet.
        std::vector<BoxId> up;
        for (BoxId a = found; a != kNoBox; a = tree.box(a).parent)
            up.push_back(a);
        BoxId from = kNoBox, to = last_piece;
        // `to` trails `a` by one step, so at the common ancestor it is that ancestor's child on
        // the last piece's side, and `from` is the child on the first piece's side. With paths F,
        // A, R and L, B, R the walk stops at R with from = A and to = B, and the siblings strictly
        // between A and B are added. If the first piece is itself the meeting point, `from` stays
        // kNoBox and nothing is added.
        for (BoxId a = last_piece; a != kNoBox; to = a, a = tree.box(a).parent) {
            auto it = std::find(up.begin(), up.end(), a);
            if (it != up.end()) {
                from = it == up.begin() ? kNoBox : *(it - 1);
                break;
            }
        }
        if (from != kNoBox)
            for (BoxId c = tree.box(from).next_sibling; c != kNoBox && c != to;
                 c = tree.box(c).next_sibling) {
                const Box& k = tree.box(c);
                add(k.x, k.y, k.width, k.height);
            }
    }
    if (x0 > x1)
        return r;
    return {x0, y0, x1 - x0, y1 - y0, true};
}

std::vector<NodeRect> TextRangeRects(const BoxTree& tree, BoxId text, uint32_t begin, uint32_t end,
                                     TextMeasurer& measurer) {
    std::vector<NodeRect> out;
    const Box& b = tree.box(text);
    if (b.kind != BoxKind::Text || b.run == 0xffffffffu || begin >= end)
        return out;
    const TextRuns& runs = tree.runs();
    const TextRun& run = runs.run(b.run);
    const FontDesc font = FontOf(*b.style);
    auto width_of = [&](const Word& w, uint32_t bytes) {
        std::string_view t = runs.word_text(run, w).substr(0, bytes);
        return measurer.SpacedWidth(font, t, b.style->letter_spacing);
    };
    for (const Fragment& f : tree.fragments()) {
        if (f.box != text || f.kind != Fragment::kText)
            continue;
        float x = f.x, left = 0, right = 0;
        bool any = false;
        if (f.cut_end) { // a piece of a word: bytes [cut_begin, cut_end) of it
            const Word& w = runs.word(f.word_begin);
            // Piece bounds in text offsets: a word at 10 cut to [3, 8) covers [13, 18). For the
            // range [15, 30), from is 2 and to is 5, both counted from the start of the piece.
            const uint32_t p0 = w.offset + f.cut_begin, p1 = w.offset + f.cut_end;
            if (!(p1 > begin && p0 < end))
                continue;
            const std::string_view piece = runs.word_text(run, w).substr(f.cut_begin);
            auto upto = [&](uint32_t bytes) {
                std::string_view t = piece.substr(0, bytes);
                return measurer.SpacedWidth(font, t, b.style->letter_spacing);
            };
            const uint32_t from = std::max(begin, p0) - p0, to = std::min(end, p1) - p0;
            float a = x + (from ? upto(from) : 0);
            // A range reaching the piece's end takes the fragment's own width, so the edge matches
            // the layout without measuring.
            float z = to == p1 - p0 ? x + f.width : x + upto(to);
            // Mirror within the fragment, which swaps the edges: x 100, width 50 turns 110..130
            // into 120..140. The pair is built before assignment, so both use the old values.
            if (f.edges & Fragment::kRtl)
                std::tie(a, z) = std::pair(x + f.width - (z - x), x + f.width - (a - x));
            out.push_back({a, f.y, z - a, f.height, true});
            continue;
        }
        for (uint32_t wi = f.word_begin; wi < f.word_end; ++wi) {
            const Word& w = runs.word(wi);
            const uint32_t w0 = w.offset, w1 = w.offset + w.length;
            if (w1 > begin && w0 < end) {
                const uint32_t from = std::max(begin, w0) - w0, to = std::min(end, w1) - w0;
                const float a = x + (from ? width_of(w, from) : 0);
                const float z = x + (to == w.length ? w.width : width_of(w, to));
                // Only the first covered word sets the left edge while the right edge keeps
                // moving, so gaps between covered words are included and one rectangle serves the
                // fragment.
                if (!any)
                    left = a;
                right = z;
                any = true;
            } else if (any && w0 < end) {
                right = x + w.width;
            }
            // Advance past the word and its gap, even for words outside the range, since later
            // positions depend on it. With 3 spaces, space width 4 and justify 1, the gap is 15
            // when spaces are preserved and 5 when they collapse.
            x += w.width +
                 (run.preserves ? w.spaces : (w.spaces ? 1 : 0)) * (run.space_width + f.justify);
        }
        // With f.x 100 and width 200, 120..150 becomes 250..280.
        if (any && (f.edges & Fragment::kRtl)) // measured from its right end
            std::tie(left, right) = std::pair(2 * f.x + f.width - right, 2 * f.x + f.width - left);
        if (any)
            out.push_back({left, f.y, right - left, f.height, true});
    }
    return out;
}

} // namespace engine
