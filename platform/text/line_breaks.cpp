#include "platform/text/line_breaks.h"

#include <linebreak.h>

#include <mutex>

namespace text {

bool NeedsLineBreakRules(std::string_view utf8) {
    for (unsigned char c : utf8)
        if (c >= 0xE2)
            return true;
    return false;
}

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
}

} // namespace text
