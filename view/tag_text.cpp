// Tag reading helpers shared by the frameset and META scanners.
#include "view/tag_text.h"

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
} // namespace

std::string Lowercased(std::string_view text) {
    std::string out(text);
    // Bytes are replaced one for one and the length stays the same, so an offset found in the
    // lowered copy fits the original too; FindAttributeValue depends on that.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool FindAttributeValue(std::string_view scan, std::string_view original, std::string_view name,
                        std::string& value, bool* doubleQuoted) {
    value.clear();
    if (doubleQuoted)
        *doubleQuoted = false;
    // Offsets found in scan are applied to original, so a shorter original is refused before
    // substr could start past its end.
    if (original.size() < scan.size())
        return false;
    // A rejected match resumes one character on: in datasrc="a" src="b", the src inside datasrc
    // follows a letter and is skipped, giving b.
    for (std::size_t p = scan.find(name); p != std::string_view::npos; p = scan.find(name, p + 1)) {
        if (p == 0 || !(IsBlank(scan[p - 1]) || scan[p - 1] == '"' || scan[p - 1] == '\''))
            continue;
        std::size_t i = p + name.size();
        while (i < scan.size() && IsBlank(scan[i]))
            ++i;
        if (i >= scan.size() || scan[i] != '=')
            continue;
        ++i;
        while (i < scan.size() && IsBlank(scan[i]))
            ++i;
        // Nothing after '=' still counts as found, with an empty value.
        if (i >= scan.size())
            return true;
        char quote = scan[i];
        std::size_t end;
        if (quote == '"' || quote == '\'') {
            ++i;
            end = scan.find(quote, i);
            if (end == std::string_view::npos) {
                end = scan.size();
                // Without a closing quote, src="a.htm> gives a.htm, not a.htm>.
                if (end > i && scan[end - 1] == '>')
                    --end;
            }
            if (doubleQuoted)
                *doubleQuoted = quote == '"';
        } else {
            end = i;
            // A slash does not end the value: src=a.htm/> gives a.htm/.
            while (end < scan.size() && !IsBlank(scan[end]) && scan[end] != '>')
                ++end;
        }
        value.assign(original.substr(i, end - i));
        return true;
    }
    return false;
}
