#include "platform/engine/bidi_line.h"

#include <algorithm>

#include "platform/text/bidi.h"

namespace engine {

namespace {

// One code point from UTF-8 at `p` (an invalid byte reads as itself).
char32_t Decode(const unsigned char* p, const unsigned char* end, size_t* length) {
    const unsigned char c = p[0];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || p + n > end) {
        *length = 1;
        return c;
    }
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return c;
        }
        v = (v << 6) | (p[i] & 0x3F);
    }
    *length = size_t(n);
    return v;
}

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
        if (text::NeedsBidi(Decode(p, end, &n)))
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

void ReorderLine(BoxTree& tree, bool rtl, uint32_t first, uint32_t count, float start,
                 const std::vector<uint8_t>& gap_space, const std::vector<uint32_t>& close_at) {
    if (count == 0)
        return;
    std::vector<Fragment>& frags = tree.fragments();
    const TextRuns& runs = tree.runs();

    // The line's text in logical order: each word, U+FFFC for an atomic inline or a
    // marker, a space where one lies between fragments, and the controls of inline boxes.
    std::vector<char32_t> chars;
    std::vector<uint32_t> unit_begin(count, 0), unit_end(count, 0);
    std::vector<uint32_t> gap_char(count, UINT32_MAX); // the space before fragment i
    std::vector<std::pair<uint32_t, int>> closing;     // (fragment index, box's fragment)
    std::vector<uint8_t> overridden(count, 0);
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
    for (uint32_t i = 0; i < count; ++i) {
        while (!closing.empty() && closing.back().first <= i) {
            char32_t open[2], close[2];
            int n = 0;
            Controls(*tree.box(frags[first + closing.back().second].box).style, open, close, &n);
            chars.insert(chars.end(), close, close + n);
            closing.pop_back();
        }
        const Fragment& f = frags[first + i];
        if (i < gap_space.size() && gap_space[i]) {
            gap_char[i] = uint32_t(chars.size());
            chars.push_back(' ');
        }
        unit_begin[i] = uint32_t(chars.size());
        switch (f.kind) {
        case Fragment::kText: {
            overridden[i] = in_override();
            const Box& b = tree.box(f.box);
            const TextRun& run = runs.run(b.run);
            for (uint32_t w = f.word_begin; w < f.word_end; ++w) {
                std::string_view t = runs.word_text(run, runs.word(w));
                const auto* p = reinterpret_cast<const unsigned char*>(t.data());
                const auto* end = p + t.size();
                while (p < end) {
                    size_t n = 1;
                    chars.push_back(Decode(p, end, &n));
                    p += n;
                }
            }
            break;
        }
        case Fragment::kInlineBox: {
            char32_t open[2], close[2];
            int n = 0;
            Controls(*tree.box(f.box).style, open, close, &n);
            chars.insert(chars.end(), open, open + n);
            const uint32_t end = i < close_at.size() && close_at[i] ? close_at[i] : count;
            closing.push_back({end, int(i)}); // nested: closes before the ones outside
            break;
        }
        default:
            chars.push_back(0xFFFC);
            break;
        }
        unit_end[i] = uint32_t(chars.size());
    }

    std::vector<uint8_t> levels;
    text::BidiLevels(chars.data(), chars.size(), rtl, levels);
    const uint8_t base = rtl ? 1 : 0;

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
    for (uint32_t i = 0; i < count; ++i) {
        Fragment& f = frags[first + i];
        if (f.kind == Fragment::kInlineBox)
            continue;
        uint8_t level = 0xff;
        for (uint32_t c = unit_begin[i]; c < unit_end[i]; ++c)
            level = std::min(level, levels[c]);
        if (level == 0xff)
            level = base;
        uint8_t room_level = gap_char[i] != UINT32_MAX ? levels[gap_char[i]]
                             : pieces.empty()          ? base
                                                       : std::min(level, last_level);
        if (pieces.empty() && gap_char[i] == UINT32_MAX)
            room_level = base;
        pieces.push_back({-1, f.x - at, room_level});
        pieces.push_back({int32_t(i), f.width, level});
        if (f.kind == Fragment::kText) {
            f.edges &= uint8_t(~(Fragment::kRtl | Fragment::kOverride));
            if (level & 1)
                f.edges |= Fragment::kRtl;
            if (overridden[i])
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
    for (uint32_t p : order) {
        if (pieces[p].fragment >= 0)
            frags[first + uint32_t(pieces[p].fragment)].x = x;
        x += pieces[p].width;
    }

    // Inline boxes span what they hold (inner boxes first), with their own edges.
    for (uint32_t i = count; i-- > 0;) {
        Fragment& f = frags[first + i];
        if (f.kind != Fragment::kInlineBox)
            continue;
        const uint32_t end = i < close_at.size() && close_at[i] ? close_at[i] : count;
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
}

} // namespace engine
