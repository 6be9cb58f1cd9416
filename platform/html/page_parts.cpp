// Where a page arriving in pieces can be parsed part by part (see page_parts.h).
#include "platform/html/page_parts.h"

#include <algorithm>
#include <cctype>

namespace {
bool IsOneOf(std::string_view name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

bool IsVoid(std::string_view name) {
    return IsOneOf(name, {"area",     "base",    "br",    "col",    "embed",  "hr",     "img",
                          "input",    "link",    "meta",  "param",  "source", "track",  "wbr",
                          "basefont", "bgsound", "frame", "keygen", "image",  "isindex"});
}

bool IsRawText(std::string_view name) {
    return IsOneOf(name, {"script", "style", "textarea", "title", "xmp", "noembed", "noframes"});
}

// Start tags of blocks before which a part may begin.
bool StartsBlock(std::string_view name) {
    return IsOneOf(name, {"p",       "div",     "h1",     "h2",  "h3",    "h4",    "h5",
                          "h6",      "ul",      "ol",     "dl",  "pre",   "table", "section",
                          "article", "header",  "footer", "nav", "aside", "main",  "form",
                          "center",  "address", "figure", "li",  "dt",    "dd",    "blockquote"});
}

// Elements a part can go on inside: block containers whose boxes only grow downwards.
bool PlainContainer(std::string_view name) {
    return IsOneOf(name, {"html",   "body",   "div", "section", "article", "main", "center",
                          "header", "footer", "nav", "aside",   "figure",  "ul",   "ol",
                          "li",     "dl",     "dd",  "dt",      "address", "form", "blockquote"});
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The end of the tag whose name ends at `i`: the '>' outside quoted attribute values;
// npos when the text stops first.
size_t TagEnd(std::string_view all, size_t i) {
    const size_t n = all.size();
    while (i < n) {
        const char c = all[i];
        if (c == '>')
            return i;
        if (c == '=') {
            ++i;
            while (i < n && std::isspace(static_cast<unsigned char>(all[i])))
                ++i;
            if (i < n && (all[i] == '"' || all[i] == '\'')) {
                size_t close = all.find(all[i], i + 1);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                i = close + 1;
            }
            continue;
        }
        ++i;
    }
    return std::string_view::npos;
}
} // namespace

void PageParts::CloseNearest(std::initializer_list<const char*> targets,
                             std::initializer_list<const char*> barriers) {
    for (size_t i = m_open.size(); i-- > 0;) {
        if (IsOneOf(m_open[i], barriers))
            return;
        if (IsOneOf(m_open[i], targets)) {
            m_open.resize(i);
            return;
        }
    }
}

void PageParts::CloseImplied(const std::string& name) {
    if (IsOneOf(name, {"td", "th"}))
        CloseNearest({"td", "th"}, {"tr", "table"});
    else if (name == "tr")
        CloseNearest({"tr"}, {"table", "tbody", "thead", "tfoot"});
    else if (IsOneOf(name, {"tbody", "thead", "tfoot"}))
        CloseNearest({"tbody", "thead", "tfoot"}, {"table"});
    else if (name == "li")
        CloseNearest({"li"}, {"ul", "ol", "menu", "table"});
    else if (IsOneOf(name, {"dt", "dd"}))
        CloseNearest({"dt", "dd"}, {"dl", "table"});
    else if (IsOneOf(name, {"option", "optgroup"}))
        CloseNearest({"option"}, {"select", "datalist", "table"});
    if (StartsBlock(name) || IsOneOf(name, {"hr", "menu", "body"})) {
        CloseNearest({"p"}, {"table", "td", "th", "button", "li", "dd", "dt"});
        CloseNearest({"head"}, {}); // the body has begun
    }
}

bool PageParts::PlainContainersOpen() const {
    return std::all_of(m_open.begin(), m_open.end(),
                       [](const std::string& n) { return PlainContainer(n); });
}

// Takes the construct at m_pos ('<'); false when it is not complete yet.
bool PageParts::ScanTag(std::string_view all, bool final) {
    const size_t lt = m_pos, n = all.size();
    auto incomplete = [&] {
        if (final)
            m_pos = n; // an unfinished tag at the end is what the parser will make of it
        return final;
    };
    if (all.substr(lt, 4) == "<!--") {
        size_t end = all.find("-->", lt + 4);
        if (end == std::string_view::npos)
            return incomplete();
        m_pos = end + 3;
        return true;
    }
    if (lt + 1 < n && (all[lt + 1] == '!' || all[lt + 1] == '?')) {
        size_t end = all.find('>', lt + 2);
        if (end == std::string_view::npos)
            return incomplete();
        m_pos = end + 1;
        return true;
    }
    const bool closing = lt + 1 < n && all[lt + 1] == '/';
    const size_t nameStart = lt + (closing ? 2 : 1);
    size_t j = nameStart;
    while (j < n && std::isalnum(static_cast<unsigned char>(all[j])))
        ++j;
    if (j == n && !final)
        return false; // the name may go on
    if (j == nameStart) {
        m_pos = lt + 1; // a '<' that starts no tag is text
        return true;
    }
    const size_t end = TagEnd(all, j);
    if (end == std::string_view::npos)
        return incomplete();
    const std::string name = Lower(all.substr(nameStart, j - nameStart));
    if (closing) {
        for (size_t i = m_open.size(); i-- > 0;)
            if (m_open[i] == name) {
                m_open.resize(i);
                break;
            }
        m_pos = end + 1;
        return true;
    }
    const bool selfClosing = end > 0 && all[end - 1] == '/';
    if (IsVoid(name) || selfClosing) {
        if (name == "hr")
            CloseImplied(name);
        m_pos = end + 1;
        return true;
    }
    size_t rawEnd = end + 1;
    if (IsRawText(name)) {
        // Raw text: no tags inside up to the matching end tag, which must have come.
        const std::string closeTag = "</" + name;
        size_t p = all.find("</", end + 1);
        for (; p != std::string_view::npos; p = all.find("</", p + 2))
            if (Lower(all.substr(p, closeTag.size())) == closeTag)
                break;
        if (p == std::string_view::npos && !final)
            return false;
        rawEnd = p == std::string_view::npos ? n : p;
    }
    CloseImplied(name);
    if (static_cast<int>(m_open.size()) >= m_maxDepth) {
        m_deep.push_back(lt); // too deep: shown as text, the rest of it read on as text
        m_pos = lt + 1;
        return true;
    }
    if (StartsBlock(name) && PlainContainersOpen())
        m_cuts.push_back(lt);
    m_open.push_back(name);
    if (name == "plaintext")
        m_plaintext = true;
    m_pos = rawEnd;
    return true;
}

void PageParts::Scan(std::string_view all, bool final) {
    while (m_pos < all.size()) {
        if (m_plaintext) {
            m_pos = all.size();
            return;
        }
        size_t lt = all.find('<', m_pos);
        if (lt == std::string_view::npos) {
            m_pos = all.size();
            return;
        }
        m_pos = lt;
        if (!ScanTag(all, final))
            return;
    }
}

size_t PageParts::CutAtOrAfter(size_t at) const {
    auto it = std::lower_bound(m_cuts.begin(), m_cuts.end(), at);
    return it == m_cuts.end() ? std::string::npos : *it;
}

bool PageParts::Limited(std::string_view all, size_t begin, size_t end, std::string& out) const {
    auto it = std::lower_bound(m_deep.begin(), m_deep.end(), begin);
    if (it == m_deep.end() || *it >= end)
        return false;
    out.clear();
    out.reserve(end - begin + 64);
    size_t at = begin;
    for (; it != m_deep.end() && *it < end; ++it) {
        out.append(all.substr(at, *it - at));
        out += "&lt;";
        at = *it + 1;
    }
    out.append(all.substr(at, end - at));
    return true;
}
