// The page engine's document: the parsed HTML tree held in flat arrays.
//
// gumbo parses the page; its tree is copied into the arrays below and freed at once.
// Nodes are fixed-size records addressed by index; tag and attribute names are interned
// (the common ones have fixed ids, others get ids as they are met); every text node and
// every attribute value is a range into one shared character buffer, so a paragraph of
// any length is one node and one range, never an object per word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/pod_array.h"
namespace engine {

using NodeId = uint32_t;
constexpr NodeId kNoNode = 0xffffffffu;

// Interned names. TagId and AttrId values below Tag::kCount / Attr::kCount are the
// fixed ones listed here; larger values are names met in the page.
using TagId = uint16_t;
using AttrId = uint16_t;
// Interned id and class names (case-sensitive), for selector matching.
using AtomId = uint32_t;
constexpr AtomId kNoAtom = 0xffffffffu;

#define ENGINE_TAGS(X)                                                                             \
    X(a, "a")                                                                                      \
    X(abbr, "abbr")                                                                                \
    X(address, "address")                                                                          \
    X(applet, "applet")                                                                            \
    X(area, "area")                                                                                \
    X(article, "article") X(aside, "aside") X(b, "b") X(base, "base") X(big, "big") X(             \
        blockquote, "blockquote") X(body, "body") X(br, "br") X(button, "button")                  \
        X(caption, "caption") X(center, "center") X(cite, "cite") X(code, "code") X(col, "col") X( \
            colgroup, "colgroup") X(datalist, "datalist") X(dd, "dd") X(del, "del") X(details,     \
                                                                                      "details")   \
            X(dfn, "dfn") X(dir, "dir") X(div, "div") X(dl, "dl") X(dt, "dt") X(em, "em") X(       \
                embed,                                                                             \
                "embed") X(fieldset,                                                               \
                           "fieldset") X(figcaption,                                               \
                                         "figcaption") X(figure,                                   \
                                                         "figure") X(font,                         \
                                                                     "font") X(footer,             \
                                                                               "footer") X(form,   \
                                                                                           "f"     \
                                                                                           "o"     \
                                                                                           "r"     \
                                                                                           "m")    \
                X(frame,                                                                           \
                  "frame") X(frameset, "frameset") X(h1,                                           \
                                                     "h1") X(h2,                                   \
                                                             "h2") X(h3,                           \
                                                                     "h3") X(h4,                   \
                                                                             "h4") X(h5,           \
                                                                                     "h5") X(h6,   \
                                                                                             "h6") \
                    X(head,                                                                        \
                      "h"                                                                          \
                      "e"                                                                          \
                      "a"                                                                          \
                      "d") X(header,                                                               \
                             "header") X(hr,                                                       \
                                         "hr") X(html, "html")                                     \
                        X(i, "i") X(iframe, "iframe") X(                                           \
                            img,                                                                   \
                            "img") X(input,                                                        \
                                     "input") X(ins, "ins")                                        \
                            X(kbd, "kbd") X(                                                       \
                                label,                                                             \
                                "label") X(legend,                                                 \
                                           "legend") X(li,                                         \
                                                       "li") X(link, "link")                       \
                                X(listing, "listing") X(main, "main") X(                           \
                                    map,                                                           \
                                    "map") X(mark,                                                 \
                                             "mark") X(menu,                                       \
                                                       "menu") X(meta,                             \
                                                                 "me"                              \
                                                                 "t"                               \
                                                                 "a")                              \
                                    X(nav, "nav") X(nobr, "nobr") X(noscript, "noscript") X(       \
                                        object,                                                    \
                                        "object") X(ol, "ol")                                      \
                                        X(optgroup,                                                \
                                          "optgroup") X(option, "option")                          \
                                            X(p, "p") X(                                           \
                                                param,                                             \
                                                "param") X(plaintext,                              \
                                                           "plaintext") X(pre, "pre")              \
                                                X(q, "q") X(                                       \
                                                    s,                                             \
                                                    "s") X(samp,                                   \
                                                           "samp") X(script, "script")             \
                                                    X(section, "section") X(select, "select") X(   \
                                                        small,                                     \
                                                        "small") X(span,                           \
                                                                   "span") X(strike,               \
                                                                             "strike") X(strong,   \
                                                                                         "strong") \
                                                        X(style, "style") X(                       \
                                                            sub,                                   \
                                                            "sub") X(summary,                      \
                                                                     "summary") X(sup, "sup")      \
                                                            X(svg, "svg") X(                       \
                                                                table, "tabl"                      \
                                                                       "e")                        \
                                                                X(tbody, "tbody") X(td, "td") X(   \
                                                                    template_,                     \
                                                                    "t"                            \
                                                                    "e"                            \
                                                                    "m"                            \
                                                                    "p"                            \
                                                                    "l"                            \
                                                                    "a"                            \
                                                                    "t"                            \
                                                                    "e") X(textarea,               \
                                                                           "textare"               \
                                                                           "a") X(tfoot, "tfoot")  \
                                                                    X(th, "th")                    \
                                                                        X(thead,                   \
                                                                          "t"                      \
                                                                          "h"                      \
                                                                          "e"                      \
                                                                          "a"                      \
                                                                          "d") X(title,            \
                                                                                 "ti"              \
                                                                                 "tl"              \
                                                                                 "e")              \
                                                                            X(tr,                  \
                                                                              "t"                  \
                                                                              "r") X(tt, "tt")     \
                                                                                X(u, "u")          \
                                                                                    X(ul,          \
                                                                                      "u"          \
                                                                                      "l") X(var,  \
                                                                                             "v"   \
                                                                                             "a"   \
                                                                                             "r")  \
                                                                                        X(wbr,     \
                                                                                          "wb"     \
                                                                                          "r")     \
                                                                                            X(xmp, \
                                                                                              "xm" \
                                                                                              "p")

#define ENGINE_ATTRS(X)                                                                            \
    X(action, "action")                                                                            \
    X(align, "align")                                                                              \
    X(alt, "alt")                                                                                  \
    X(background, "background")                                                                    \
    X(bgcolor, "bgcolor")                                                                          \
    X(border, "border") X(cellpadding, "cellpadding") X(cellspacing, "cellspacing") X(             \
        checked, "checked") X(class_, "class") X(clear, "clear") X(color, "color") X(cols, "cols") \
        X(colspan, "colspan") X(content, "content") X(dir, "dir") X(disabled, "disabled") X(       \
            face, "face") X(for_, "for") X(frame, "frame") X(height, "height") X(hidden, "hidden") \
            X(href, "href") X(hspace, "hspace") X(http_equiv, "http-equiv") X(id, "id")            \
                X(label, "label") X(lang, "lang") X(leftmargin, "leftmargin") X(link, "link") X(   \
                    marginheight,                                                                  \
                    "marginheight") X(marginwidth, "marginwidth") X(maxlength, "maxlength")        \
                    X(media, "media") X(method, "method") X(multiple, "multiple") X(name, "name")  \
                        X(noshade, "noshade") X(nowrap, "nowrap") X(readonly, "readonly")          \
                            X(rel, "rel") X(reversed, "reversed") X(rows, "rows")                  \
                                X(rowspan, "rowspan") X(rules, "rules") X(selected, "selected") X( \
                                    size, "size") X(span,                                          \
                                                    "span") X(src, "src") X(start, "start")        \
                                    X(style, "style")                                              \
                                        X(summary, "summary") X(tabindex, "tabindex") X(           \
                                            target, "target") X(text, "text")                      \
                                            X(title, "title") X(topmargin, "topmargin")            \
                                                X(type, "type") X(valign, "valign")                \
                                                    X(value, "value") X(vlink, "vlink")            \
                                                        X(vspace, "vspace") X(width, "width")

namespace Tag {
enum : TagId {
    kUnknown = 0,
#define ENGINE_TAG_ENUM(id, name) id,
    ENGINE_TAGS(ENGINE_TAG_ENUM)
#undef ENGINE_TAG_ENUM
        kCount
};
} // namespace Tag

namespace Attr {
enum : AttrId {
    kUnknown = 0,
#define ENGINE_ATTR_ENUM(id, name) id,
    ENGINE_ATTRS(ENGINE_ATTR_ENUM)
#undef ENGINE_ATTR_ENUM
        kCount
};
} // namespace Attr

enum class NodeKind : uint8_t {
    Document, // node 0: the root, parent of the html element (and nothing else we keep)
    Element,
    Text, // character data, whitespace-only runs included; comments are dropped
};

// A range in the document's character buffer.
struct TextRange {
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct Attribute {
    AttrId name = Attr::kUnknown;
    TextRange value;
};

struct Node {
    NodeKind kind = NodeKind::Element;
    TagId tag = Tag::kUnknown; // elements only
    NodeId parent = kNoNode;
    NodeId first_child = kNoNode;
    NodeId last_child = kNoNode;
    NodeId next_sibling = kNoNode;
    NodeId prev_sibling = kNoNode;
    // Elements: attributes [first, first + count) of Document::attributes().
    // Text: the character range in Document::buffer().
    uint32_t first = 0;
    uint32_t count = 0;
    // Elements: the interned id attribute (kNoAtom without one) and the class names,
    // [class_first, class_first + class_count) of Document::class_atoms().
    AtomId id_atom = kNoAtom;
    uint32_t class_first = 0;
    uint16_t class_count = 0;
    uint16_t depth = 0; // element nesting depth; the document node is 0
};

// Text that stays where it was written: blocks that are filled and never grown, so the
// boxes and text runs built from a document point into it while the document grows.
// Offsets run on across the blocks.
class TextStore {
  public:
    uint32_t size() const { return size_; }
    const char* at(uint32_t offset) const;
    // Appends `text`; answers its offset.
    uint32_t Append(std::string_view text);
    // Appends `text` right after the last bytes; false (nothing done) when their block
    // has no room for it.
    bool AppendAdjacent(std::string_view text);
    // The next bytes written go to a block with room for at least `bytes` more.
    void Reserve(size_t bytes);
    size_t capacity() const;

  private:
    struct Block {
        std::unique_ptr<char[]> data;
        uint32_t base = 0, used = 0, capacity = 0;
    };
    std::vector<Block> blocks_;
    uint32_t size_ = 0;
};

class Document {
  public:
    Document();

    // Parses a whole HTML page (UTF-8). Never fails: anything gumbo accepts gives a tree
    // with at least html, head and body. Nesting deeper than kMaxDepth is flattened: the
    // children of a node that deep become its siblings, so no walk recurses without end.
    static Document Parse(std::string_view html);
    static constexpr uint16_t kMaxDepth = 512;

    // A page parsed in parts, as it arrives. ParseFirst parses the first part as a whole
    // page; AppendPart parses the next one as the parser would have gone on: behind start
    // tags that reopen the elements still open where the last part ended, whose
    // counterparts here receive what the parser puts under them. Both set `open` to the
    // elements open at the part's end, html and body first, then each open element
    // inside the last. AppendPart answers false (and adds nothing) when the part cannot
    // go on from `open`; the page must then be parsed whole.
    static Document ParseFirst(std::string_view html, std::vector<NodeId>& open);
    bool AppendPart(std::string_view html, std::vector<NodeId>& open);
    // Room for a page of `bytes`, so the arrays grow once instead of by doubling.
    void Reserve(size_t bytes);

    size_t size() const { return nodes_.size(); }
    const Node& node(NodeId id) const { return nodes_[id]; }
    const PodArray<Node>& nodes() const { return nodes_; }
    NodeId root() const { return 0; }
    NodeId html() const { return html_; } // the root element
    NodeId head() const { return head_; }
    NodeId body() const { return body_; }

    bool is_element(NodeId id) const { return nodes_[id].kind == NodeKind::Element; }
    bool is_text(NodeId id) const { return nodes_[id].kind == NodeKind::Text; }
    TagId tag(NodeId id) const { return nodes_[id].tag; }
    std::string_view text(NodeId id) const; // "" for elements

    // Children in order: for (NodeId c : doc.children(n)) ...
    class ChildIterator {
      public:
        ChildIterator(const Document* d, NodeId n) : doc_(d), node_(n) {}
        NodeId operator*() const { return node_; }
        ChildIterator& operator++() {
            node_ = doc_->nodes_[node_].next_sibling;
            return *this;
        }
        bool operator!=(const ChildIterator& o) const { return node_ != o.node_; }
        bool operator==(const ChildIterator& o) const { return node_ == o.node_; }

      private:
        const Document* doc_;
        NodeId node_;
    };
    struct Children {
        const Document* doc;
        NodeId first;
        ChildIterator begin() const { return {doc, first}; }
        ChildIterator end() const { return {doc, kNoNode}; }
    };
    Children children(NodeId id) const { return {this, nodes_[id].first_child}; }

    // Element attributes.
    const Attribute* attributes_begin(NodeId id) const;
    const Attribute* attributes_end(NodeId id) const;
    std::optional<std::string_view> attr(NodeId id, AttrId name) const;
    bool has_attr(NodeId id, AttrId name) const { return attr(id, name).has_value(); }
    std::string_view value(const Attribute& a) const {
        return {buffer_.at(a.value.offset), a.value.length};
    }

    // Class names of an element, as atoms.
    const AtomId* classes_begin(NodeId id) const {
        return atoms_of_.data() + nodes_[id].class_first;
    }
    const AtomId* classes_end(NodeId id) const {
        return classes_begin(id) + nodes_[id].class_count;
    }
    bool has_class(NodeId id, AtomId atom) const;

    // Names. Lookups give Tag::kUnknown / Attr::kUnknown / kNoAtom for names the page
    // never used (so a selector naming them matches nothing).
    std::string_view tag_name(TagId tag) const;
    std::string_view attr_name(AttrId attr) const;
    std::string_view atom_name(AtomId atom) const;
    TagId find_tag(std::string_view lower_name) const;
    AttrId find_attr(std::string_view lower_name) const;
    AtomId find_atom(std::string_view name) const;

    // How many names beyond the fixed ones the page has used (tags, attributes, ids and
    // classes): what a style sheet's selectors were bound against.
    size_t name_count() const { return extra_tags_.size() + extra_attrs_.size() + atoms_.size(); }

    // The characters of every text node and attribute value.
    const TextStore& buffer() const { return buffer_; }

    // Bytes the document holds, arrays and tables included.
    size_t memory_bytes() const;

    // Building, for the parser and for tests that make trees by hand.
    NodeId AddElement(NodeId parent, std::string_view lower_tag);
    NodeId AddText(NodeId parent, std::string_view text);
    void AddAttribute(NodeId element, std::string_view lower_name, std::string_view value);

  private:
    friend class DocumentBuilder;
    NodeId Append(NodeId parent, Node node);
    TagId InternTag(std::string_view lower_name);
    AttrId InternAttr(std::string_view lower_name);
    AtomId InternAtom(std::string_view name);
    void IndexAttribute(NodeId element, AttrId name, TextRange value);

    PodArray<Node> nodes_;
    PodArray<Attribute> attributes_;
    PodArray<AtomId> atoms_of_; // class atoms of all elements
    TextStore buffer_;
    // Names beyond the fixed ones, in id order, and their lookup tables.
    std::vector<std::string> extra_tags_, extra_attrs_, atoms_;
    std::unordered_map<std::string, TagId> tag_ids_;
    std::unordered_map<std::string, AttrId> attr_ids_;
    std::unordered_map<std::string, AtomId> atom_ids_;
    NodeId html_ = kNoNode, head_ = kNoNode, body_ = kNoNode;
    // Text joins the node before it only from this node on: a part never extends the
    // text of one parsed before.
    NodeId merge_floor_ = 0;
};

} // namespace engine
