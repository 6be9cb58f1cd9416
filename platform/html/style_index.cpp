// The index behind IndexedStyles: each selector of a sheet filed under what its
// rightmost part requires, the parts of the sheet handed to elements, one per kind of
// element (its tag, id and classes), and the names of each element's ancestors.
#include "platform/html/style_index.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
// litehtml builds a sheet only by parsing text; a part of one is filled through its
// selector list. An explicit instantiation may name a private member, which gives a
// pointer to it without touching litehtml's headers.
using SelectorList = litehtml::css_selector::vector litehtml::css::*;
SelectorList SelectorListMember();
template <SelectorList Member> struct SelectorListAccess {
    friend SelectorList SelectorListMember() { return Member; }
};
template struct SelectorListAccess<&litehtml::css::m_selectors>;

thread_local StyleIndex* t_current = nullptr;
bool g_enabled = true;

std::string Lower(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// An element's class names, lower case, split at every kind of blank: at least the
// names litehtml compares a class selector with (it compares without case).
std::vector<std::string> ClassesOf(litehtml::element& el) {
    std::vector<std::string> out;
    std::string all = Lower(el.get_attr("class"));
    size_t i = 0;
    while (i < all.size()) {
        while (i < all.size() && IsSpace(all[i]))
            ++i;
        size_t start = i;
        while (i < all.size() && !IsSpace(all[i]))
            ++i;
        if (i > start)
            out.push_back(all.substr(start, i - start));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The name a selector part requires of any element it matches: "#" and its id, "." and
// one of its classes, or "t" and its tag; empty when it requires none of them.
std::string RequiredName(const litehtml::css_element_selector& part) {
    for (const litehtml::css_attribute_selector& attr : part.m_attrs)
        if (attr.condition == litehtml::select_equal && attr.attribute == "id")
            return "#" + Lower(attr.val.c_str()); // litehtml compares ids without case
    for (const litehtml::css_attribute_selector& attr : part.m_attrs)
        if (attr.condition == litehtml::select_equal && attr.attribute == "class" &&
            !attr.class_val.empty() && !attr.class_val.front().empty())
            return "." + Lower(attr.class_val.front().c_str()); // and class names
    if (!part.m_tag.empty() && part.m_tag != "*")
        return "t" + part.m_tag; // tags as they are
    return {};
}

// The names an element has, in RequiredName's form.
std::vector<std::string> NamesOf(litehtml::element& el) {
    std::vector<std::string> names;
    const char* tag = el.get_tagName();
    names.push_back(std::string("t") + (tag ? tag : ""));
    std::string id = Lower(el.get_attr("id"));
    if (!id.empty())
        names.push_back("#" + id);
    for (std::string& c : ClassesOf(el))
        names.push_back("." + c);
    return names;
}

uint64_t NameHash(const std::string& name) {
    return std::hash<std::string>{}(name);
}
} // namespace

void StyleKeys::Add(uint64_t hash) {
    bits[hash & 3] |= uint64_t{1} << ((hash >> 2) & 63);
    bits[(hash >> 8) & 3] |= uint64_t{1} << ((hash >> 10) & 63);
}

bool StyleKeys::MayHave(uint64_t hash) const {
    return !known || ((bits[hash & 3] >> ((hash >> 2) & 63)) & 1 &&
                      (bits[(hash >> 8) & 3] >> ((hash >> 10) & 63)) & 1);
}

void StyleKeys::AddAll(const StyleKeys& other) {
    for (int i = 0; i < 4; ++i)
        bits[i] |= other.bits[i];
    known = known && other.known;
}

StyleKeys StyleKeysHolder::AncestorsOf(litehtml::element& el) {
    StyleKeys above;
    auto parent = el.parent();
    if (!parent) {
        above.known = true; // the root: no ancestors at all
        return above;
    }
    auto* holder = dynamic_cast<StyleKeysHolder*>(parent.get());
    if (!holder || !holder->m_applying)
        return above; // unknown: every selector is walked
    above = holder->m_above;
    above.AddAll(holder->m_own);
    return above;
}

struct StyleIndex::Sheet {
    const litehtml::css* whole = nullptr;
    // Positions in the sheet's selector list, in order, by the name they require.
    std::unordered_map<std::string, std::vector<int>> byName;
    std::vector<int> anyElement;
    std::unordered_map<std::string, std::unique_ptr<litehtml::css>> parts;

    void File(const litehtml::css_selector& selector, int position) {
        std::string name = RequiredName(selector.m_right);
        (name.empty() ? anyElement : byName[name]).push_back(position);
    }
};

StyleIndex::StyleIndex() = default;
StyleIndex::~StyleIndex() = default;

StyleIndex::Scope::Scope(StyleIndex& index) : m_previous(t_current) {
    t_current = &index;
}

StyleIndex::Scope::~Scope() {
    t_current = m_previous;
}

StyleIndex* StyleIndex::Current() {
    return g_enabled ? t_current : nullptr;
}

void StyleIndex::SetEnabled(bool enabled) {
    g_enabled = enabled;
}

void StyleIndex::Clear() {
    m_needed.clear();
    m_parsed.clear();
    m_parts.clear();
    m_sheets.clear();
}

StyleIndex::Sheet& StyleIndex::IndexOf(const litehtml::css& sheet) {
    auto part = m_parts.find(&sheet);
    if (part != m_parts.end())
        return *part->second; // a part handed to the parent: its children take theirs
    std::unique_ptr<Sheet>& found = m_sheets[&sheet];
    if (!found) {
        found = std::make_unique<Sheet>();
        found->whole = &sheet;
        const litehtml::css_selector::vector& all = sheet.selectors();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i])
                found->File(*all[i], static_cast<int>(i));
    }
    return *found;
}

const litehtml::css& StyleIndex::SheetFor(const litehtml::css& sheet, litehtml::element& el,
                                          StyleKeys& own) {
    Sheet& index = IndexOf(sheet);
    std::vector<std::string> names = NamesOf(el);
    own = StyleKeys();
    own.known = true;
    std::string key;
    for (const std::string& name : names) {
        own.Add(NameHash(name));
        key += name;
        key += '\0';
    }
    std::unique_ptr<litehtml::css>& part = index.parts[key];
    if (!part) {
        std::vector<int> positions = index.anyElement;
        for (const std::string& name : names) {
            auto it = index.byName.find(name);
            if (it != index.byName.end())
                positions.insert(positions.end(), it->second.begin(), it->second.end());
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        part = std::make_unique<litehtml::css>();
        litehtml::css_selector::vector& list = (*part).*SelectorListMember();
        const litehtml::css_selector::vector& all = index.whole->selectors();
        list.reserve(positions.size());
        for (int p : positions)
            list.push_back(all[static_cast<size_t>(p)]);
        m_parts[part.get()] = &index;
    }
    return *part;
}

const StyleIndex::Needed& StyleIndex::NeededBy(const litehtml::css_element_selector& part) {
    auto found = m_needed.find(&part);
    if (found != m_needed.end())
        return found->second;
    Needed needed;
    std::string name = RequiredName(part);
    if (!name.empty()) {
        needed.any = true;
        needed.hash = NameHash(name);
    }
    return m_needed.emplace(&part, needed).first->second;
}

bool StyleIndex::AncestorsMayMatch(const litehtml::css_selector& selector,
                                   const StyleKeys& above) {
    if (!above.known)
        return true;
    // Left of a descendant or child combinator stands an ancestor; the walk stops at the
    // first sibling combinator, whose left side is no ancestor.
    const litehtml::css_selector* at = &selector;
    while (at->m_left && (at->m_combinator == litehtml::combinator_descendant ||
                          at->m_combinator == litehtml::combinator_child)) {
        const Needed& needed = NeededBy(at->m_left->m_right);
        if (needed.any && !above.MayHave(needed.hash))
            return false;
        at = at->m_left.get();
    }
    return true;
}

const litehtml::style* StyleIndex::Parsed(const std::string& text, const char* baseUrl) {
    if (text.find("var(") != std::string::npos)
        return nullptr;
    std::string key = baseUrl ? std::string("+") + baseUrl : std::string("-");
    key += '\0';
    key += text;
    std::unique_ptr<litehtml::style>& parsed = m_parsed[key];
    if (!parsed) {
        parsed = std::make_unique<litehtml::style>();
        parsed->add(text.c_str(), baseUrl, nullptr);
    }
    return parsed.get();
}
