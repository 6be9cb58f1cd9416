// Content-Type and Content-Disposition of page answers.
#include "nav/answer_type.h"

#include <cctype>

namespace {

std::string Lower(std::string_view text) {
    std::string out;
    // The cast to unsigned char matters: tolower has undefined behaviour for negative values,
    // which bytes above 0x7F become where char is signed.
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the caller's text, so it must not outlive it; text made only of blanks
// gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%41" passes with 2 < 3, while a cut "%4" at the
        // end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // Each escape yields one byte, "%C3" giving 12 * 16 + 3 = 195, so a UTF-8
                // character is put together from several.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The value of parameter `name` (lower case, without '=') of a header value made of
// parameters after a first token ("attachment; filename=x"): a quoted string with its
// escapes undone, or a token; blanks around the '=' and the ';' do not matter, nor case.
bool ParameterValue(std::string_view header, std::string_view name, std::string& value) {
    // The first part is the disposition's type, or already a parameter when the server
    // left the type out.
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t equals = header.find('=', start);
        std::size_t semicolon = header.find(';', start);
        if (equals == std::string_view::npos)
            return false;
        // In "attachment; filename=x" the semicolon at 10 comes before the '=' at 20, so the
        // search restarts at 11.
        if (semicolon != std::string_view::npos && semicolon < equals) {
            start = semicolon + 1; // a part without a value
            continue;
        }
        std::string_view key = Trim(header.substr(start, equals - start));
        std::string_view rest = header.substr(equals + 1);
        std::size_t lead = rest.find_first_not_of(" \t");
        rest.remove_prefix(lead == std::string_view::npos ? rest.size() : lead);
        std::string got;
        std::size_t end = 0;
        if (!rest.empty() && rest.front() == '"') {
            end = 1;
            for (; end < rest.size() && rest[end] != '"'; ++end) {
                // A backslash is dropped and the next character taken literally, so an escaped
                // quote does not end the value.
                if (rest[end] == '\\' && end + 1 < rest.size())
                    ++end;
                got += rest[end];
            }
            // Searching from the closing quote keeps semicolons inside the quotes from ending the
            // parameter.
            end = rest.find(';', end);
        } else {
            end = rest.find(';');
            got = std::string(Trim(rest.substr(0, end)));
        }
        if (Lower(key) == name) {
            value = std::move(got);
            return true;
        }
        if (end == std::string_view::npos)
            return false;
        // rest still points into header, so the difference is its offset: for "a=1; filename=x"
        // that is 2 + 1 + 1 = 4, just after the semicolon.
        start = static_cast<std::size_t>(rest.data() - header.data()) + end + 1;
    }
    return false;
}

} // namespace

AnswerKind AnswerKindOf(std::string_view contentType) {
    std::string type = Lower(Trim(contentType.substr(0, contentType.find(';'))));
    if (type.empty() || type.find('/') == std::string::npos)
        return AnswerKind::Unsaid;
    if (type == "text/html" || type == "application/xhtml+xml")
        return AnswerKind::Page;
    if (type == "text/plain")
        return AnswerKind::PlainText;
    // Tested after HTML and plain text, which this prefix would otherwise swallow.
    if (StartsWith(type, "text/"))
        return AnswerKind::Unsaid;
    if (StartsWith(type, "image/"))
        return AnswerKind::Picture;
    return AnswerKind::Download;
}

std::string DispositionFileName(std::string_view disposition) {
    std::string value;
    // filename*=charset'language'percent-encoded, when its charset is one we read.
    if (ParameterValue(disposition, "filename*", value)) {
        std::size_t first = value.find('\'');
        // A missing first quote is passed on as npos, since npos + 1 would wrap to 0 and search
        // from the start.
        std::size_t second = first == std::string::npos ? first : value.find('\'', first + 1);
        if (second != std::string::npos) {
            std::string charset = Lower(value.substr(0, first));
            if (charset == "utf-8" || charset == "us-ascii") {
                std::string name = PercentDecoded(std::string_view(value).substr(second + 1));
                if (!name.empty())
                    return name;
            }
        }
    }
    // Reached also when filename* has another charset, lacks its quotes or decodes to nothing;
    // value is overwritten on a match.
    if (ParameterValue(disposition, "filename", value))
        return value;
    return {};
}
