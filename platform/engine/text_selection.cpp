/*
 * Turns points on a laid-out page into places in its text, and spans of places back into words,
 * blocks, plain text and highlight rectangles. The constructor walks the box tree once and gives
 * text and line-break boxes a rank in reading order; later comparisons of places go by that rank,
 * since box ids need not follow reading order. A typical path is PointAt for two points, Between
 * to put them in order, then Text or Rects, which both clip the span to a box through Part. The
 * object keeps a reference to the tree and ranks taken from it, so it has to be constructed again
 * when the tree is rebuilt.
 */
#include "platform/engine/text_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Letters and digits make words; bytes of characters beyond ASCII count as letters.
bool IsWordByte(unsigned char c) {
    // Lead and continuation bytes of UTF-8 both pass the 0x80 test, so the bytes of one multi-byte
    // character fall in the same class.
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z') || c == '_';
}

// UTF-8 continuation bytes have the form 10xxxxxx. In "é" (C3 A9) the byte A9 matches and C3 does
// not, so a place may stand before C3 but not between the two.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The width of the word's first `bytes` bytes, which callers subtract from one another to place a
// character edge inside a word.
float WordWidth(const TextRuns& runs, const TextRun& run, const Word& w, const Box& b,
                uint32_t bytes, TextMeasurer& measurer) {
    if (bytes == 0)
        return 0;
    // The whole word takes the width stored with its record, so its right edge needs no measuring.
    // The test also catches counts beyond the word, which keeps substr below to a true prefix.
    if (bytes >= w.length)
        return w.width;
    std::string_view t = runs.word_text(run, w).substr(0, bytes);
    return measurer.SpacedWidth(FontOf(*b.style), t, b.style->letter_spacing);
}

// The spaces drawn after a word: none after a piece joined to the next without one
// (between ideographs, at a soft hyphen), one where white space collapses.
uint32_t SpacesAfter(const TextRun& run, const Word& w) {
    // With three spaces on the record, a preserving run draws three and a collapsing run one.
    return run.preserves ? w.spaces : (w.spaces ? 1 : 0);
}

} // namespace

// Ranks start as kEnd, which stays the mark for boxes that hold no text place; Rank() gives the
// same answer for an id outside the vector.
TextSelection::TextSelection(const BoxTree& tree) : m_tree(tree), m_rank(tree.size(), kEnd) {
    if (tree.size() == 0)
        return;
    // Depth-first walk from box 0 with its own stack, so a deeply nested page does not use up the
    // call stack.
    std::vector<BoxId> stack{0};
    while (!stack.empty()) {
        BoxId id = stack.back();
        stack.pop_back();
        const Box& b = tree.box(id);
        // A text box without a run gets no rank. The methods that look up a run from a box test
        // the rank first, which is what keeps them from indexing the runs with kEnd.
        if ((b.kind == BoxKind::Text && b.run != kEnd) || b.kind == BoxKind::LineBreak) {
            m_rank[id] = uint32_t(m_order.size());
            m_order.push_back(id);
            continue;
        }
        const size_t at = stack.size();
        for (BoxId c = b.first_child; c != kNoBox; c = tree.box(c).next_sibling)
            stack.push_back(c);
        // The stack pops from its back, so the children just pushed are turned round: A, B, C
        // become C, B, A and A is visited first. Without this, siblings would be ranked backwards.
        std::reverse(stack.begin() + long(at), stack.end());
    }
}

uint32_t TextSelection::Length(BoxId box) const {
    const Box& b = m_tree.box(box);
    return b.kind == BoxKind::LineBreak ? 1 : uint32_t(m_tree.text_of(box).size());
}

// Adds up the boxes ranked before the place. With "Hello", a <br> and "you", offset 2 in "you"
// gives 5 + 1 + 2 = 8.
uint64_t TextSelection::OffsetOf(TextPoint p) const {
    if (!p.valid() || Rank(p.box) == kEnd)
        return kNoOffset;
    uint64_t offset = 0;
    for (uint32_t i = 0; i < Rank(p.box); ++i)
        offset += Length(m_order[i]);
    // Spans from All and BlockAt end at offset kEnd; the clamp turns that into the box's real end.
    return offset + std::min(p.offset, Length(p.box));
}

// The reverse walk of OffsetOf. For 8 in "Hello", <br>, "you": 8 is past 5, leaving 3; the break
// takes one, leaving 2; 2 fits in "you", so the place is offset 2 there.
TextPoint TextSelection::PointAtOffset(uint64_t offset) const {
    if (offset == kNoOffset || m_order.empty())
        return {};
    for (BoxId box : m_order) {
        const uint32_t length = Length(box);
        if (m_tree.box(box).kind == BoxKind::LineBreak) {
            if (offset == 0)
                return {box, 0};
            --offset;
            continue;
        }
        // An offset on the boundary between two boxes goes to the end of the earlier one. In the
        // same example 5 is the end of "Hello", not the <br> after it, though OffsetOf gives 5 for
        // both.
        if (offset <= length)
            return {box, uint32_t(offset)};
        offset -= length;
    }
    const BoxId last = m_order.back();
    return {last, m_tree.box(last).kind == BoxKind::LineBreak ? 0 : Length(last)};
}

// Offsets count from the start of their own box, so they are compared only when the ranks are
// equal. A box without a rank sorts after the ranked ones.
bool TextSelection::Less(TextPoint a, TextPoint b) const {
    const uint32_t ra = Rank(a.box), rb = Rank(b.box);
    return ra != rb ? ra < rb : a.offset < b.offset;
}

TextSpan TextSelection::Between(TextPoint a, TextPoint b) const {
    if (!a.valid() || !b.valid())
        return {};
    return Less(b, a) ? TextSpan{b, a} : TextSpan{a, b};
}

// Works in two steps: first the nearest text fragment, by vertical distance and then by
// horizontal, and then the nearest character boundary within that fragment.
TextPoint TextSelection::PointAt(float px, float py, TextMeasurer& measurer, float scroll_x,
                                 float scroll_y) const {
    const TextRuns& runs = m_tree.runs();
    const auto& fragments = m_tree.fragments();
    const Fragment* best = nullptr;
    float bestDy = std::numeric_limits<float>::max(), bestDx = bestDy;
    float top = bestDy, bottom = -bestDy, bestX = px;
    for (const LineBox& line : m_tree.lines()) {
        // The point in the coordinates of the line's boxes: a fixed box's are the window's.
        const uint32_t end = std::min<uint32_t>(line.first_fragment + line.fragment_count,
                                                uint32_t(fragments.size()));
        // The line's first fragment decides for the whole line whether it scrolls with the page.
        const bool fixed =
            line.fragment_count > 0 && line.first_fragment < fragments.size() &&
            (m_tree.box(fragments[line.first_fragment].box).flags & Box::kFixedSubtree);
        const float x = fixed ? px - scroll_x : px, y = fixed ? py - scroll_y : py;
        // The extent of the text is taken from scrolling lines alone, because fixed lines have
        // window coordinates and could not be compared with the page's y further down.
        if (!fixed) {
            top = std::min(top, line.y);
            bottom = std::max(bottom, line.y + line.height);
        }
        const float dy = y < line.y                 ? line.y - y
                         : y > line.y + line.height ? y - line.y - line.height
                                                    : 0;
        // Lines at an equal distance stay in the contest, so that side-by-side cells or columns at
        // the same height are told apart by dx.
        if (dy > bestDy)
            continue;
        for (uint32_t i = line.first_fragment; i < end; ++i) {
            const Fragment& f = fragments[i];
            if (f.kind != Fragment::kText || f.word_begin >= f.word_end || Rank(f.box) == kEnd)
                continue;
            const float dx = x < f.x ? f.x - x : x > f.x + f.width ? x - f.x - f.width : 0;
            // A nearer line wins whatever its dx; at the same dy a smaller dx is needed, so the
            // first fragment found keeps a tie. bestX saves x in the winner's own coordinates,
            // scrolled or fixed.
            if (dy < bestDy || dx < bestDx) {
                best = &f;
                bestDy = dy;
                bestDx = dx;
                bestX = x;
            }
        }
    }
    const float x = bestX, y = py;
    if (!best) {
        // No laid-out words: the first or last place of the text, if any.
        if (m_order.empty())
            return {};
        return {m_order.front(), 0};
    }
    // Above all the text is its start, below all of it its end (a fixed box's words
    // are found only on them).
    if (bestDy > 0 && y < top)
        return {m_order.front(), 0};
    if (bestDy > 0 && y > bottom)
        return {m_order.back(), kEnd};
    const Box& b = m_tree.box(best->box);
    const TextRun& run = runs.run(b.run);
    float wx = best->x;
    TextPoint point{best->box, 0};
    for (uint32_t wi = best->word_begin; wi < best->word_end; ++wi) {
        const Word& w = runs.word(wi);
        // A fragment holding a piece of its word (cut where a line broke inside it) has
        // bytes [b0, b1) of it only.
        const uint32_t b0 = best->cut_end ? best->cut_begin : 0;
        const uint32_t b1 = best->cut_end ? best->cut_end : w.length;
        // A piece that starts inside its word is placed by the difference of two prefix widths:
        // `base` covers the bytes before the piece, and subtracting it makes the piece start at
        // wx.
        const float base = WordWidth(runs, run, w, b, b0, measurer);
        const float right = wx + WordWidth(runs, run, w, b, b1, measurer) - base;
        // A piece cut off before the word's end has no space after it. Otherwise justification
        // widens each space: two preserved spaces, 4 wide with 1 added, make a gap of 10.
        const float gap =
            b1 == w.length ? SpacesAfter(run, w) * (run.space_width + best->justify) : 0;
        const bool last = wi + 1 == best->word_end;
        if (x < wx) {
            point.offset = w.offset + b0; // in the space before the word, nearer to it
            return point;
        }
        // The fragment's last word also takes points beyond its right edge, so a click past the
        // line's end lands at the last boundary of its text.
        if (x <= right || last) {
            // The boundary between characters nearest to x: the widths of the word's
            // beginnings grow with their length, so a binary search over the character
            // boundaries finds it with a few measurements even in a very long word.
            std::string_view text = runs.word_text(run, w);
            // Holds the places where a character starts, plus both ends of the piece. Testing i ==
            // b1 first avoids reading the byte after the word.
            std::vector<uint32_t> bounds{b0};
            for (uint32_t i = b0 + 1; i <= b1; ++i)
                if (i == b1 || !IsContinuation(static_cast<unsigned char>(text[i])))
                    bounds.push_back(i);
            auto edge = [&](size_t k) {
                return wx + WordWidth(runs, run, w, b, bounds[k], measurer) - base;
            };
            // With edges at 0, 10, 18 and 30 and x at 15, the search narrows to 10 and 18. Since
            // 15 is 5 from the first and 3 from the second, the boundary at 18 is taken; an exact
            // middle goes left.
            size_t lo = 0, hi = bounds.size() - 1; // edge(lo) <= x < edge(hi), or the ends
            while (hi - lo > 1) {
                const size_t mid = (lo + hi) / 2;
                (edge(mid) <= x ? lo : hi) = mid;
            }
            const uint32_t at = x - edge(lo) <= edge(hi) - x || lo == hi ? bounds[lo] : bounds[hi];
            point.offset = w.offset + at;
            return point;
        }
        // The first half of the gap belongs to the end of this word. The second half falls through
        // to the next round, where x < wx puts the place before the next word.
        if (x < right + gap / 2) {
            point.offset = w.offset + b1;
            return point;
        }
        wx = right + gap;
    }
    return point;
}

// For a span from rank 2, offset 3 to rank 4, offset 5, the parts are [3, kEnd), [0, kEnd) and [0,
// 5). Callers must clip kEnd against their own words. A <br> where the span ends gets [0, 0) and
// so is left out.
bool TextSelection::Part(TextSpan range, BoxId box, uint32_t& from, uint32_t& to) const {
    const uint32_t r = Rank(box), rb = Rank(range.begin.box), re = Rank(range.end.box);
    if (range.empty() || r == kEnd || r < rb || r > re)
        return false;
    from = r == rb ? range.begin.offset : 0;
    to = r == re ? range.end.offset : kEnd;
    return from < to;
}

// Inline ancestors are passed over, so text inside nested inline boxes reports the same block as
// the plain text beside it. Box 0 answers when no such ancestor is found.
BoxId TextSelection::BlockOf(BoxId box) const {
    for (BoxId a = m_tree.box(box).parent; a != kNoBox; a = m_tree.box(a).parent)
        if (m_tree.box(a).kind != BoxKind::Inline)
            return a;
    return 0;
}

TextSpan TextSelection::WordAt(TextPoint p) const {
    if (!p.valid() || Rank(p.box) == kEnd || m_tree.box(p.box).kind != BoxKind::Text)
        return {p, p};
    const TextRuns& runs = m_tree.runs();
    const TextRun& run = runs.run(m_tree.box(p.box).run);
    for (uint32_t wi = run.first_word; wi < run.first_word + run.word_count; ++wi) {
        const Word& w = runs.word(wi);
        // Both ends of the word count as inside, which lets a place just after it match. A place
        // amid several spaces matches no record and ends in the empty span at the bottom.
        if (p.offset < w.offset || p.offset > w.offset + w.length)
            continue;
        // A word longer than one record holds is cut into records with nothing between.
        auto joined = [&](uint32_t a) {
            const Word &x = runs.word(a), &y = runs.word(a + 1);
            // Records are joined when their bytes touch. At a soft hyphen the hyphen's own bytes
            // lie between the two, so they stay apart.
            return x.spaces == 0 && !x.forced_break && x.offset + x.length == y.offset;
        };
        uint32_t first = wi, last = wi;
        while (first > run.first_word && joined(first - 1))
            --first;
        while (last + 1 < run.first_word + run.word_count && joined(last))
            ++last;
        const uint32_t base = runs.word(first).offset;
        // Joined records are contiguous bytes, so one view covers them and the scan below can
        // cross from record to record.
        std::string_view text(run.text + base,
                              runs.word(last).offset + runs.word(last).length - base);
        if (text.empty())
            break;
        uint32_t at = std::min<uint32_t>(p.offset - base, uint32_t(text.size()));
        // On the word's last boundary the character before it counts.
        uint32_t probe = at == text.size() ? at - 1 : at;
        while (probe > 0 && IsContinuation(static_cast<unsigned char>(text[probe])))
            --probe;
        // The character under the place decides which kind is gathered. In "(foo)," offset 2 is a
        // letter and yields "foo"; offset 5 is the comma and yields "),".
        const bool word = IsWordByte(static_cast<unsigned char>(text[probe]));
        auto same = [&](uint32_t i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            return IsContinuation(c) || IsWordByte(c) == word;
        };
        uint32_t begin = probe, end = probe;
        while (begin > 0 && same(begin - 1))
            --begin;
        while (end < text.size() && same(end))
            ++end;
        return {{p.box, base + begin}, {p.box, base + end}};
    }
    return {p, p};
}

// Widens from the place's box over its neighbours in reading order for as long as they lie
// somewhere inside the same block, so text in blocks nested within it is taken too.
TextSpan TextSelection::BlockAt(TextPoint p) const {
    const uint32_t r = Rank(p.box);
    if (r == kEnd)
        return {};
    const BoxId block = BlockOf(p.box);
    auto inside = [&](BoxId box) {
        for (BoxId a = m_tree.box(box).parent; a != kNoBox; a = m_tree.box(a).parent)
            if (a == block)
                return true;
        return false;
    };
    uint32_t first = r, last = r;
    while (first > 0 && inside(m_order[first - 1]))
        --first;
    while (last + 1 < m_order.size() && inside(m_order[last + 1]))
        ++last;
    return {{m_order[first], 0}, {m_order[last], kEnd}};
}

TextSpan TextSelection::All() const {
    if (m_order.empty())
        return {};
    return {{m_order.front(), 0}, {m_order.back(), kEnd}};
}

std::string TextSelection::Text(TextSpan range) const {
    std::string out;
    if (range.empty())
        return out;
    const TextRuns& runs = m_tree.runs();
    // The values are ordered by strength, so std::max below keeps the stronger separator: a line
    // beats a tab, and a tab beats a space.
    enum Sep { kNone, kSpace, kTab, kLine };
    // A separator is held back until another word is written. That way the result neither starts
    // nor ends with one.
    Sep pending = kNone;
    std::string spaces; // preformatted spaces waiting for the next word
    BoxId lastBlock = kNoBox;
    auto cellOf = [&](BoxId box) {
        for (BoxId a = m_tree.box(box).parent; a != kNoBox; a = m_tree.box(a).parent)
            if (m_tree.box(a).kind == BoxKind::TableCell)
                return a;
        return kNoBox;
    };
    const uint32_t first = Rank(range.begin.box), last = Rank(range.end.box);
    // The second condition bounds the loop when the span's end has no rank and `last` is therefore
    // kEnd.
    for (uint32_t r = first; r <= last && r < m_order.size(); ++r) {
        const BoxId id = m_order[r];
        const Box& b = m_tree.box(id);
        uint32_t from = 0, to = 0;
        if (!Part(range, id, from, to))
            continue;
        const BoxId block = BlockOf(id);
        if (lastBlock != kNoBox && block != lastBlock) {
            // lastBlock being set means an earlier round ran, so r - 1 is a valid index here.
            const BoxId a = cellOf(id), c = cellOf(m_order[r - 1]);
            // Two different cells with one parent are neighbours in a row: cells "a" and "b" read
            // "a", tab, "b", while the first cell of the next row starts a new line.
            const bool sameRow = a != kNoBox && c != kNoBox && a != c &&
                                 m_tree.box(a).parent == m_tree.box(c).parent;
            pending = std::max(pending, sameRow ? kTab : kLine);
            spaces.clear();
        }
        lastBlock = block;
        if (b.kind == BoxKind::LineBreak) {
            pending = kLine;
            spaces.clear();
            continue;
        }
        const TextRun& run = runs.run(b.run);
        // The run's leading space has no word record to carry it, so it is raised here, and just
        // when the selection takes in the run's start.
        if (run.leading_space && from == 0)
            pending = std::max(pending, kSpace);
        for (uint32_t wi = run.first_word; wi < run.first_word + run.word_count; ++wi) {
            const Word& w = runs.word(wi);
            const uint32_t w0 = w.offset, w1 = w.offset + w.length;
            if (w0 >= to)
                break;
            if (w1 > from && w0 < to) {
                // Clips to the word and makes the ends relative to it: for bytes [3, 9) and a word
                // at 2 to 7, a is 1 and z is 5, so four bytes are copied.
                const uint32_t a = std::max(from, w0) - w0, z = std::min(to, w1) - w0;
                {
                    if (!out.empty()) {
                        if (pending == kLine)
                            out += '\n';
                        else if (pending == kTab)
                            out += '\t';
                        else if (!spaces.empty())
                            out += spaces;
                        else if (pending == kSpace)
                            out += ' ';
                    }
                    pending = kNone;
                    spaces.clear();
                    out += runs.word_text(run, w).substr(a, z - a);
                }
            }
            if (w1 >= to)
                break;
            if (w.break_after()) {
                pending = kLine;
                spaces.clear();
            } else if (w.spaces > 0 && pending != kLine && pending != kTab) {
                pending = kSpace;
                // Preformatted spaces keep their number; for other runs `spaces` stays empty and
                // one space is written.
                if (run.preserves)
                    spaces.assign(w.spaces, ' ');
            }
        }
    }
    return out;
}

// Gives at most one rectangle per text fragment, stretched from the first selected word to the
// last, so the spaces between them are covered without seams.
std::vector<NodeRect> TextSelection::Rects(TextSpan range, float top, float bottom,
                                           TextMeasurer& measurer, float scroll_x,
                                           float scroll_y) const {
    std::vector<NodeRect> out;
    if (range.empty())
        return out;
    const TextRuns& runs = m_tree.runs();
    const auto& fragments = m_tree.fragments();
    for (const LineBox& line : m_tree.lines()) {
        const uint32_t end = std::min<uint32_t>(line.first_fragment + line.fragment_count,
                                                uint32_t(fragments.size()));
        const bool fixed =
            line.fragment_count > 0 && line.first_fragment < fragments.size() &&
            (m_tree.box(fragments[line.first_fragment].box).flags & Box::kFixedSubtree);
        // The shift runs the other way from PointAt: window coordinates of fixed lines gain the
        // scroll position to become page coordinates.
        const float dx = fixed ? scroll_x : 0, dy = fixed ? scroll_y : 0;
        if (line.y + dy > bottom || line.y + dy + line.height < top)
            continue;
        for (uint32_t i = line.first_fragment; i < end; ++i) {
            const Fragment& f = fragments[i];
            uint32_t from = 0, to = 0;
            if (f.kind != Fragment::kText || !Part(range, f.box, from, to))
                continue;
            const Box& b = m_tree.box(f.box);
            const TextRun& run = runs.run(b.run);
            float x = f.x, left = 0, right = 0;
            bool any = false;
            for (uint32_t wi = f.word_begin; wi < f.word_end; ++wi) {
                const Word& w = runs.word(wi);
                // A piece of a word: bytes [b0, b1) of it.
                const uint32_t b0 = f.cut_end ? f.cut_begin : 0;
                const uint32_t b1 = f.cut_end ? f.cut_end : w.length;
                const float base = WordWidth(runs, run, w, b, b0, measurer);
                const uint32_t w0 = w.offset + b0, w1 = w.offset + b1;
                const float gap =
                    b1 == w.length ? SpacesAfter(run, w) * (run.space_width + f.justify) : 0;
                // Both comparisons are strict, so a word that merely touches the end of the
                // selection is not highlighted.
                if (w1 > from && w0 < to) {
                    const uint32_t a = std::max(from, w0) - w.offset;
                    const uint32_t z = std::min(to, w1) - w.offset;
                    const float ax = x + WordWidth(runs, run, w, b, a, measurer) - base;
                    const float zx = x + WordWidth(runs, run, w, b, z, measurer) - base;
                    // The left edge is set once, by the first selected word; later words move the
                    // right edge alone.
                    if (!any) {
                        left = ax;
                        // A space the run begins with, selected from before the run.
                        if (wi == run.first_word && run.leading_space && from == 0 && a == 0 &&
                            Rank(f.box) > Rank(range.begin.box))
                            left -= run.space_width;
                    }
                    right = zx;
                    any = true;
                    // The space after a word the selection goes on from is selected too.
                    if (to > w1 && w.spaces > 0 && !w.break_after())
                        right = zx + gap;
                }
                x += w.width + gap;
            }
            // Parts with no width give no rectangle. The scroll shift is added here, after the
            // widths were worked out in the line's own coordinates.
            if (any && right > left)
                out.push_back({left + dx, f.y + dy, right - left, f.height, true});
        }
    }
    return out;
}

} // namespace engine
