// Text zoom on the page engine: the page styled anew at the new size, and the reader's
// place (the first word or picture that shows at the view's top) kept across the new
// layout, however the lines wrap at the new size.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/html/engine_pane_document.h"
#include "platform/html/pane_find.h"

namespace {
constexpr size_t kBelowEveryLeaf = std::numeric_limits<size_t>::max();

// A place a reader can be at: words [begin, end) of a text node's run on one line, or a
// replaced element (a picture, a field) as word 0; with the line (or the box) it is on.
struct Leaf {
    engine::NodeId node = engine::kNoNode;
    size_t begin = 0, end = 0;
    float y = 0, height = 0;
};

// Calls `visit` with each leaf of the page in tree order until it answers true. The
// nodes stay the same when the page is styled and laid out anew; the boxes do not.
template <class Visit> void ForEachLeaf(const engine::BoxTree& tree, Visit&& visit) {
    const auto& lines = tree.lines();
    const auto& fragments = tree.fragments();
    // A box, and whether it sits in a line (where its fragments stand for it).
    std::vector<std::pair<engine::BoxId, bool>> stack{{tree.root(), false}};
    while (!stack.empty()) {
        auto [id, inLine] = stack.back();
        stack.pop_back();
        const engine::Box& b = tree.box(id);
        if (b.flags & engine::Box::kFixedSubtree)
            continue; // drawn against the window: no place on the page
        if (b.inline_content()) {
            const size_t lineEnd =
                std::min<size_t>(lines.size(), size_t(b.first_line) + b.line_count);
            for (size_t l = b.first_line; l < lineEnd; ++l) {
                const engine::LineBox& line = lines[l];
                const size_t fragEnd = std::min<size_t>(
                    fragments.size(), size_t(line.first_fragment) + line.fragment_count);
                for (size_t f = line.first_fragment; f < fragEnd; ++f) {
                    const engine::Fragment& fr = fragments[f];
                    if (fr.box >= tree.size() || tree.box(fr.box).node == engine::kNoNode)
                        continue; // generated text: nothing of the page's own
                    const engine::Box& fb = tree.box(fr.box);
                    Leaf leaf{fb.node, 0, 1, line.y, line.height};
                    if (fr.kind == engine::Fragment::kText) {
                        if (fb.run >= tree.runs().size())
                            continue;
                        const size_t first = tree.runs().run(fb.run).first_word;
                        leaf.begin = fr.word_begin - first;
                        leaf.end = fr.word_end - first;
                    } else if (fr.kind != engine::Fragment::kAtomic) {
                        continue;
                    }
                    if (visit(leaf))
                        return;
                }
            }
        } else if (b.kind == engine::BoxKind::Replaced && !inLine && b.node != engine::kNoNode) {
            if (visit(Leaf{b.node, 0, 1, b.y, b.height}))
                return;
        }
        const bool childrenInLine =
            b.inline_content() || (inLine && b.kind == engine::BoxKind::Inline);
        const size_t at = stack.size();
        for (engine::BoxId c = b.first_child; c != engine::kNoBox; c = tree.box(c).next_sibling)
            stack.emplace_back(c, childrenInLine);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
    }
}
} // namespace

ReadingPlace ReadingPlaceAt(const EnginePaneDocument& doc, int scroll) {
    ReadingPlace place;
    const engine::BoxTree* tree = doc.Tree();
    if (scroll <= 0 || !tree || tree->size() == 0)
        return place;
    place.top = false;
    bool found = false;
    // The first leaf whose line shows at least half at the top: a sliver of the line
    // above (a scroll position is whole px, lines are not) is not what the reader reads.
    ForEachLeaf(*tree, [&](const Leaf& leaf) {
        if (leaf.height <= 0 || leaf.end <= leaf.begin || leaf.y + leaf.height / 2 <= float(scroll))
            return false;
        found = true;
        place.leaf = leaf.node;
        place.word = leaf.begin;
        place.within = leaf.y >= float(scroll) ? 0.0 : double(float(scroll) - leaf.y) / leaf.height;
        return true;
    });
    if (!found) { // below every leaf: keep the distance from the page's end
        place.leaf = kBelowEveryLeaf;
        place.within = std::max(0, doc.ContentHeight() - scroll);
    }
    return place;
}

int ScrollForPlace(const EnginePaneDocument& doc, const ReadingPlace& place) {
    if (place.top)
        return 0;
    const engine::BoxTree* tree = doc.Tree();
    float y = -1;
    auto at = [&](const Leaf& leaf) {
        y = leaf.y + float(place.within) * leaf.height;
        return true;
    };
    if (tree && tree->size() && place.leaf != kBelowEveryLeaf) {
        // The line that holds the word now; when the word no longer shows, the first leaf
        // after it in the document.
        ForEachLeaf(*tree, [&](const Leaf& leaf) {
            return leaf.height > 0 && leaf.node == place.leaf && leaf.begin <= place.word &&
                   place.word < leaf.end && at(leaf);
        });
        if (y < 0)
            ForEachLeaf(*tree, [&](const Leaf& leaf) {
                return leaf.height > 0 &&
                       (leaf.node > place.leaf ||
                        (leaf.node == place.leaf && leaf.end > place.word)) &&
                       at(leaf);
            });
    }
    if (y < 0)
        return std::max(0, doc.ContentHeight() - static_cast<int>(place.within));
    return std::max(0, static_cast<int>(std::lround(std::min(y, 1e8f))));
}

int ZoomPage(EnginePaneDocument& doc, int percent, int width, int scroll) {
    ReadingPlace place = ReadingPlaceAt(doc, scroll);
    const int before = doc.Zoom();
    doc.SetZoom(percent);
    if (doc.Zoom() == before || !doc.Ended())
        return scroll;
    doc.Rebuild(width);
    return ScrollForPlace(doc, place);
}
