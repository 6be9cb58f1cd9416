// Placing modal windows and wrapping message texts.
#include "platform/modal_layout.h"

#include <algorithm>

namespace {
long long Overlap(const Rect& a, const Rect& b) {
    long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

const Rect& ScreenOf(const std::optional<Rect>& owner, const std::vector<Rect>& screens) {
    if (!owner)
        return screens.front();
    int cx = owner->left + owner->Width() / 2, cy = owner->top + owner->Height() / 2;
    for (const Rect& s : screens)
        if (cx >= s.left && cx < s.right && cy >= s.top && cy < s.bottom)
            return s;
    const Rect* best = &screens.front();
    long long most = 0;
    for (const Rect& s : screens)
        if (long long o = Overlap(*owner, s); o > most) {
            most = o;
            best = &s;
        }
    return *best;
}

// Places `size` inside [low, high): as wanted where it fits, else at the low edge.
int Fit(int wanted, int size, int low, int high) {
    return std::max(std::min(wanted, high - size), low);
}

// Length of the UTF-8 character that starts at `at` (1 for a stray byte).
std::size_t CharLength(std::string_view s, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(s[at]);
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::size_t end = at + 1;
    while (end < s.size() && end < at + n && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Breaks one line of the text (no line feeds in it) into `out`, and stops once `out` holds
// more than `limit` lines: what follows would be cut anyway.
void WrapParagraph(std::string_view line, int maxWidth,
                   const std::function<int(std::string_view)>& width, std::size_t limit,
                   std::vector<std::string>& out) {
    std::string current;
    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos]))
        current += ' ', ++pos; // leading blanks are part of the text
    bool any = false;
    while (pos < line.size() && out.size() <= limit) {
        std::size_t blanks = pos;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        std::size_t gap = pos - blanks;
        std::size_t start = pos;
        while (pos < line.size() && !IsBlank(line[pos]))
            ++pos;
        std::string_view word = line.substr(start, pos - start);
        if (word.empty())
            break; // blanks at the end of the line
        std::string joined = current + std::string(gap, ' ') + std::string(word);
        if (width(joined) <= maxWidth) {
            current = std::move(joined);
            any = true;
            continue;
        }
        if (any) {
            out.push_back(std::move(current));
            current.clear();
        }
        // The word starts a line; wider than a line by itself, it is cut between characters.
        any = true;
        if (width(current + std::string(word)) <= maxWidth) {
            current += word;
            continue;
        }
        std::string piece = current;
        for (std::size_t at = 0; at < word.size() && out.size() <= limit;) {
            std::size_t n = CharLength(word, at);
            std::string longer = piece + std::string(word.substr(at, n));
            if (!piece.empty() && piece != current && width(longer) > maxWidth) {
                out.push_back(std::move(piece));
                piece.clear();
                continue;
            }
            piece = std::move(longer);
            at += n;
        }
        current = std::move(piece);
    }
    out.push_back(std::move(current));
}
} // namespace

Rect WorkAreaFor(const std::optional<Rect>& owner, const std::vector<Rect>& screens) {
    return screens.empty() ? Rect{} : ScreenOf(owner, screens);
}

Rect CentredOver(int width, int height, const std::optional<Rect>& owner,
                 const std::vector<Rect>& screens) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (screens.empty()) {
        Rect over = owner.value_or(Rect{0, 0, width, height});
        int x = over.left + (over.Width() - width) / 2, y = over.top + (over.Height() - height) / 2;
        return Rect{x, y, x + width, y + height};
    }
    const Rect& screen = ScreenOf(owner, screens);
    const Rect& over = owner ? *owner : screen;
    int x = over.left + (over.Width() - width) / 2, y = over.top + (over.Height() - height) / 2;
    x = Fit(x, width, screen.left, screen.right);
    y = Fit(y, height, screen.top, screen.bottom);
    return Rect{x, y, x + width, y + height};
}

std::vector<std::string> WrapText(std::string_view text, int maxWidth, std::size_t maxLines,
                                  const std::function<int(std::string_view)>& width) {
    maxLines = std::max<std::size_t>(maxLines, 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (lines.size() <= maxLines) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        WrapParagraph(line, maxWidth, width, maxLines, lines);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (lines.size() <= maxLines)
        return lines;
    lines.resize(maxLines);
    // The last line kept shows that more follows: characters go until the mark fits.
    std::string& last = lines.back();
    while (!last.empty() && width(last + "...") > maxWidth) {
        std::size_t cut = last.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80)
            --cut;
        last.resize(cut);
    }
    while (!last.empty() && last.back() == ' ')
        last.pop_back();
    last += "...";
    return lines;
}
