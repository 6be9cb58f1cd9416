// Find in page: the page's shown text with a map back to its Text boxes, a plain search
// in it, and the boxes of the matches for drawing and scrolling.
#include "platform/html/pane_find.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/hit_test.h"
#include "platform/html/engine_pane_document.h"
#include "platform/html/page_text.h"

namespace {
// Finds a phrase in the shown text of a page and tells where its matches lie. Search flattens the
// box tree into one string, with segments that lead from places in it back to bytes of a Text box,
// and Collect turns each hit into pieces of boxes. Pixel boxes are worked out only when Boxes is
// asked, which Step and the scroll functions do, and are kept until the layout count changes. The
// pieces hold box ids of the tree that was searched, so once Stale is true, Refresh has to run
// before the matches are used again.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

// Lowers ASCII letters and the two-byte Latin, Greek and Cyrillic capitals in place. The byte
// length must never change, because Collect uses offsets in the folded text with segments recorded
// on the unfolded one.
std::string FoldCase(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
            continue;
        }
        // Only a lead byte of a two-byte sequence goes on; longer sequences and stray bytes are
        // left as they are.
        if ((c & 0xE0) != 0xC0 || i + 1 >= out.size())
            continue;
        auto d = static_cast<unsigned char>(out[i + 1]);
        if ((d & 0xC0) != 0x80)
            continue;
        // Bytes C3 89 give 0xC9, which is lowered to 0xE9 and written back as C3 A9.
        unsigned cp = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
        // In the block from 0x100 to 0x17F capitals and small letters alternate. Mostly the
        // capital is even, so setting the lowest bit is enough; from 0x139 to 0x148 and from 0x179
        // on it is odd, so 0x141 becomes 0x142. The code points excluded by name do not follow
        // this pairing.
        unsigned lower = cp;
        if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB) ||
            (cp >= 0x410 && cp <= 0x42F))
            lower = cp + 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            lower = cp + 0x50;
        else if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x131 && cp != 0x138 &&
                 cp != 0x149 && cp != 0x178 && cp != 0x17F)
            lower =
                ((cp >= 0x139 && cp <= 0x148) || cp >= 0x179) ? (cp % 2 ? cp + 1 : cp) : (cp | 1);
        if (lower != cp && lower < 0x800) { // same two-byte length
            out[i] = static_cast<char>(0xC0 | (lower >> 6));
            out[i + 1] = static_cast<char>(0x80 | (lower & 0x3F));
        }
        ++i;
    }
    return out;
}

// `text` must not be a view into m_text, which Clear empties before the copy is made.
void PaneFind::Begin(std::string_view text) {
    Clear();
    m_text = std::string(text);
    m_searched = true;
}

size_t PaneFind::Search(EnginePaneDocument& doc, std::string_view text) {
    Begin(text);
    // Document and tree count are noted before the early return, so that a search that finds
    // nothing is not taken for stale. The document is not owned and has to outlive these results,
    // or Clear must be called first.
    m_engine = &doc;
    m_tree = doc.TreeCount();
    // The phrase is collapsed and folded like the page text, so case and the number of blanks make
    // no difference.
    std::string needle = FoldCase(CollapseSpaces(text));
    const engine::BoxTree* tree = doc.Tree();
    if (needle.empty() || !tree || tree->size() == 0)
        return 0;

    // The text of the Text boxes in tree order (display: none has no boxes), blanks
    // collapsed, a space where a block, a picture, a field or a line break comes between.
    std::string hay;
    std::vector<Segment> segments;
    // This blank comes from no box and gets no segment, so a match running across it has no piece
    // for it.
    auto space = [&hay] {
        if (!hay.empty() && hay.back() != ' ')
            hay += ' ';
    };
    auto block_of = [tree](engine::BoxId id) {
        for (engine::BoxId a = tree->box(id).parent; a != engine::kNoBox; a = tree->box(a).parent)
            if (tree->box(a).kind != engine::BoxKind::Inline)
                return a;
        return engine::BoxId(0);
    };
    engine::BoxId lastBlock = engine::kNoBox;
    // An explicit stack walks the tree in document order, so deep nesting does not use up the call
    // stack.
    std::vector<engine::BoxId> stack{tree->root()};
    while (!stack.empty()) {
        engine::BoxId id = stack.back();
        stack.pop_back();
        const engine::Box& b = tree->box(id);
        if (b.kind == engine::BoxKind::Replaced || b.kind == engine::BoxKind::LineBreak) {
            space();
            continue;
        }
        if (b.kind == engine::BoxKind::Text) {
            engine::BoxId block = block_of(id);
            // Text of two blocks must not run together into one word, while inline boxes add
            // nothing: "bo" in bold followed by "ld" is still found as "bold".
            if (block != lastBlock)
                space();
            lastBlock = block;
            std::string_view t = tree->text_of(id);
            for (size_t i = 0; i < t.size();) {
                size_t j = i;
                if (IsSpace(t[i])) {
                    while (j < t.size() && IsSpace(t[j]))
                        ++j;
                    // A run of blanks takes one byte in the flat text, but its segment remembers
                    // the full source length. After an existing blank the run is dropped without a
                    // segment.
                    if (!hay.empty() && hay.back() != ' ') {
                        segments.push_back({id, hay.size(), 1, i, j - i});
                        hay += ' ';
                    }
                } else {
                    while (j < t.size() && !IsSpace(t[j]))
                        ++j;
                    segments.push_back({id, hay.size(), j - i, i, j - i});
                    hay.append(t.substr(i, j - i));
                }
                i = j;
            }
            continue;
        }
        size_t at = stack.size();
        for (engine::BoxId c = b.first_child; c != engine::kNoBox; c = tree->box(c).next_sibling)
            stack.push_back(c);
        // The stack gives back the last box first, so the children just added are turned round to
        // come out in order.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
    }
    return Collect(needle, FoldCase(hay), segments);
}

size_t PaneFind::Collect(const std::string& needle, const std::string& hay,
                         const std::vector<Segment>& segments) {
    std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    auto from = hay.begin();
    size_t seg = 0;
    while (from != hay.end()) {
        auto found = std::search(from, hay.end(), searcher);
        if (found == hay.end())
            break;
        // The limit is tested only after one more hit was found, so m_capped means that there
        // really are more matches than are kept.
        if (m_matches.size() == kMaxMatches) {
            m_capped = true;
            break;
        }
        size_t begin = static_cast<size_t>(found - hay.begin()), end = begin + needle.size();
        // Matches come in rising order, so segments that end before this one are never needed
        // again. A segment that is only partly used stays for the next match.
        while (seg < segments.size() && segments[seg].start + segments[seg].length <= begin)
            ++seg;
        Match match;
        for (size_t s = seg; s < segments.size() && segments[s].start < end; ++s) {
            const Segment& g = segments[s];
            // The overlap of match and segment is moved to offsets in the box. For "b c" in a box
            // holding "ab  cd", the pieces "b", both blanks and "c" join into one from byte 1 with
            // length 4.
            size_t a = std::max(begin, g.start), b = std::min(end, g.start + g.length);
            if (a >= b)
                continue;
            Piece p{g.box, g.from + (a - g.start), b - a};
            if (g.sourceLength != g.length) // a collapsed run of blanks: all of it
                p.from = g.from, p.length = g.sourceLength;
            // Words and blanks of one box in a row make one piece: one box per line.
            Piece* last = match.pieces.empty() ? nullptr : &match.pieces.back();
            if (last && last->box == p.box && last->from + last->length <= p.from)
                last->length = p.from + p.length - last->from;
            else
                match.pieces.push_back(std::move(p));
        }
        if (!match.pieces.empty())
            m_matches.push_back(std::move(match));
        from = found + static_cast<std::ptrdiff_t>(needle.size()); // matches do not overlap
    }
    return m_matches.size();
}

void PaneFind::Clear() {
    m_engine = nullptr;
    m_tree = 0;
    m_text.clear();
    m_matches.clear();
    m_capped = false;
    m_searched = false;
    m_current = -1;
}

void PaneFind::Refresh(EnginePaneDocument& doc) {
    if (!m_searched)
        return;
    int current = m_current;
    // Search clears m_text, so it has to be given a copy.
    std::string text = m_text;
    Search(doc, text);
    // The current match is kept by its index, not by its place in the text. If there are fewer
    // matches now, none is current and the next Step starts from the view.
    if (current < static_cast<int>(m_matches.size()))
        m_current = current;
}

bool PaneFind::Stale(const EnginePaneDocument& doc) const {
    return m_searched && (m_engine != &doc || m_tree != doc.TreeCount());
}

unsigned PaneFind::LayoutCount() const {
    return m_engine ? m_engine->LayoutCount() : 0;
}

bool PaneFind::Step(bool previous, int top) {
    if (m_matches.empty())
        return false;
    int n = static_cast<int>(m_matches.size());
    if (m_current >= 0) {
        // Adding n - 1 goes one back without a negative remainder: with 5 matches, stepping back
        // from 0 gives 4.
        m_current = (m_current + (previous ? n - 1 : 1)) % n;
        return true;
    }
    // The first step starts from the view.
    if (!previous) {
        // The first match stands in when none begins at or below `top`, so the search wraps to the
        // start of the page.
        m_current = 0;
        for (int i = 0; i < n; ++i)
            if (!Boxes(i).empty() && Boxes(i).front().y >= top) {
                m_current = i;
                break;
            }
    } else {
        // Going back wraps likewise: the last match is taken when none begins above `top`.
        m_current = n - 1;
        for (int i = n - 1; i >= 0; --i)
            if (!Boxes(i).empty() && Boxes(i).front().y < top) {
                m_current = i;
                break;
            }
    }
    return true;
}

std::string PaneFind::Result() const {
    if (!m_searched || m_text.empty())
        return {};
    if (m_matches.empty())
        return "not found";
    std::string total = std::to_string(m_matches.size()) + (m_capped ? "+" : "");
    if (m_current < 0)
        return total + " found";
    return std::to_string(m_current + 1) + " of " + total;
}

// `index` must be below the number of matches; it is not checked. The reference leads into the
// match itself, so it holds only until the matches are replaced or measured again.
const std::vector<PaneFind::Box>& PaneFind::Boxes(size_t index) {
    Match& match = m_matches[index];
    // A separate flag is needed because an empty list can be a valid result and should not be
    // measured again.
    if (match.measured && match.measuredAt == LayoutCount())
        return match.boxes;
    match.boxes.clear();
    match.measured = true;
    match.measuredAt = LayoutCount();
    const engine::BoxTree* tree = m_engine ? m_engine->Tree() : nullptr;
    for (const Piece& p : match.pieces) {
        if (!tree || p.box >= tree->size())
            continue;
        for (const engine::NodeRect& r : engine::TextRangeRects(
                 *tree, p.box, static_cast<uint32_t>(p.from),
                 static_cast<uint32_t>(p.from + p.length), m_engine->Measurer())) {
            // Edges are rounded outwards so that partly covered pixels belong to the box: x 10.4
            // with width 5.2 runs from 10 to 16. At least one pixel is kept each way, so an empty
            // rectangle still shows.
            int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
            int right = static_cast<int>(std::ceil(r.x + r.width));
            int bottom = static_cast<int>(std::ceil(r.y + r.height));
            match.boxes.push_back(Box{x, y, std::max(right - x, 1), std::max(bottom - y, 1)});
        }
    }
    return match.boxes;
}

int PaneFind::ScrollForX(int scroll, int width) {
    if (m_current < 0)
        return scroll;
    const std::vector<Box>& boxes = Boxes(static_cast<size_t>(m_current));
    if (boxes.empty())
        return scroll;
    int left = boxes.front().x, right = left;
    for (const Box& b : boxes) {
        left = std::min(left, b.x);
        right = std::max(right, b.x + b.width);
    }
    // A match already wholly in view does not move the page. Otherwise its left edge is put a
    // third of the way in: left 900 in a width of 600 scrolls to 700.
    if (left >= scroll && right <= scroll + width)
        return scroll;
    return std::max(0, left - width / 3);
}

int PaneFind::ScrollFor(int scroll, int height) {
    if (m_current < 0)
        return scroll;
    const std::vector<Box>& boxes = Boxes(static_cast<size_t>(m_current));
    if (boxes.empty())
        return scroll;
    // A match may cover several lines, so the highest and lowest edges of all its boxes count.
    int top = boxes.front().y, bottom = top;
    for (const Box& b : boxes) {
        top = std::min(top, b.y);
        bottom = std::max(bottom, b.y + b.height);
    }
    if (top >= scroll && bottom <= scroll + height)
        return scroll;
    // Near the top of the page the result stops at 0. A match taller than the view gives the same
    // place on each call, as the old scroll position plays no part in it.
    return std::max(0, top - height / 3);
}
