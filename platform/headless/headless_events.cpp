// Event lines of the headless backend.
#include "platform/headless/headless_events.h"

#include "platform/text.h"

// Escapes backslash, newline, carriage return and NUL so that text stays on one event line;
// doubling the backslash keeps a typed backslash followed by n distinct from an escaped newline.
std::string EscapeEventText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

std::string EscapeEventText(std::u16string_view text) {
    return EscapeEventText(WideToAnsi(text));
}
