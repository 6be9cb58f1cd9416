// The page's tree, copied out of gumbo's into flat arrays (see document.h).
#include "platform/engine/document.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine {
namespace {

constexpr std::string_view kTagNames[] = {"",
#define ENGINE_TAG_NAME(id, name) name,
                                          ENGINE_TAGS(ENGINE_TAG_NAME)
#undef ENGINE_TAG_NAME
};
constexpr std::string_view kAttrNames[] = {"",
#define ENGINE_ATTR_NAME(id, name) name,
                                           ENGINE_ATTRS(ENGINE_ATTR_NAME)
#undef ENGINE_ATTR_NAME
};
static_assert(std::size(kTagNames) == Tag::kCount);
static_assert(std::size(kAttrNames) == Attr::kCount);
static_assert(std::is_sorted(std::begin(kTagNames), std::end(kTagNames)));
static_assert(std::is_sorted(std::begin(kAttrNames), std::end(kAttrNames)));

// Binary search over a sorted, fixed name table; both tables are listed in order.
template <size_t N> uint16_t FindFixed(const std::string_view (&names)[N], std::string_view name) {
    auto it = std::lower_bound(std::begin(names) + 1, std::end(names), name);
    return it != std::end(names) && *it == name ? static_cast<uint16_t>(it - names) : 0;
}

bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string LowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The name of an element gumbo does not know, from its start tag as written.
std::string UnknownTagName(const GumboElement& element) {
    const char* p = element.original_tag.data;
    size_t n = element.original_tag.length;
    if (!p || n < 2 || p[0] != '<')
        return {};
    size_t i = 1, end = 1;
    while (end < n && !IsHtmlSpace(p[end]) && p[end] != '/' && p[end] != '>')
        ++end;
    return LowerName(std::string_view(p + i, end - i));
}

} // namespace

Document::Document() {
    Node root;
    root.kind = NodeKind::Document;
    nodes_.push_back(root);
}

std::string_view Document::text(NodeId id) const {
    const Node& n = nodes_[id];
    if (n.kind != NodeKind::Text)
        return {};
    return {buffer_.at(n.first), n.count};
}

const Attribute* Document::attributes_begin(NodeId id) const {
    const Node& n = nodes_[id];
    return n.kind == NodeKind::Element ? attributes_.data() + n.first : nullptr;
}

const Attribute* Document::attributes_end(NodeId id) const {
    const Node& n = nodes_[id];
    return n.kind == NodeKind::Element ? attributes_.data() + n.first + n.count : nullptr;
}

std::optional<std::string_view> Document::attr(NodeId id, AttrId name) const {
    if (name == Attr::kUnknown)
        return std::nullopt;
    for (const Attribute *a = attributes_begin(id), *e = attributes_end(id); a != e; ++a)
        if (a->name == name)
            return value(*a);
    return std::nullopt;
}

bool Document::has_class(NodeId id, AtomId atom) const {
    for (const AtomId *a = classes_begin(id), *e = classes_end(id); a != e; ++a)
        if (*a == atom)
            return true;
    return false;
}

std::string_view Document::tag_name(TagId tag) const {
    if (tag < Tag::kCount)
        return kTagNames[tag];
    size_t i = tag - Tag::kCount;
    return i < extra_tags_.size() ? std::string_view(extra_tags_[i]) : std::string_view();
}

std::string_view Document::attr_name(AttrId attr) const {
    if (attr < Attr::kCount)
        return kAttrNames[attr];
    size_t i = attr - Attr::kCount;
    return i < extra_attrs_.size() ? std::string_view(extra_attrs_[i]) : std::string_view();
}

std::string_view Document::atom_name(AtomId atom) const {
    return atom < atoms_.size() ? std::string_view(atoms_[atom]) : std::string_view();
}

TagId Document::find_tag(std::string_view name) const {
    if (TagId t = FindFixed(kTagNames, name))
        return t;
    auto it = tag_ids_.find(std::string(name));
    return it == tag_ids_.end() ? TagId(Tag::kUnknown) : it->second;
}

AttrId Document::find_attr(std::string_view name) const {
    if (AttrId a = FindFixed(kAttrNames, name))
        return a;
    auto it = attr_ids_.find(std::string(name));
    return it == attr_ids_.end() ? AttrId(Attr::kUnknown) : it->second;
}

AtomId Document::find_atom(std::string_view name) const {
    auto it = atom_ids_.find(std::string(name));
    return it == atom_ids_.end() ? kNoAtom : it->second;
}

TagId Document::InternTag(std::string_view name) {
    if (TagId t = FindFixed(kTagNames, name))
        return t;
    auto [it, added] = tag_ids_.try_emplace(std::string(name), 0);
    if (added) {
        // Past the id space every further unknown name shares the last id: such a page
        // has tens of thousands of invented tags and no sheet can tell them apart usefully.
        size_t id = Tag::kCount + extra_tags_.size();
        if (id >= 0xffff) {
            tag_ids_.erase(it);
            return 0xffff;
        }
        it->second = static_cast<TagId>(id);
        extra_tags_.emplace_back(name);
    }
    return it->second;
}

AttrId Document::InternAttr(std::string_view name) {
    if (AttrId a = FindFixed(kAttrNames, name))
        return a;
    auto [it, added] = attr_ids_.try_emplace(std::string(name), 0);
    if (added) {
        size_t id = Attr::kCount + extra_attrs_.size();
        if (id >= 0xffff) {
            attr_ids_.erase(it);
            return 0xffff;
        }
        it->second = static_cast<AttrId>(id);
        extra_attrs_.emplace_back(name);
    }
    return it->second;
}

AtomId Document::InternAtom(std::string_view name) {
    auto [it, added] = atom_ids_.try_emplace(std::string(name), 0);
    if (added) {
        it->second = static_cast<AtomId>(atoms_.size());
        atoms_.emplace_back(name);
    }
    return it->second;
}

NodeId Document::Append(NodeId parent, Node node) {
    NodeId id = static_cast<NodeId>(nodes_.size());
    node.parent = parent;
    Node& p = nodes_[parent];
    node.prev_sibling = p.last_child;
    if (node.kind == NodeKind::Element)
        node.depth = static_cast<uint16_t>(std::min<int>(p.depth + 1, 0xffff));
    else
        node.depth = p.depth;
    if (p.last_child != kNoNode)
        nodes_[p.last_child].next_sibling = id;
    else
        p.first_child = id;
    p.last_child = id;
    nodes_.push_back(node);
    return id;
}

NodeId Document::AddElement(NodeId parent, std::string_view lower_tag) {
    Node n;
    n.kind = NodeKind::Element;
    n.tag = InternTag(lower_tag);
    n.first = static_cast<uint32_t>(attributes_.size());
    n.class_first = static_cast<uint32_t>(atoms_of_.size());
    NodeId id = Append(parent, n);
    if (n.tag == Tag::html && html_ == kNoNode && parent == root())
        html_ = id;
    else if (n.tag == Tag::head && head_ == kNoNode && parent == html_)
        head_ = id;
    else if (n.tag == Tag::body && body_ == kNoNode && parent == html_)
        body_ = id;
    return id;
}

NodeId Document::AddText(NodeId parent, std::string_view text) {
    // Adjacent text (gumbo splits runs at whitespace and CDATA) joins the same node.
    NodeId last = nodes_[parent].last_child;
    if (last != kNoNode && last >= merge_floor_ && nodes_[last].kind == NodeKind::Text &&
        nodes_[last].first + nodes_[last].count == buffer_.size()) {
        Node& n = nodes_[last];
        if (buffer_.AppendAdjacent(text)) {
            n.count += static_cast<uint32_t>(text.size());
        } else {
            // No room after it: the joined text goes on afresh (nothing points at it yet).
            std::string joined(buffer_.at(n.first), n.count);
            joined.append(text);
            n.first = buffer_.Append(joined);
            n.count = static_cast<uint32_t>(joined.size());
        }
        return last;
    }
    Node n;
    n.kind = NodeKind::Text;
    n.count = static_cast<uint32_t>(text.size());
    n.first = buffer_.Append(text);
    return Append(parent, n);
}

void Document::AddAttribute(NodeId element, std::string_view lower_name, std::string_view value) {
    TextRange range{buffer_.Append(value), static_cast<uint32_t>(value.size())};
    IndexAttribute(element, InternAttr(lower_name), range);
}

// Attributes of an element are added right after it, before any other element's, so
// each element's attributes (and class atoms) stay one contiguous range.
void Document::IndexAttribute(NodeId element, AttrId name, TextRange range) {
    Node& n = nodes_[element];
    if (n.first + n.count != attributes_.size())
        return; // not the newest element: refused rather than corrupting another's range
    for (const Attribute *a = attributes_begin(element), *e = attributes_end(element); a != e; ++a)
        if (a->name == name)
            return; // the first of a repeated attribute wins
    attributes_.push_back({name, range});
    ++n.count;
    std::string_view v(buffer_.at(range.offset), range.length);
    if (name == Attr::id && !v.empty()) {
        n.id_atom = InternAtom(v);
    } else if (name == Attr::class_ && n.class_first + n.class_count == atoms_of_.size()) {
        size_t i = 0;
        while (i < v.size()) {
            while (i < v.size() && IsHtmlSpace(v[i]))
                ++i;
            size_t start = i;
            while (i < v.size() && !IsHtmlSpace(v[i]))
                ++i;
            if (i > start && n.class_count < 0xffff) {
                atoms_of_.push_back(InternAtom(v.substr(start, i - start)));
                ++nodes_[element].class_count;
            }
        }
    }
}

size_t Document::memory_bytes() const {
    size_t bytes = sizeof(*this) + nodes_.capacity() * sizeof(Node) +
                   attributes_.capacity() * sizeof(Attribute) +
                   atoms_of_.capacity() * sizeof(AtomId) + buffer_.capacity();
    auto strings = [](const std::vector<std::string>& v) {
        size_t b = v.capacity() * sizeof(std::string);
        for (const auto& s : v)
            b += s.capacity() > 15 ? s.capacity() : 0;
        return b;
    };
    bytes += strings(extra_tags_) + strings(extra_attrs_) + strings(atoms_);
    // Hash tables: a bucket pointer each, and a node with the key per entry.
    auto table = [](const auto& m) {
        return m.bucket_count() * sizeof(void*) + m.size() * (sizeof(std::string) + 32);
    };
    bytes += table(tag_ids_) + table(attr_ids_) + table(atom_ids_);
    return bytes;
}

// Long runs of plain text reach gumbo as short stand-ins: its tokenizer takes text a
// character at a time, which is most of what parsing a page costs, while the tree it
// builds depends only on where text is and whether it is white space. A run qualifies
// when gumbo would keep it as it stands (no character reference, no carriage return, no
// NUL); its white space at either end stays in place, so every insertion mode sees the
// same characters' kinds. The copy into the document puts the runs back.
class StandIns {
  public:
    static constexpr std::string_view kOpen = "\xEE\x80\x80", kClose = "\xEE\x80\x81";
    // `html` with its long runs replaced; `html` must outlive this.
    std::string Replace(std::string_view html);
    // Appends `text` (from gumbo) to `out` with the runs put back; false when it holds none.
    bool Expand(std::string_view text, std::string& out) const;

  private:
    void Run(std::string_view html, size_t begin, size_t end, std::string& out);
    std::string_view source_;
    std::vector<std::pair<uint32_t, uint32_t>> runs_; // offset, length in source_
};

namespace {
bool IsRawTextTag(std::string_view lower) {
    return lower == "script" || lower == "style" || lower == "textarea" || lower == "title" ||
           lower == "xmp" || lower == "noembed" || lower == "noframes" || lower == "iframe" ||
           lower == "noscript";
}

size_t QuotedTagEnd(std::string_view s, size_t i) {
    while (i < s.size()) {
        const char c = s[i];
        if (c == '>')
            return i;
        if (c == '=') {
            ++i;
            while (i < s.size() && IsHtmlSpace(s[i]))
                ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                size_t close = s.find(s[i], i + 1);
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

void StandIns::Run(std::string_view html, size_t begin, size_t end, std::string& out) {
    size_t b = begin, e = end;
    while (b < e && IsHtmlSpace(html[b]))
        ++b;
    while (e > b && IsHtmlSpace(html[e - 1]))
        --e;
    std::string_view core = html.substr(b, e - b);
    bool plain = core.size() >= 32;
    for (size_t k = begin; k < end && plain; ++k) {
        const char c = html[k];
        plain = c != '&' && c != '\r' && c != '\0';
    }
    if (!plain) {
        out.append(html.substr(begin, end - begin));
        return;
    }
    out.append(html.substr(begin, b - begin));
    out.append(kOpen);
    out.append(std::to_string(runs_.size()));
    out.append(kClose);
    runs_.push_back({static_cast<uint32_t>(b), static_cast<uint32_t>(e - b)});
    out.append(html.substr(e, end - e));
}

std::string StandIns::Replace(std::string_view html) {
    source_ = html;
    runs_.clear();
    if (html.find(kOpen) != std::string_view::npos)
        return std::string(html); // the page writes the mark itself: no stand-ins
    std::string out;
    out.reserve(html.size() / 4 + 64);
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        const size_t lt = html.find('<', i);
        Run(html, i, lt == std::string_view::npos ? n : lt, out);
        if (lt == std::string_view::npos)
            break;
        i = lt;
        auto verbatim = [&](size_t to) {
            out.append(html.substr(i, to - i));
            i = to;
        };
        if (html.substr(lt, 4) == "<!--") {
            size_t end = html.find("-->", lt + 4);
            verbatim(end == std::string_view::npos ? n : end + 3);
            continue;
        }
        if (lt + 1 < n && (html[lt + 1] == '!' || html[lt + 1] == '?')) {
            size_t end = html.find('>', lt + 1);
            verbatim(end == std::string_view::npos ? n : end + 1);
            continue;
        }
        const bool closing = lt + 1 < n && html[lt + 1] == '/';
        size_t j = lt + (closing ? 2 : 1);
        const size_t name = j;
        while (j < n && std::isalnum(static_cast<unsigned char>(html[j])))
            ++j;
        if (j == name) {
            verbatim(lt + 1); // a '<' that starts no tag
            continue;
        }
        const size_t end = QuotedTagEnd(html, j);
        if (end == std::string_view::npos) {
            verbatim(n);
            break;
        }
        const std::string lower = LowerName(html.substr(name, j - name));
        verbatim(end + 1);
        if (closing)
            continue;
        if (lower == "plaintext") {
            verbatim(n);
            break;
        }
        if (IsRawTextTag(lower)) {
            // Raw text goes as it stands, up to its end tag.
            const std::string close = "</" + lower;
            size_t p = html.find("</", i);
            for (; p != std::string_view::npos; p = html.find("</", p + 2))
                if (LowerName(html.substr(p, close.size())) == close)
                    break;
            verbatim(p == std::string_view::npos ? n : p);
        }
    }
    return out;
}

bool StandIns::Expand(std::string_view text, std::string& out) const {
    size_t at = text.find(kOpen);
    if (runs_.empty() || at == std::string_view::npos)
        return false;
    size_t from = 0;
    while (at != std::string_view::npos) {
        const size_t digits = at + kOpen.size();
        const size_t close = text.find(kClose, digits);
        if (close == std::string_view::npos)
            break;
        size_t index = 0;
        bool number = close > digits;
        for (size_t k = digits; k < close && number; ++k) {
            number = text[k] >= '0' && text[k] <= '9';
            index = index * 10 + static_cast<size_t>(text[k] - '0');
        }
        if (!number || index >= runs_.size()) {
            at = text.find(kOpen, digits);
            continue;
        }
        out.append(text.substr(from, at - from));
        out.append(source_.substr(runs_[index].first, runs_[index].second));
        from = close + kClose.size();
        at = text.find(kOpen, from);
    }
    out.append(text.substr(from));
    return true;
}

// Copies gumbo's tree into the document without recursion: a work stack of (gumbo node,
// our parent) pairs, children pushed in reverse so they come out in order.
class DocumentBuilder {
  public:
    static void Copy(Document& doc, const GumboNode* gumbo_root, const StandIns& standins) {
        CopyChildren(doc, gumbo_root->v.document.children, 0, doc.root(), standins);
    }

    // Copies children [from, end) of a gumbo node, with their subtrees, under `under`.
    static void CopyChildren(Document& doc, const GumboVector& gumbo_children, unsigned from,
                             NodeId under, const StandIns& standins) {
        std::string expanded;
        struct Item {
            const GumboNode* node;
            NodeId parent;
        };
        std::vector<Item> stack;
        auto push_children = [&stack](const GumboVector& children, NodeId parent,
                                      unsigned first = 0) {
            for (unsigned i = children.length; i-- > first;)
                stack.push_back({static_cast<const GumboNode*>(children.data[i]), parent});
        };
        push_children(gumbo_children, under, from);
        while (!stack.empty()) {
            Item item = stack.back();
            stack.pop_back();
            const GumboNode* g = item.node;
            switch (g->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& e = g->v.element;
                std::string name = e.tag == GUMBO_TAG_UNKNOWN
                                       ? UnknownTagName(e)
                                       : std::string(gumbo_normalized_tagname(e.tag));
                // Deeper than the cap, an element's children go to its parent instead.
                NodeId parent = item.parent;
                while (doc.nodes_[parent].depth >= Document::kMaxDepth)
                    parent = doc.nodes_[parent].parent;
                NodeId id = doc.AddElement(parent, name);
                for (unsigned i = 0; i < e.attributes.length; ++i) {
                    auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
                    doc.AddAttribute(id, a->name ? a->name : "", a->value ? a->value : "");
                }
                push_children(e.children, id);
                break;
            }
            case GUMBO_NODE_WHITESPACE: {
                // Spaces between table parts and in html and head make no box: tables
                // of thousands of rows would otherwise hold a node per gap.
                TagId p = doc.nodes_[item.parent].tag;
                if (doc.nodes_[item.parent].kind != NodeKind::Element || p == Tag::table ||
                    p == Tag::tbody || p == Tag::thead || p == Tag::tfoot || p == Tag::tr ||
                    p == Tag::colgroup || p == Tag::html || p == Tag::head)
                    break;
                [[fallthrough]];
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA: {
                const char* t = g->v.text.text;
                if (t && *t) {
                    expanded.clear();
                    if (standins.Expand(t, expanded))
                        doc.AddText(item.parent, expanded);
                    else
                        doc.AddText(item.parent, t);
                }
                break;
            }
            default: // comments and the document itself
                break;
            }
        }
    }
};

namespace {

bool IsVoidTag(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_ISINDEX:
        return true;
    default:
        return false;
    }
}

const GumboNode* LastElementChild(const GumboNode* n) {
    const GumboVector& kids = n->v.element.children;
    for (unsigned i = kids.length; i-- > 0;) {
        auto* k = static_cast<const GumboNode*>(kids.data[i]);
        if (k->type == GUMBO_NODE_ELEMENT || k->type == GUMBO_NODE_TEMPLATE)
            return k;
    }
    return nullptr;
}

const GumboNode* FirstElementChild(const GumboNode* n, unsigned* index) {
    const GumboVector& kids = n->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
        auto* k = static_cast<const GumboNode*>(kids.data[i]);
        if (k->type == GUMBO_NODE_ELEMENT || k->type == GUMBO_NODE_TEMPLATE) {
            if (index)
                *index = i;
            return k;
        }
    }
    return nullptr;
}

const GumboNode* ChildWithTag(const GumboNode* n, GumboTag tag) {
    const GumboVector& kids =
        n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
        auto* k = static_cast<const GumboNode*>(kids.data[i]);
        if (k->type == GUMBO_NODE_ELEMENT && k->v.element.tag == tag)
            return k;
    }
    return nullptr;
}

// An element the parser had not closed when the text ended: no end tag of its own, and
// one that can hold something.
bool LeftOpen(const GumboNode* n) {
    return n && n->type == GUMBO_NODE_ELEMENT && n->v.element.original_end_tag.length == 0 &&
           !IsVoidTag(n->v.element.tag);
}

GumboOutput* ParseWithGumbo(std::string_view html, GumboOptions& options) {
    options = kGumboDefaultOptions;
    options.max_errors = 0; // the error list only costs memory here
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

} // namespace

// The last element child of a node of ours.
static NodeId LastElementOf(const Document& doc, NodeId n) {
    for (NodeId c = doc.node(n).last_child; c != kNoNode; c = doc.node(c).prev_sibling)
        if (doc.is_element(c))
            return c;
    return kNoNode;
}

// Follows the elements left open from gumbo's body down, beside ours from `body` down;
// `known` holds the gumbo elements that stand for ours (the reopened context).
static void FollowOpen(const Document& doc, const GumboNode* gbody, NodeId body,
                       const std::vector<std::pair<const GumboNode*, NodeId>>& known,
                       std::vector<NodeId>& open) {
    const GumboNode* g = gbody;
    NodeId ours = body;
    for (;;) {
        const GumboNode* next = LastElementChild(g);
        if (!LeftOpen(next))
            return;
        NodeId mine = kNoNode;
        for (const auto& [kg, kn] : known)
            if (kg == next)
                mine = kn;
        if (mine == kNoNode)
            mine = LastElementOf(doc, ours);
        if (mine == kNoNode || doc.node(mine).depth >= Document::kMaxDepth)
            return;
        open.push_back(mine);
        g = next;
        ours = mine;
    }
}

Document Document::ParseFirst(std::string_view html, std::vector<NodeId>& open) {
    StandIns standins;
    const std::string replaced = standins.Replace(html);
    GumboOptions options;
    GumboOutput* output = ParseWithGumbo(replaced, options);
    Document doc;
    doc.buffer_.Reserve(html.size() + 16);
    DocumentBuilder::Copy(doc, output->document, standins);
    open.clear();
    const GumboNode* ghtml = ChildWithTag(output->document, GUMBO_TAG_HTML);
    const GumboNode* gbody = ghtml ? ChildWithTag(ghtml, GUMBO_TAG_BODY) : nullptr;
    if (gbody && doc.html_ != kNoNode && doc.body_ != kNoNode) {
        open = {doc.html_, doc.body_};
        FollowOpen(doc, gbody, doc.body_, {}, open);
    }
    gumbo_destroy_output(&options, output);
    return doc;
}

bool Document::AppendPart(std::string_view html, std::vector<NodeId>& open) {
    if (open.size() < 2 || open[0] != html_ || open[1] != body_)
        return false;
    // The context: start tags that put the parser back where the last part left it.
    std::string text = "<html><body>";
    for (size_t i = 2; i < open.size(); ++i) {
        text += '<';
        text += tag_name(tag(open[i]));
        text += '>';
    }
    const size_t context = text.size();
    StandIns standins;
    text += standins.Replace(html);
    GumboOptions options;
    GumboOutput* output = ParseWithGumbo(text, options);
    const GumboNode* ghtml = ChildWithTag(output->document, GUMBO_TAG_HTML);
    const GumboNode* gbody = ghtml ? ChildWithTag(ghtml, GUMBO_TAG_BODY) : nullptr;
    // The reopened elements, each the first element under the one before, and where
    // the new children of each begin.
    std::vector<std::pair<const GumboNode*, NodeId>> known;
    std::vector<unsigned> from;
    bool ok = gbody != nullptr;
    if (ok) {
        known.push_back({gbody, body_});
        const GumboNode* g = gbody;
        for (size_t i = 2; i < open.size() && ok; ++i) {
            unsigned index = 0;
            const GumboNode* child = FirstElementChild(g, &index);
            // A reopened element must come from its context tag, not from the page.
            ok = child && child->v.element.original_tag.data &&
                 child->v.element.original_tag.data < text.data() + context &&
                 std::string_view(gumbo_normalized_tagname(child->v.element.tag)) ==
                     tag_name(tag(open[i]));
            if (ok) {
                from.push_back(index + 1);
                known.push_back({child, open[i]});
                g = child;
            }
        }
        from.push_back(0); // the innermost: all its children are new
    }
    if (!ok) {
        gumbo_destroy_output(&options, output);
        return false;
    }
    merge_floor_ = static_cast<NodeId>(nodes_.size());
    buffer_.Reserve(html.size() + 16); // the part's text lies in one block
    // In document order: the innermost element's new children first, then outwards.
    for (size_t level = known.size(); level-- > 0;)
        DocumentBuilder::CopyChildren(*this, known[level].first->v.element.children, from[level],
                                      known[level].second, standins);
    std::vector<NodeId> now{html_, body_};
    FollowOpen(*this, gbody, body_, known, now);
    open = std::move(now);
    gumbo_destroy_output(&options, output);
    return true;
}

void Document::Reserve(size_t bytes) {
    nodes_.reserve(bytes / 64 + nodes_.size() + 16);
}

const char* TextStore::at(uint32_t offset) const {
    if (blocks_.empty())
        return "";
    if (offset >= blocks_.back().base)
        return blocks_.back().data.get() + (offset - blocks_.back().base);
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                               [](uint32_t o, const Block& b) { return o < b.base; });
    const Block& b = *(it - 1);
    return b.data.get() + (offset - b.base);
}

void TextStore::Reserve(size_t bytes) {
    if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= bytes)
        return;
    Block b;
    b.capacity = static_cast<uint32_t>(std::max<size_t>(bytes, 64 * 1024));
    b.data.reset(new char[b.capacity]); // untouched room costs no memory until written
    b.base = size_;
    blocks_.push_back(std::move(b));
}

uint32_t TextStore::Append(std::string_view text) {
    Reserve(text.size());
    Block& b = blocks_.back();
    const uint32_t offset = b.base + b.used;
    std::memcpy(b.data.get() + b.used, text.data(), text.size());
    b.used += static_cast<uint32_t>(text.size());
    size_ = b.base + b.used;
    return offset;
}

bool TextStore::AppendAdjacent(std::string_view text) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < text.size())
        return false;
    Append(text);
    return true;
}

size_t TextStore::capacity() const {
    size_t total = 0;
    for (const Block& b : blocks_)
        total += b.capacity;
    return total;
}

Document Document::Parse(std::string_view html) {
    StandIns standins;
    const std::string replaced = standins.Replace(html);
    GumboOptions options;
    GumboOutput* output = ParseWithGumbo(replaced, options);
    Document doc;
    // Most of a page is text, and never more than the page: one block takes it all.
    doc.buffer_.Reserve(html.size() + 16);
    doc.nodes_.reserve(html.size() / 64 + 16);
    DocumentBuilder::Copy(doc, output->document, standins);
    gumbo_destroy_output(&options, output);
    doc.nodes_.shrink_to_fit();
    doc.attributes_.shrink_to_fit();
    doc.atoms_of_.shrink_to_fit();
    return doc;
}

} // namespace engine
