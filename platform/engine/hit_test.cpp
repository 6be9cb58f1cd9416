#include "platform/engine/hit_test.h"

#include <algorithm>
#include <vector>

#include "platform/engine/paint_list.h"

namespace engine {

HitResult HitTest(const BoxTree& tree, float x, float y, float scroll_x, float scroll_y) {
    HitResult hit;
    if (tree.size() == 0)
        return hit;
    // What is drawn last at the point is on top: walk the paint list of the point.
    PaintOptions options;
    options.region = {x, y, 1, 1};
    options.scroll_x = scroll_x;
    options.scroll_y = scroll_y;
    options.include_transparent = true;
    PaintList list = BuildPaintList(tree, options);
    std::vector<PaintRect> clips;
    auto clipped = [&] {
        for (const PaintRect& c : clips)
            if (!c.Contains(x, y))
                return true;
        return false;
    };
    for (const PaintItem& it : list.items) {
        switch (it.kind) {
        case PaintItem::kPushClip: clips.push_back(it.rect); break;
        case PaintItem::kPopClip:
            if (!clips.empty())
                clips.pop_back();
            break;
        case PaintItem::kDecoration: break;
        default:
            if (it.rect.Contains(x, y) && !clipped())
                hit.box = it.box;
            break;
        }
    }
    if (hit.box == kNoBox)
        hit.box = 0;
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

} // namespace engine
