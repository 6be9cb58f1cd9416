// Where a page arriving in pieces can be parsed part by part (see page_parts.h).
#include "platform/html/page_parts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>

namespace {
// What the scan needs to know of a tag name: its kinds, and a bit of its own for the
// names the implied end tags name.
enum Kind : uint8_t {
    // These are flags that combine: "li" both starts a block and is a plain container, 4 | 8 = 12.
    kVoid = 1,
    kRawText = 2,
    kStartsBlock = 4,    // a part may begin before its start tag
    kPlainContainer = 8, // a block container whose box only grows downwards
};
// One bit per name, so a set of targets or barriers is a single OR-ed mask and testing an open
// element against it is one AND. A new name needs an unused bit.
enum Name : uint32_t {
    kTd = 1u << 0,
    kTh = 1u << 1,
    kTr = 1u << 2,
    kTable = 1u << 3,
    kTbody = 1u << 4,
    kThead = 1u << 5,
    kTfoot = 1u << 6,
    kLi = 1u << 7,
    kUl = 1u << 8,
    kOl = 1u << 9,
    kMenu = 1u << 10,
    kDt = 1u << 11,
    kDd = 1u << 12,
    kDl = 1u << 13,
    kOption = 1u << 14,
    kOptgroup = 1u << 15,
    kSelect = 1u << 16,
    kDatalist = 1u << 17,
    kP = 1u << 18,
    kButton = 1u << 19,
    kHead = 1u << 20,
    kHr = 1u << 21,
    kBody = 1u << 22,
    kPlaintext = 1u << 23,
};

struct TagInfo {
    uint8_t kinds = 0;
    uint32_t name = 0;
};

// Built once, on first use. The keys are views of string literals, which live as long as the
// program. A name may stand in several lists, so its kinds are OR-ed together; its name bit is set
// once, and stays 0 for names that no implied-end rule mentions.
const std::unordered_map<std::string_view, TagInfo>& TagTable() {
    static const std::unordered_map<std::string_view, TagInfo> table = [] {
        std::unordered_map<std::string_view, TagInfo> t;
        for (const char* n : {"area",     "base",    "br",    "col",    "embed",  "hr",     "img",
                              "input",    "link",    "meta",  "param",  "source", "track",  "wbr",
                              "basefont", "bgsound", "frame", "keygen", "image",  "isindex"})
            t[n].kinds |= kVoid;
        for (const char* n : {"script", "style", "textarea", "title", "xmp", "noembed", "noframes"})
            t[n].kinds |= kRawText;
        for (const char* n :
             {"p",       "div",     "h1",     "h2",  "h3",    "h4",    "h5",
              "h6",      "ul",      "ol",     "dl",  "pre",   "table", "section",
              "article", "header",  "footer", "nav", "aside", "main",  "form",
              "center",  "address", "figure", "li",  "dt",    "dd",    "blockquote"})
            t[n].kinds |= kStartsBlock;
        for (const char* n :
             {"html",   "body",   "div", "section", "article", "main", "center",
              "header", "footer", "nav", "aside",   "figure",  "ul",   "ol",
              "li",     "dl",     "dd",  "dt",      "address", "form", "blockquote"})
            t[n].kinds |= kPlainContainer;
        const std::pair<const char*, uint32_t> names[] = {
            {"td", kTd},         {"th", kTh},
            {"tr", kTr},         {"table", kTable},
            {"tbody", kTbody},   {"thead", kThead},
            {"tfoot", kTfoot},   {"li", kLi},
            {"ul", kUl},         {"ol", kOl},
            {"menu", kMenu},     {"dt", kDt},
            {"dd", kDd},         {"dl", kDl},
            {"option", kOption}, {"optgroup", kOptgroup},
            {"select", kSelect}, {"datalist", kDatalist},
            {"p", kP},           {"button", kButton},
            {"head", kHead},     {"hr", kHr},
            {"body", kBody},     {"plaintext", kPlaintext}};
        for (const auto& [n, bit] : names)
            t[n].name = bit;
        return t;
    }();
    return table;
}

// Expects a lower-case name. An unknown one gets zero for both fields, so it starts no block and,
// while open, prevents cuts.
TagInfo InfoOf(std::string_view name) {
    const auto& table = TagTable();
    auto it = table.find(name);
    return it == table.end() ? TagInfo{} : it->second;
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
        // Quotes count only right after '=' and optional white space. In <a title="x>y"> the
        // search therefore jumps over the quoted '>' and stops at the last one.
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
            // An unquoted value goes back to the top of the loop without a step, so a '>' directly
            // after '=' still ends the tag.
            continue;
        }
        ++i;
    }
    return std::string_view::npos;
}
} // namespace

// Walks from the innermost element outwards. Elements in neither mask are passed over, and go too
// if a target is found further out: with table, tr, td, b open, a new td drops both b and td. In a
// nested table the inner tr or table is met first, so the outer cell stays open.
void PageParts::CloseNearest(uint32_t targets, uint32_t barriers) {
    for (size_t i = m_open.size(); i-- > 0;) {
        if (m_open[i].name & barriers)
            return;
        if (m_open[i].name & targets) {
            m_open.resize(i);
            return;
        }
    }
}

// At most one branch of the chain runs, then the paragraph and head step follows for blocks. A
// second li in a list closes the first one together with what is open inside it, while an li in a
// nested list stops at the inner ul and leaves the outer item open.
void PageParts::CloseImplied(uint8_t kinds, uint32_t name) {
    if (name & (kTd | kTh))
        CloseNearest(kTd | kTh, kTr | kTable);
    else if (name == kTr)
        CloseNearest(kTr, kTable | kTbody | kThead | kTfoot);
    else if (name & (kTbody | kThead | kTfoot))
        CloseNearest(kTbody | kThead | kTfoot, kTable);
    else if (name == kLi)
        CloseNearest(kLi, kUl | kOl | kMenu | kTable);
    else if (name & (kDt | kDd))
        CloseNearest(kDt | kDd, kDl | kTable);
    else if (name & (kOption | kOptgroup))
        CloseNearest(kOption, kSelect | kDatalist | kTable);
    if ((kinds & kStartsBlock) || (name & (kHr | kMenu | kBody))) {
        CloseNearest(kP, kTable | kTd | kTh | kButton | kLi | kDd | kDt);
        // No barriers here: an open head is closed wherever it stands. It is no plain container,
        // so leaving it open would keep the body from having cuts.
        CloseNearest(kHead, 0); // the body has begun
    }
}

bool PageParts::PlainContainersOpen() const {
    // True with nothing open as well, so a block at the top level can begin a part.
    return std::all_of(m_open.begin(), m_open.end(),
                       [](const Open& o) { return (o.kinds & kPlainContainer) != 0; });
}

// Takes the construct at m_pos ('<'); false when it is not complete yet.
bool PageParts::ScanTag(std::string_view all, bool final) {
    const size_t lt = m_pos, n = all.size();
    // Unless the text is final, m_pos stays on the '<' and the next Scan reads the construct again
    // from there. That is only correct while nothing has been changed yet, so each return of false
    // below comes before m_open, m_cuts or m_deep are touched.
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
    // With "<t" at the end of the text, the next piece may make it td, tr or table. A lone '<'
    // waits here too.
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
        // Everything opened inside the matching element is closed with it; an end tag that matches
        // nothing open changes nothing.
        for (size_t i = m_open.size(); i-- > 0;)
            if (m_open[i].tag == name) {
                m_open.resize(i);
                break;
            }
        m_pos = end + 1;
        return true;
    }
    const bool selfClosing = end > 0 && all[end - 1] == '/';
    const TagInfo info = InfoOf(name);
    if ((info.kinds & kVoid) || selfClosing) {
        // hr never enters m_open, yet it ends an open paragraph, so its implied closing runs here.
        if (info.name == kHr)
            CloseImplied(info.kinds, info.name);
        m_pos = end + 1;
        return true;
    }
    size_t rawEnd = end + 1;
    if (info.kinds & kRawText) {
        // Raw text: no tags inside up to the matching end tag, which must have come.
        const std::string closeTag = "</" + name;
        size_t p = all.find("</", end + 1);
        for (; p != std::string_view::npos; p = all.find("</", p + 2))
            if (Lower(all.substr(p, closeTag.size())) == closeTag)
                break;
        if (p == std::string_view::npos && !final)
            return false;
        // Stops on the "</" rather than behind it, so the end tag is scanned next and takes the
        // element off m_open.
        rawEnd = p == std::string_view::npos ? n : p;
    }
    // Siblings must be closed before the depth and cut checks: in <p>one<p>two the first p is gone
    // by the time the second is judged, so depth does not grow and the second p can be a cut.
    CloseImplied(info.kinds, info.name);
    // m_open never holds more than m_maxDepth entries: with a cap of 2 and two still open, a third
    // start tag lands in m_deep.
    if (static_cast<int>(m_open.size()) >= m_maxDepth) {
        m_deep.push_back(lt); // too deep: shown as text, the rest of it read on as text
        m_pos = lt + 1;
        return true;
    }
    // Only the ancestors are asked, as the element itself is not pushed yet. A table can thus
    // begin a part, though nothing inside it can.
    if ((info.kinds & kStartsBlock) && PlainContainersOpen())
        m_cuts.push_back(lt);
    m_open.push_back({name, info.kinds, info.name});
    if (info.name == kPlaintext)
        m_plaintext = true;
    m_pos = rawEnd;
    return true;
}

// The state carries over between calls, and cuts and deep positions are offsets into the whole
// page, so text already passed in must stay the same. Since m_pos only moves forward, both lists
// come out sorted.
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
    // Binary search, relying on that order: with cuts at 10, 50 and 90, asking for 50 gives 50 and
    // asking for 51 gives 90.
    auto it = std::lower_bound(m_cuts.begin(), m_cuts.end(), at);
    return it == m_cuts.end() ? std::string::npos : *it;
}

bool PageParts::Limited(std::string_view all, size_t begin, size_t end, std::string& out) const {
    auto it = std::lower_bound(m_deep.begin(), m_deep.end(), begin);
    // The range is half-open, so a tag exactly at `end` is left to the range that begins there.
    if (it == m_deep.end() || *it >= end)
        return false;
    out.clear();
    out.reserve(end - begin + 64);
    size_t at = begin;
    for (; it != m_deep.end() && *it < end; ++it) {
        out.append(all.substr(at, *it - at));
        out += "&lt;";
        // Skips just the '<', keeping the rest of the tag as text. For the range 10 to 30 with a
        // deep tag at 15, it copies 10 to 14, writes the entity, then copies 16 to 29.
        at = *it + 1;
    }
    out.append(all.substr(at, end - at));
    return true;
}
