#include "platform/engine/text_run.h"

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

} // namespace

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
                if (!have_word) {
                    push_word(i, 0);
                    have_word = true;
                }
                if (words_.back().spaces < 0x3ff0)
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
        while (i < n && !IsSpace(run.text[i]))
            ++i;
        if (have_word && words_.back().spaces == 0 && words_.back().length == 0 &&
            !words_.back().break_after()) {
            // An empty placeholder took nothing: reuse it for this word.
            words_.pop_back();
        }
        const std::string_view span(run.text + start, i - start);
        if (run.wraps && text::NeedsLineBreakRules(span)) {
            // Breaks inside the span (CJK): each piece a word of its own, joined to the
            // next by a break opportunity without a space.
            text::LineBreakOffsets(span, breaks_);
            uint32_t from = 0;
            for (uint32_t at : breaks_) {
                push_word(start + from, at - from);
                words_.back().soft_break = 1;
                from = at;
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
