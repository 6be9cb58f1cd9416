// Caps how deeply a page's elements nest before it reaches the parser.
#include <cctype>
#include <string>

#include "platform/html/pane_document.h"

namespace {
bool IsVoid(const std::string& name) {
    static const char* const kVoid[] = {
        "area",   "base",  "br",  "col",    "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr", "option", "li",    "p",  "td",  "tr",    "th",   "dt",   "dd"};
    // Elements that close themselves or are closed implicitly by their siblings count as
    // void here: they never deepen the tree without bound.
    for (const char* v : kVoid)
        if (name == v)
            return true;
    return false;
}
} // namespace

std::string LimitNesting(std::string_view html, int maxDepth) {
    std::string out;
    out.reserve(html.size());
    int depth = 0;
    size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        if (html.substr(i, 4) == "<!--") {
            size_t end = html.find("-->", i + 4);
            end = end == std::string_view::npos ? html.size() : end + 3;
            out.append(html.substr(i, end - i));
            i = end;
            continue;
        }
        bool closing = i + 1 < html.size() && html[i + 1] == '/';
        size_t nameStart = i + (closing ? 2 : 1);
        size_t j = nameStart;
        while (j < html.size() && std::isalnum(static_cast<unsigned char>(html[j])))
            ++j;
        if (j == nameStart) {
            out += c;
            ++i;
            continue;
        }
        std::string name(html.substr(nameStart, j - nameStart));
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t end = html.find('>', j);
        bool selfClosing = end != std::string_view::npos && end > 0 && html[end - 1] == '/';
        if (closing) {
            if (!IsVoid(name) && depth > 0)
                --depth;
        } else if (!IsVoid(name) && !selfClosing) {
            if (depth >= maxDepth) {
                out += "&lt;"; // too deep: shown as text instead of opening an element
                ++i;
                continue;
            }
            ++depth;
            // Raw text elements: their content holds no tags.
            if (name == "script" || name == "style" || name == "textarea" || name == "title" ||
                name == "xmp") {
                std::string closeTag = "</" + name;
                size_t k = end == std::string_view::npos ? html.size() : end;
                size_t stop = k;
                for (size_t p = k; p + closeTag.size() <= html.size(); ++p) {
                    if (html[p] == '<' && p + 1 < html.size() && html[p + 1] == '/') {
                        std::string candidate(html.substr(p, closeTag.size()));
                        for (char& ch : candidate)
                            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                        if (candidate == closeTag) {
                            stop = p;
                            break;
                        }
                    }
                    stop = p + 1;
                }
                out.append(html.substr(i, stop - i));
                i = stop;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
