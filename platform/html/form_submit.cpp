// What a form submission sends: the successful fields, urlencoded.
#include <string>

#include "platform/html/page_forms.h"

namespace {
// Decodes one UTF-8 character at s[i]; advances i.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 110xxxxx starts two bytes, 1110xxxx three, 11110xxx four. A
    // stray continuation byte or another invalid lead counts as one byte, so the caller's loop
    // still moves on.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is read as its lead byte alone, which keeps the
    // reads below and `i` within `s`.
    if (i + n > s.size())
        n = 1;
    // The mask drops the length bits and each later byte adds six: E2 82 AC gives 2, then 0x82,
    // then 0x20AC.
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

// The Windows-1252 byte for a character, or -1 when it has none. Code points 0x80 to 0x9F also
// give -1, since those bytes stand for the characters in the table.
int To1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    static const char32_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The index is the offset from 0x80: U+2019 is entry 18, so it becomes 0x92. The zeros mark
    // bytes without a character.
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == cp && cp != 0)
            return 0x80 + k;
    return -1;
}

void AppendEscaped(std::string& out, unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
        out += static_cast<char>(c);
    } else if (c == ' ') {
        out += '+';
    } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

// Turns a lone CR, a lone LF and a CR LF pair each into one CR LF; the pair is consumed together
// so that it doesn't become two breaks.
std::string NormalizeNewlines(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += "\r\n";
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (s[i] == '\n') {
            out += "\r\n";
        } else {
            out += s[i];
        }
    }
    return out;
}
} // namespace

// In UTF-8 each byte is escaped by itself, so U+00E9 becomes %C3%A9; with `windows1252` it is
// decoded first and becomes %E9. U+4E2D, which has no byte there, becomes %26%2320013%3B.
std::string UrlEncodeFormValue(std::string_view utf8, bool windows1252) {
    std::string text = NormalizeNewlines(utf8);
    std::string out;
    if (!windows1252) {
        for (char c : text)
            AppendEscaped(out, static_cast<unsigned char>(c));
        return out;
    }
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = NextCodePoint(text, i);
        int b = To1252(cp);
        if (b >= 0) {
            AppendEscaped(out, static_cast<unsigned char>(b));
        } else {
            // Not in the page's charset: sent as a numeric character reference.
            for (char c : "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";")
                AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// `submitter` is the index in `form.fields` of the button pressed; a negative one matches no
// field, so no button is sent.
FormSubmission BuildSubmission(const PaneForm& form, int submitter, bool windows1252) {
    std::string query;
    auto add = [&](const std::string& name, const std::string& value) {
        if (!query.empty())
            query += '&';
        query += UrlEncodeFormValue(name, windows1252);
        query += '=';
        query += UrlEncodeFormValue(value, windows1252);
    };
    for (size_t i = 0; i < form.fields.size(); ++i) {
        const FormField& f = form.fields[i];
        if (f.disabled || f.name.empty())
            continue;
        using K = FormField::Kind;
        switch (f.kind) {
        case K::Text:
        case K::Password:
        case K::Hidden:
        case K::TextArea:
            add(f.name, f.value);
            break;
        case K::CheckBox:
        case K::Radio:
            if (f.checked)
                add(f.name, f.value.empty() ? "on" : f.value);
            break;
        case K::Submit:
            if (static_cast<int>(i) == submitter)
                add(f.name, f.value.empty() ? f.label : f.value);
            break;
        case K::Image:
            // An image button sends a pair of coordinates in place of its value, here fixed at
            // 0,0.
            if (static_cast<int>(i) == submitter) {
                add(f.name + ".x", "0");
                add(f.name + ".y", "0");
            }
            break;
        case K::Select: {
            bool any = false;
            for (const FormOption& o : f.options) {
                if (o.selected) {
                    add(f.name, o.value);
                    any = true;
                    if (!f.multiple)
                        break;
                }
            }
            // A single-choice list with nothing selected sends its first option; a multiple one
            // sends nothing.
            if (!any && !f.multiple && !f.options.empty())
                add(f.name, f.options.front().value);
            break;
        }
        case K::File: // the pane reads no local files for a page
            add(f.name, "");
            break;
        case K::Reset:
        case K::Button:
            break;
        }
    }
    FormSubmission result;
    if (form.method == "post") {
        result.target = form.action;
        result.postData = query;
    } else {
        std::string action = form.action;
        // The action's own query and fragment give way to the form's: "/s?a=1#t" with q=x becomes
        // "/s?q=x".
        size_t cut = action.find_first_of("?#");
        if (cut != std::string::npos)
            action.resize(cut);
        result.target = action + "?" + query;
    }
    return result;
}
