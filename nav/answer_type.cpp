// Content-Type and Content-Disposition of page answers.
#include "nav/answer_type.h"

#include <cctype>
#include <deque>
#include <set>

namespace {

std::string Lower(std::string_view text) {
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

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
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The value of parameter `name` (lower case, with its '=') in a header value: a quoted
// string with its escapes undone, or a token up to the next ';'.
bool ParameterValue(std::string_view header, std::string_view name, std::string& value) {
    std::string lower = Lower(header);
    std::size_t at = 0;
    for (;;) {
        at = lower.find(name, at);
        if (at == std::string::npos)
            return false;
        // Only a parameter's own name counts: "filename=" is no match inside "xfilename=".
        std::size_t before = at;
        while (before > 0 && (lower[before - 1] == ' ' || lower[before - 1] == '\t'))
            --before;
        if (before == 0 || lower[before - 1] == ';')
            break;
        at += name.size();
    }
    std::string_view rest = header.substr(at + name.size());
    rest = Trim(rest);
    value.clear();
    if (!rest.empty() && rest.front() == '"') {
        for (std::size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size())
                value += rest[++i];
            else if (rest[i] == '"')
                break;
            else
                value += rest[i];
        }
    } else {
        value = std::string(Trim(rest.substr(0, rest.find(';'))));
    }
    return true;
}

// The addresses of plain-text answers, oldest first, and their set.
constexpr std::size_t kRememberedAnswers = 1000;
std::deque<std::u16string> g_plainOrder;
std::set<std::u16string> g_plain;

} // namespace

AnswerKind AnswerKindOf(std::string_view contentType) {
    std::string type = Lower(Trim(contentType.substr(0, contentType.find(';'))));
    if (type.empty() || type.find('/') == std::string::npos)
        return AnswerKind::Unsaid;
    if (type == "text/html" || type == "application/xhtml+xml")
        return AnswerKind::Page;
    if (type == "text/plain")
        return AnswerKind::PlainText;
    if (StartsWith(type, "text/"))
        return AnswerKind::Unsaid;
    if (StartsWith(type, "image/"))
        return AnswerKind::Picture;
    return AnswerKind::Download;
}

std::string DispositionFileName(std::string_view disposition) {
    std::string value;
    // filename*=charset'language'percent-encoded, when its charset is one we read.
    if (ParameterValue(disposition, "filename*=", value)) {
        std::size_t first = value.find('\'');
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
    if (ParameterValue(disposition, "filename=", value))
        return value;
    return {};
}

void RememberPlainText(const std::u16string& address, bool plainText) {
    if (!plainText) {
        if (g_plain.erase(address))
            std::erase(g_plainOrder, address);
        return;
    }
    if (!g_plain.insert(address).second)
        return;
    g_plainOrder.push_back(address);
    if (g_plainOrder.size() > kRememberedAnswers) {
        g_plain.erase(g_plainOrder.front());
        g_plainOrder.pop_front();
    }
}

bool WasPlainText(const std::u16string& address) {
    return g_plain.count(address) != 0;
}
