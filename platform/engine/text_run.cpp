#include "platform/engine/text_run.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <cstring>

#include "platform/text/line_breaks.h"

namespace engine {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Words longer than a Word can describe are cut at a code point boundary.
constexpr uint32_t kMaxWordBytes = 0xfff0;

// One code point from UTF-8 at `at` (an invalid byte reads as itself); `n` its length.
char32_t DecodeAt(std::string_view s, uint32_t at, uint32_t* n) {
    size_t length = 1;
    const char32_t c = text::DecodeUtf8(s, at, &length);
    *n = uint32_t(length);
    return c;
}

// The code point that ends before byte `at`.
char32_t DecodeBefore(std::string_view s, uint32_t at) {
    uint32_t from = at - 1;
    while (from > 0 && at - from < 4 && (uint8_t(s[from]) & 0xC0) == 0x80)
        --from;
    uint32_t n;
    return DecodeAt(s, from, &n);
}

// Marks that belong to the character before them: a word is never cut in front of one.
bool Extends(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || (c >= 0x591 && c <= 0x5C7) ||
           (c >= 0x610 && c <= 0x61A) || (c >= 0x64B && c <= 0x65F) || c == 0x670 ||
           (c >= 0x6D6 && c <= 0x6E4) || c == 0xE31 || (c >= 0xE34 && c <= 0xE3A) ||
           (c >= 0xE47 && c <= 0xE4E) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || c == 0x200C || c == 0x200D ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// Letters that make up words under word-break: keep-all (ideographs, kana, Hangul and
// alphabetic letters and digits), as against punctuation and symbols.
bool WordLetter(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F) ||
           (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3041 && c <= 0x309F) ||
           (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x20000 && c <= 0x3FFFF);
}

} // namespace

uint32_t ClusterLength(std::string_view s, uint32_t at) {
    uint32_t n;
    char32_t c = DecodeAt(s, at, &n);
    uint32_t end = at + n;
    while (end < s.size()) {
        const bool joined = c == 0x200D; // a joiner takes the next character along
        c = DecodeAt(s, end, &n);
        if (!joined && !Extends(c))
            break;
        end += n;
    }
    return end - at;
}

FontDesc FontOf(const ComputedStyle& style) {
    FontDesc f;
    f.family = style.font_family;
    f.size = style.font_size;
    f.weight = style.font_weight;
    f.italic = style.font_style != FontStyle::Normal;
    f.small_caps = style.font_variant == FontVariant::SmallCaps;
    return f;
}

uint32_t CodePoints(std::string_view s) {
    uint32_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xc0) != 0x80;
    return n;
}

uint32_t TextRuns::Add(std::string_view text, const TextStyle& style, const FontDesc& font,
                       TextMeasurer& measurer) {
    TextRun run;
    run.first_word = uint32_t(words_.size());
    const WhiteSpace ws = style.white_space;
    run.wraps = ws != WhiteSpace::Nowrap && ws != WhiteSpace::Pre;
    run.preserves =
        ws == WhiteSpace::Pre || ws == WhiteSpace::PreWrap || ws == WhiteSpace::BreakSpaces;
    const bool keep_newlines = run.preserves || ws == WhiteSpace::PreLine;

    run.text = text.data();
    if (style.transform != TextTransform::None && !text.empty()) {
        auto copy = std::make_unique<char[]>(text.size());
        bool word_start = true;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            switch (style.transform) {
            case TextTransform::Uppercase:
                c = Upper(c);
                break;
            case TextTransform::Lowercase:
                c = Lower(c);
                break;
            case TextTransform::Capitalize:
                if (word_start)
                    c = Upper(c);
                break;
            case TextTransform::None:
                break;
            }
            word_start = IsSpace(text[i]) || text[i] == '-' || text[i] == '(';
            copy[i] = c;
        }
        run.text = copy.get();
        run.transformed = true;
        own_text_.push_back(std::move(copy));
    }

    auto measure = [&](uint32_t offset, uint32_t length) {
        std::string_view w(run.text + offset, length);
        return measurer.SpacedWidth(font, w, style.letter_spacing);
    };
    auto push_word = [&](uint32_t offset, uint32_t length) {
        while (length > kMaxWordBytes) {
            uint32_t cut = kMaxWordBytes;
            while (cut > 0 && (uint8_t(run.text[offset + cut]) & 0xc0) == 0x80)
                --cut;
            Word w;
            w.offset = offset;
            w.length = uint16_t(cut);
            w.width = measure(offset, cut);
            words_.push_back(w);
            offset += cut;
            length -= cut;
        }
        Word w;
        w.offset = offset;
        w.length = uint16_t(length);
        w.width = length ? measure(offset, length) : 0;
        words_.push_back(w);
    };

    const uint32_t n = uint32_t(text.size());
    const bool break_all_run = run.wraps && style.word_break == WordBreak::BreakAll;
    uint32_t i = 0;
    bool have_word = false; // the last pushed word may still take spaces or a break
    while (i < n) {
        char c = run.text[i];
        if (c == '\n' && keep_newlines) {
            if (!have_word)
                push_word(i, 0);
            Word& last = words_.back();
            last.forced_break = 1;
            if (!run.preserves)
                last.spaces = 0; // pre-line drops the spaces before a newline
            have_word = false;
            ++i;
            if (!run.preserves)
                while (i < n && IsSpace(run.text[i]) && run.text[i] != '\n')
                    ++i;
            continue;
        }
        if (IsSpace(c)) {
            if (c == '\r' && run.preserves) {
                ++i;
                continue;
            }
            if (run.preserves) {
                if (!have_word || (ws == WhiteSpace::BreakSpaces && words_.back().spaces)) {
                    // Under break-spaces a line may break after each space: every space
                    // after the first one a word's own is an empty word of its own.
                    push_word(i, 0);
                    have_word = true;
                }
                if (words_.back().spaces < 0x1ff0)
                    words_.back().spaces += c == '\t' ? 8 : 1;
            } else if (have_word) {
                words_.back().spaces = 1;
            } else if (words_.size() == run.first_word) {
                run.leading_space = true;
            }
            ++i;
            continue;
        }
        // A word: up to the next white space.
        uint32_t start = i;
        unsigned char high = 0; // any byte of the word from 0x80 on: not plain ASCII
        while (i < n && !IsSpace(run.text[i]))
            high |= uint8_t(run.text[i++]);
        if (have_word && words_.back().spaces == 0 && words_.back().length == 0 &&
            !words_.back().break_after()) {
            // An empty placeholder took nothing: reuse it for this word.
            words_.pop_back();
        }
        const std::string_view span(run.text + start, i - start);
        const bool wide = high & 0x80;
        const bool rules = wide && run.wraps && text::NeedsLineBreakRules(span);
        const bool break_all = break_all_run;
        const bool shy = wide && span.find("\xC2\xAD") != std::string_view::npos;
        if (rules || break_all || shy) {
            // Breaks inside the span (CJK, word-break, soft hyphens): each piece a word of
            // its own, joined to the next by a break opportunity without a space.
            cuts_.clear();
            if (break_all) {
                for (uint32_t at = 0; at < span.size();) {
                    at += ClusterLength(span, at);
                    if (at < span.size())
                        cuts_.push_back({at, 0, false});
                }
            } else if (rules) {
                text::LineBreakOffsets(span, breaks_);
                const bool keep_all = style.word_break == WordBreak::KeepAll;
                for (uint32_t at : breaks_) {
                    uint32_t n;
                    if (keep_all && WordLetter(DecodeBefore(span, at)) &&
                        WordLetter(DecodeAt(span, at, &n)))
                        continue; // inside a word: kept together
                    cuts_.push_back({at, 0, false});
                }
            }
            if (shy) {
                // A soft hyphen is no glyph: the words around it leave its bytes out, and
                // a break after it (rather than before) is the hyphen's.
                for (size_t k = span.find("\xC2\xAD"); k != std::string_view::npos;
                     k = span.find("\xC2\xAD", k + 2)) {
                    const uint32_t at = uint32_t(k);
                    std::erase_if(cuts_,
                                  [&](const Cut& c) { return c.at == at || c.at == at + 2; });
                    cuts_.push_back({at, 2, true});
                }
                std::sort(cuts_.begin(), cuts_.end(),
                          [](const Cut& a, const Cut& b) { return a.at < b.at; });
            }
            const bool hyphenate = style.hyphens != Hyphens::None;
            uint32_t from = 0;
            for (const Cut& c : cuts_) {
                if (c.at < from)
                    continue;
                if (c.at == from && c.skip) {
                    // A soft hyphen that starts the word or follows another adds nothing.
                    from = c.at + c.skip;
                    continue;
                }
                push_word(start + from, c.at - from);
                Word& w = words_.back();
                w.soft_break = run.wraps && (!c.hyphen || hyphenate);
                w.hyphen = c.hyphen && w.soft_break;
                from = c.at + c.skip;
            }
            push_word(start + from, uint32_t(span.size()) - from);
        } else {
            push_word(start, i - start);
        }
        have_word = true;
    }
    run.word_count = uint32_t(words_.size()) - run.first_word;
    run.space_width = measurer.Width(font, " ") + style.letter_spacing + style.word_spacing;
    runs_.push_back(run);
    return uint32_t(runs_.size() - 1);
}

void TextRuns::Clear() {
    runs_.clear();
    words_.clear();
    own_text_.clear();
}

size_t TextRuns::memory_bytes() const {
    return runs_.capacity() * sizeof(TextRun) + words_.capacity() * sizeof(Word);
}

} // namespace engine
