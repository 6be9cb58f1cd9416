#include "platform/text/line_breaks.h"
#include "platform/text/utf8.h"

#include <linebreak.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <mutex>

namespace text {

bool NeedsLineBreakRules(std::string_view utf8) {
    for (unsigned char c : utf8)
        if (c >= 0xE0)
            return true;
    return false;
}

namespace {

// Thai is written without spaces between words: its breaks come from the word list of
// libthai, at the offsets of the characters it breaks before.
void ThaiBreaks(std::string_view utf8, std::vector<uint32_t>& out) {
    // Thai letters are U+0E00..U+0E7F: E0 B8 xx and E0 B9 xx.
    bool thai = false;
    for (size_t i = 0; i + 1 < utf8.size() && !thai; ++i)
        thai = uint8_t(utf8[i]) == 0xE0 && (uint8_t(utf8[i + 1]) & 0xFE) == 0xB8;
    if (!thai)
        return;
    static ThBrk* brk = th_brk_new(nullptr); // the installed word list; kept
    if (!brk)
        return;
    std::vector<thwchar_t> chars;
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        const char32_t v = DecodeUtf8(utf8, i, &n);
        offsets.push_back(uint32_t(i));
        chars.push_back(thwchar_t(v));
        i += n;
    }
    chars.push_back(0);
    std::vector<int> at(chars.size());
    const int count = th_brk_wc_find_breaks(brk, chars.data(), at.data(), at.size());
    for (int k = 0; k < count; ++k)
        if (at[size_t(k)] > 0 && size_t(at[size_t(k)]) < offsets.size())
            out.push_back(offsets[size_t(at[size_t(k)])]);
}

} // namespace

void LineBreakOffsets(std::string_view utf8, std::vector<uint32_t>& out) {
    out.clear();
    if (utf8.size() < 2)
        return;
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
    std::vector<char> breaks(utf8.size());
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(utf8.data()), utf8.size(), nullptr,
                        breaks.data());
    // breaks[i] tells about the place after byte i; the last character's is the end's.
    for (size_t i = 0; i + 1 < utf8.size(); ++i)
        if (breaks[i] == LINEBREAK_ALLOWBREAK)
            out.push_back(uint32_t(i + 1));
    const size_t rules = out.size();
    ThaiBreaks(utf8, out);
    if (out.size() > rules) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
}

} // namespace text
