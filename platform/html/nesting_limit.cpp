// Caps how deeply a page's elements nest before it reaches the parser. The open
// elements are followed the way the parser will build them (cells, rows, list items and
// paragraphs close their open siblings), so long flat tables and lists are untouched;
// a start tag that would open an element deeper than the cap is shown as text.
#include <cctype>
#include <string>
#include <vector>

#include "platform/html/page_text.h"

namespace {
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

bool IsVoid(const std::string& name) {
    return IsOneOf(name, {"area",     "base",    "br",    "col",    "embed",  "hr",     "img",
                          "input",    "link",    "meta",  "param",  "source", "track",  "wbr",
                          "basefont", "bgsound", "frame", "keygen", "image",  "isindex"});
}

bool IsRawText(const std::string& name) {
    return IsOneOf(
        name, {"script", "style", "textarea", "title", "xmp", "noembed", "noframes", "plaintext"});
}

// Pops open elements up to and including the nearest `target`, unless a `barrier` comes
// first (then nothing is popped).
void CloseNearest(std::vector<std::string>& open, std::initializer_list<const char*> targets,
                  std::initializer_list<const char*> barriers) {
    for (size_t i = open.size(); i-- > 0;) {
        if (IsOneOf(open[i], barriers))
            return;
        if (IsOneOf(open[i], targets)) {
            open.resize(i);
            return;
        }
    }
}

// The elements a start tag closes implicitly.
void CloseImplied(std::vector<std::string>& open, const std::string& name) {
    if (IsOneOf(name, {"td", "th"}))
        CloseNearest(open, {"td", "th"}, {"tr", "table"});
    else if (name == "tr")
        CloseNearest(open, {"tr"}, {"table", "tbody", "thead", "tfoot"});
    else if (IsOneOf(name, {"tbody", "thead", "tfoot"}))
        CloseNearest(open, {"tbody", "thead", "tfoot"}, {"table"});
    else if (name == "li")
        CloseNearest(open, {"li"}, {"ul", "ol", "menu", "table"});
    else if (IsOneOf(name, {"dt", "dd"}))
        CloseNearest(open, {"dt", "dd"}, {"dl", "table"});
    else if (IsOneOf(name, {"option", "optgroup"}))
        CloseNearest(open, {"option"}, {"select", "datalist", "table"});
    if (IsOneOf(name, {"p",       "div",     "ul",     "ol",     "dl",  "table",   "h1",
                       "h2",      "h3",      "h4",     "h5",     "h6",  "pre",     "blockquote",
                       "form",    "hr",      "li",     "dt",     "dd",  "address", "center",
                       "section", "article", "header", "footer", "nav", "menu"}))
        CloseNearest(open, {"p"}, {"table", "td", "th", "button", "li", "dd", "dt"});
}
} // namespace

std::string LimitNesting(std::string_view html, int maxDepth) {
    std::string out;
    out.reserve(html.size());
    std::vector<std::string> open;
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
            CloseNearest(open, {name.c_str()}, {});
        } else if (!IsVoid(name) && !selfClosing) {
            CloseImplied(open, name);
            if (static_cast<int>(open.size()) >= maxDepth) {
                out += "&lt;"; // too deep: shown as text instead of opening an element
                ++i;
                continue;
            }
            open.push_back(name);
            if (IsRawText(name)) {
                // Raw text: no tags inside up to the matching end tag.
                std::string closeTag = "</" + name;
                size_t from = end == std::string_view::npos ? html.size() : end;
                size_t stop = html.size();
                for (size_t p = html.find("</", from); p != std::string_view::npos;
                     p = html.find("</", p + 2)) {
                    std::string candidate(html.substr(p, closeTag.size()));
                    for (char& ch : candidate)
                        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    if (candidate == closeTag) {
                        stop = p;
                        break;
                    }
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
