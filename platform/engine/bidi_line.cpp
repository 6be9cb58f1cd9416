#include "platform/engine/bidi_line.h"

#include <algorithm>

#include "platform/engine/text_run.h"
#include "platform/text/bidi.h"
#include "platform/text/utf8.h"

namespace engine {

namespace {

constexpr uint32_t kNone = UINT32_MAX; // a character the paragraph's levels do not hold

bool TextNeedsBidi(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Every character that needs it is U+0590 or above: lead byte 0xD6 or more.
        if (*p < 0xD6) {
            ++p;
            continue;
        }
        size_t n = 1;
        if (text::NeedsBidi(text::DecodeUtf8(p, end, &n)))
            return true;
        p += n;
    }
    return false;
}

// The controls an inline box's unicode-bidi opens and closes its content with.
void Controls(const ComputedStyle& s, char32_t* open, char32_t* close, int* n) {
    const bool rtl = s.direction == Direction::Rtl;
    *n = 1;
    switch (s.unicode_bidi) {
    case UnicodeBidi::Embed:
        open[0] = rtl ? 0x202B : 0x202A, close[0] = 0x202C;
        return;
    case UnicodeBidi::BidiOverride:
        open[0] = rtl ? 0x202E : 0x202D, close[0] = 0x202C;
        return;
    case UnicodeBidi::Isolate:
        open[0] = rtl ? 0x2067 : 0x2066, close[0] = 0x2069;
        return;
    case UnicodeBidi::IsolateOverride:
        open[0] = rtl ? 0x2067 : 0x2066, open[1] = rtl ? 0x202E : 0x202D;
        close[0] = 0x202C, close[1] = 0x2069;
        *n = 2;
        return;
    case UnicodeBidi::Plaintext:
        open[0] = 0x2068, close[0] = 0x2069;
        return;
    case UnicodeBidi::Normal:
        break;
    }
    *n = 0;
}

} // namespace

bool NeedsBidiOrder(const BoxTree& tree, BoxId block) {
    const Box& b = tree.box(block);
    if (b.style->direction == Direction::Rtl)
        return true;
    std::vector<BoxId> stack;
    for (BoxId c = b.first_child; c != kNoBox; c = tree.box(c).next_sibling)
        stack.push_back(c);
    while (!stack.empty()) {
        const BoxId id = stack.back();
        stack.pop_back();
        const Box& c = tree.box(id);
        if (c.kind == BoxKind::Text) {
            if (TextNeedsBidi(tree.text_of(id)))
                return true;
        } else if (c.kind == BoxKind::Inline) {
            if (c.style->unicode_bidi != UnicodeBidi::Normal)
                return true;
            for (BoxId k = c.first_child; k != kNoBox; k = tree.box(k).next_sibling)
                stack.push_back(k);
        }
    }
    return false;
}

void ResolveParagraphLevels(const BoxTree& tree, bool rtl, const std::vector<BidiItem>& items,
                            ParagraphLevels& out) {
    const TextRuns& runs = tree.runs();
    std::vector<char32_t> chars;
    std::vector<BoxId> open; // inline boxes open here, outermost first
    size_t paragraph_start = 0;
    std::vector<uint8_t> levels;
    auto push_controls = [&](BoxId box, bool opening) {
        char32_t o[2], c[2];
        int n = 0;
        Controls(*tree.box(box).style, o, c, &n);
        for (int k = 0; k < n; ++k)
            chars.push_back(opening ? o[k] : c[k]);
    };
    auto end_paragraph = [&] {
        text::BidiLevels(chars.data() + paragraph_start, chars.size() - paragraph_start, rtl,
                         levels);
        out.levels.insert(out.levels.end(), levels.begin(), levels.end());
        paragraph_start = chars.size();
    };
    for (const BidiItem& item : items) {
        switch (item.kind) {
        case BidiItem::kText: {
            const Box& b = tree.box(item.box);
            if (b.run == 0xffffffffu)
                break;
            const TextRun& run = runs.run(b.run);
            const TextRun* alt =
                item.first_line_run != 0xffffffffu ? &runs.run(item.first_line_run) : nullptr;
            if (run.leading_space && !run.preserves)
                chars.push_back(' ');
            for (uint32_t k = 0; k < run.word_count; ++k) {
                const Word& w = runs.word(run.first_word + k);
                out.word_start[run.first_word + k] = uint32_t(chars.size());
                if (alt && k < alt->word_count)
                    out.word_start[alt->first_word + k] = uint32_t(chars.size());
                const std::string_view t = runs.word_text(run, w);
                const auto* p = reinterpret_cast<const unsigned char*>(t.data());
                const auto* end = p + t.size();
                while (p < end) {
                    size_t n = 1;
                    chars.push_back(text::DecodeUtf8(p, end, &n));
                    p += n;
                }
                if (w.spaces)
                    chars.insert(chars.end(), run.preserves ? w.spaces : 1, U' ');
                if (w.forced_break) {
                    // A preserved newline ends the paragraph; the boxes open across it
                    // open again in the next one.
                    for (auto it = open.rbegin(); it != open.rend(); ++it)
                        push_controls(*it, false);
                    chars.push_back(0x2029);
                    end_paragraph();
                    for (BoxId o : open)
                        push_controls(o, true);
                }
            }
            break;
        }
        case BidiItem::kOpen:
            push_controls(item.box, true);
            open.push_back(item.box);
            break;
        case BidiItem::kClose:
            push_controls(item.box, false);
            if (!open.empty())
                open.pop_back();
            break;
        case BidiItem::kObject:
            out.object_at[item.box] = uint32_t(chars.size());
            chars.push_back(0xFFFC);
            break;
        case BidiItem::kLineBreak:
            chars.push_back(0x2028);
            break;
        }
    }
    end_paragraph();
}

uint32_t ReorderLine(BoxTree& tree, TextMeasurer& measurer, bool rtl, uint32_t first,
                     uint32_t count, float start, std::vector<uint8_t>& gap_space,
                     std::vector<uint32_t>& close_at, const ParagraphLevels* paragraph) {
    if (count == 0)
        return 0;
    auto& frags = tree.fragments();
    const TextRuns& runs = tree.runs();
    gap_space.resize(count, 0);
    close_at.resize(count, 0);

    // The line's text in logical order: each word, U+FFFC for an atomic inline or a
    // marker, a space where one lies between fragments (before the inline boxes that
    // open there), and the controls of inline boxes.
    std::vector<char32_t> chars;
    std::vector<uint32_t> byte_of; // per character: its offset in its word
    std::vector<uint32_t> unit_begin(count, 0), unit_end(count, 0);
    std::vector<uint32_t> gap_char(count, UINT32_MAX);
    std::vector<std::pair<uint32_t, uint32_t>> closing; // (fragment index, box's fragment)
    std::vector<uint8_t> overridden(count, 0);
    size_t opened_at = SIZE_MAX; // where boxes opened since the last content began
    // Whether the innermost inline box that sets a direction overrides it.
    auto in_override = [&] {
        for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
            const UnicodeBidi ub = tree.box(frags[first + it->second].box).style->unicode_bidi;
            if (ub == UnicodeBidi::BidiOverride || ub == UnicodeBidi::IsolateOverride)
                return true;
            if (ub != UnicodeBidi::Normal)
                return false;
        }
        return false;
    };
    // Per character: where it stands in the paragraph's levels (kNone for the line's
    // own: controls reopened at its start, and what the paragraph does not know).
    std::vector<uint32_t> para_of;
    auto push = [&](char32_t c, uint32_t byte, uint32_t at = kNone) {
        chars.push_back(c);
        byte_of.push_back(byte);
        para_of.push_back(at);
    };
    // The paragraph's character for the space between the last word of `prev` and the
    // first of `next` (text fragments, either may be null).
    auto gap_in_paragraph = [&](const Fragment* prev, const Fragment* next) -> uint32_t {
        if (!paragraph)
            return kNone;
        if (prev && prev->kind == Fragment::kText) {
            const TextRun& run = runs.run(tree.box(prev->box).run);
            const uint32_t w = prev->word_end - 1;
            auto it = paragraph->word_start.find(w);
            if (it != paragraph->word_start.end() && runs.word(w).spaces)
                return it->second + CodePoints(runs.word_text(run, runs.word(w)));
        }
        if (next && next->kind == Fragment::kText && !next->cut_begin) {
            const TextRun& run = runs.run(tree.box(next->box).run);
            auto it = paragraph->word_start.find(next->word_begin);
            if (it != paragraph->word_start.end() && it->second > 0 && run.leading_space &&
                next->word_begin == run.first_word)
                return it->second - 1;
        }
        return kNone;
    };
    const Fragment* last_content = nullptr; // the fragment before, inline boxes aside
    for (uint32_t i = 0; i < count; ++i) {
        while (!closing.empty() && closing.back().first <= i) {
            char32_t open[2], close[2];
            int n = 0;
            Controls(*tree.box(frags[first + closing.back().second].box).style, open, close, &n);
            for (int k = 0; k < n; ++k)
                push(close[k], 0);
            closing.pop_back();
            opened_at = SIZE_MAX;
        }
        const Fragment& f = frags[first + i];
        if (gap_space[i]) {
            // The space lay before any box that opened since: it goes outside them.
            const size_t at = opened_at == SIZE_MAX ? chars.size() : opened_at;
            chars.insert(chars.begin() + long(at), ' ');
            byte_of.insert(byte_of.begin() + long(at), 0);
            para_of.insert(para_of.begin() + long(at), gap_in_paragraph(last_content, &f));
            for (uint32_t k = 0; k < i; ++k) {
                if (unit_begin[k] >= at)
                    unit_begin[k]++, unit_end[k]++;
                if (gap_char[k] != UINT32_MAX && gap_char[k] >= at)
                    gap_char[k]++;
            }
            gap_char[i] = uint32_t(at);
        }
        unit_begin[i] = uint32_t(chars.size());
        switch (f.kind) {
        case Fragment::kText: {
            opened_at = SIZE_MAX;
            overridden[i] = in_override();
            const Box& b = tree.box(f.box);
            const TextRun& run = runs.run(b.run);
            for (uint32_t w = f.word_begin; w < f.word_end; ++w) {
                std::string_view t = runs.word_text(run, runs.word(w));
                const auto* word_start = reinterpret_cast<const unsigned char*>(t.data());
                uint32_t at = kNone;
                if (paragraph) {
                    auto it = paragraph->word_start.find(w);
                    if (it != paragraph->word_start.end())
                        at = it->second + (f.cut_end ? CodePoints(t.substr(0, f.cut_begin)) : 0);
                }
                if (f.cut_end) // a piece of its word: only those characters
                    t = t.substr(f.cut_begin, f.cut_end - f.cut_begin);
                const auto* p = reinterpret_cast<const unsigned char*>(t.data());
                const auto* end = p + t.size();
                while (p < end) {
                    size_t n = 1;
                    const char32_t c = text::DecodeUtf8(p, end, &n);
                    push(c, uint32_t(p - word_start), at);
                    if (at != kNone)
                        ++at;
                    p += n;
                }
            }
            last_content = &f;
            break;
        }
        case Fragment::kInlineBox: {
            if (opened_at == SIZE_MAX)
                opened_at = chars.size();
            char32_t open[2], close[2];
            int n = 0;
            Controls(*tree.box(f.box).style, open, close, &n);
            for (int k = 0; k < n; ++k)
                push(open[k], 0);
            const uint32_t end = close_at[i] ? close_at[i] : count;
            closing.push_back({end, i}); // nested: closes before the ones outside
            break;
        }
        default: {
            opened_at = SIZE_MAX;
            uint32_t at = kNone;
            if (paragraph) {
                auto it = paragraph->object_at.find(f.box);
                if (it != paragraph->object_at.end())
                    at = it->second;
            }
            push(0xFFFC, 0, at);
            last_content = &f;
            break;
        }
        }
        unit_end[i] = uint32_t(chars.size());
    }

    std::vector<uint8_t> levels;
    text::BidiLevels(chars.data(), chars.size(), rtl, levels);
    if (paragraph)
        for (size_t c = 0; c < chars.size(); ++c)
            if (para_of[c] < paragraph->levels.size())
                levels[c] = paragraph->levels[para_of[c]];
    const uint8_t base = rtl ? 1 : 0;

    // A word whose characters lie at different levels (a Latin word and the Hebrew
    // punctuation after it) is cut where the level changes: each piece a fragment of
    // its own, measured alone.
    std::vector<Fragment> out;
    std::vector<uint8_t> out_gap, out_level, out_override;
    std::vector<uint32_t> new_index(count + 1, 0), out_close;
    for (uint32_t i = 0; i < count; ++i) {
        new_index[i] = uint32_t(out.size());
        const Fragment& f = frags[first + i];
        uint8_t low = 0xff;
        for (uint32_t c = unit_begin[i]; c < unit_end[i]; ++c)
            low = std::min(low, levels[c]);
        if (low == 0xff)
            low = base;
        bool uniform = true;
        for (uint32_t c = unit_begin[i]; c < unit_end[i]; ++c)
            uniform = uniform && levels[c] == low;
        if (f.kind != Fragment::kText || uniform || f.word_end != f.word_begin + 1 || f.cut_end) {
            out.push_back(f);
            out_gap.push_back(gap_space[i]);
            out_level.push_back(low);
            out_override.push_back(overridden[i]);
            out_close.push_back(close_at[i]);
            continue;
        }
        const Box& b = tree.box(f.box);
        const TextRun& run = runs.run(b.run);
        const Word& w = runs.word(f.word_begin);
        const std::string_view word = runs.word_text(run, w);
        const FontDesc font = FontOf(*b.style);
        float x = f.x, used = 0;
        for (uint32_t c = unit_begin[i]; c < unit_end[i];) {
            uint32_t e = c + 1;
            while (e < unit_end[i] && levels[e] == levels[c])
                ++e;
            Fragment piece = f;
            if (e < unit_end[i])
                piece.edges &= uint8_t(~Fragment::kHyphen); // the word's end has it
            piece.cut_begin = uint16_t(byte_of[c]);
            piece.cut_end = uint16_t(e < unit_end[i] ? byte_of[e] : w.length);
            const std::string_view t =
                word.substr(piece.cut_begin, piece.cut_end - piece.cut_begin);
            piece.x = x;
            piece.width = e < unit_end[i] ? measurer.SpacedWidth(font, t, b.style->letter_spacing)
                                          : f.width - used; // the last takes what is left
            x += piece.width;
            used += piece.width;
            out.push_back(piece);
            out_gap.push_back(c == unit_begin[i] ? gap_space[i] : 0);
            out_level.push_back(levels[c]);
            out_override.push_back(overridden[i]);
            out_close.push_back(0);
            c = e;
        }
    }
    new_index[count] = uint32_t(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        if (out[k].kind == Fragment::kInlineBox && out_close[k])
            out_close[k] = new_index[out_close[k]];
    const uint32_t n = uint32_t(out.size());
    frags.resize(first);
    frags.insert(frags.end(), out.begin(), out.end());
    gap_space = out_gap;
    close_at = out_close;

    // Pieces in logical order: the room before the first fragment, then each fragment
    // other than inline boxes with the room between it and the one before.
    struct Piece {
        int32_t fragment; // -1: room between fragments
        float width;
        uint8_t level;
    };
    std::vector<Piece> pieces;
    float at = start;
    uint8_t last_level = base;
    for (uint32_t i = 0; i < n; ++i) {
        Fragment& f = frags[first + i];
        if (f.kind == Fragment::kInlineBox)
            continue;
        const uint8_t level = out_level[i];
        // The room takes a space's level; room without a space (an inline box's edge)
        // goes with the lower of the two sides.
        uint8_t room_level = pieces.empty() ? base : std::min(level, last_level);
        if (out_gap[i]) {
            uint8_t space_level = room_level;
            for (uint32_t k = 0; k < count; ++k)
                if (new_index[k] == i && gap_char[k] != UINT32_MAX)
                    space_level = levels[gap_char[k]];
            room_level = space_level;
        }
        pieces.push_back({-1, f.x - at, room_level});
        pieces.push_back({int32_t(i), f.width, level});
        if (f.kind == Fragment::kText) {
            f.edges &= uint8_t(~(Fragment::kRtl | Fragment::kOverride));
            if (level & 1)
                f.edges |= Fragment::kRtl;
            if (out_override[i])
                f.edges |= Fragment::kOverride;
        }
        at = f.x + f.width;
        last_level = level;
    }
    std::vector<uint8_t> piece_levels(pieces.size());
    for (size_t p = 0; p < pieces.size(); ++p)
        piece_levels[p] = pieces[p].level;
    std::vector<uint32_t> order;
    text::VisualOrder(piece_levels.data(), pieces.size(), order);
    float x = start;
    std::vector<uint32_t> place(pieces.size()); // where each piece went, from the left
    std::vector<uint32_t> piece_of(n, UINT32_MAX);
    for (uint32_t k = 0; k < order.size(); ++k) {
        const uint32_t p = order[k];
        place[p] = k;
        if (pieces[p].fragment >= 0) {
            frags[first + uint32_t(pieces[p].fragment)].x = x;
            piece_of[uint32_t(pieces[p].fragment)] = p;
        }
        x += pieces[p].width;
    }

    // Neighbouring words of one text that went in one direction side by side are one
    // fragment again (its words drawn from its right end when right-to-left), so their
    // decorations run across the spaces between them.
    std::vector<uint32_t> kept(n + 1, 0);
    const std::vector<uint8_t> level_of = out_level; // by the fragments' places before
    const std::vector<uint32_t> piece_at = piece_of;
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i) {
        Fragment& f = frags[first + i];
        if (m > 0 && f.kind == Fragment::kText && !f.cut_end) {
            Fragment& prev = frags[first + m - 1];
            // The one before in logical order is the last one `prev` holds.
            const uint32_t pi = piece_at[i], pp = piece_at[i - 1];
            const bool beside =
                pi != UINT32_MAX && pp != UINT32_MAX &&
                (place[pi] > place[pp] ? place[pi] - place[pp] : place[pp] - place[pi]) == 2;
            if (prev.kind == Fragment::kText && !prev.cut_end && prev.box == f.box &&
                prev.word_end == f.word_begin && prev.edges == f.edges &&
                prev.justify == f.justify && level_of[i] == level_of[i - 1] && beside) {
                const float lo = std::min(prev.x, f.x);
                const float hi = std::max(prev.x + prev.width, f.x + f.width);
                prev.x = lo;
                prev.width = hi - lo;
                prev.word_end = f.word_end;
                kept[i] = m - 1;
                continue;
            }
        }
        if (m != i)
            frags[first + m] = f;
        close_at[m] = close_at[i];
        gap_space[m] = gap_space[i];
        kept[i] = m++;
    }
    kept[n] = m;
    for (uint32_t i = 0; i < m; ++i)
        if (frags[first + i].kind == Fragment::kInlineBox && close_at[i])
            close_at[i] = kept[close_at[i] - 1] + 1;
    frags.resize(first + m);
    close_at.resize(m);
    gap_space.resize(m);
    const uint32_t merged_n = m;

    // Inline boxes span what they hold (inner boxes first), with their own edges.
    for (uint32_t i = merged_n; i-- > 0;) {
        Fragment& f = frags[first + i];
        if (f.kind != Fragment::kInlineBox)
            continue;
        const uint32_t end = close_at[i] ? close_at[i] : merged_n;
        float lo = 1e30f, hi = -1e30f;
        for (uint32_t k = i + 1; k < end; ++k) {
            lo = std::min(lo, frags[first + k].x);
            hi = std::max(hi, frags[first + k].x + frags[first + k].width);
        }
        if (lo > hi)
            continue; // empty: where it was
        const Box& b = tree.box(f.box);
        const float left = (f.edges & Fragment::kStart) ? b.border.left + b.padding.left : 0;
        const float right = (f.edges & Fragment::kEnd) ? b.border.right + b.padding.right : 0;
        f.x = lo - left;
        f.width = hi - lo + left + right;
    }
    return merged_n;
}

} // namespace engine
