// Builds the box tree of a styled document: boxes for elements, text, list markers and
// generated content, with the CSS counters and list numbering in scope as it walks.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/engine/box_tree.h"
#include "platform/engine/list_markers.h"

namespace engine {

namespace {

// BuildBoxTree lets one Builder walk the document depth first, then passes the raw tree to
// NormalizeBoxTree. An element's box is added first; Element then fills it, and Children adds a
// box for each child it keeps and recurses. The counters and the pending ::first-letter style are
// shared by the whole walk and change as it goes, so markers, generated text and document text
// have to be made in document order. Boxes hold plain pointers to the computed styles, so the
// styles must outlive the returned tree.
int ParseInt(std::string_view s, int fallback) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n'))
        s.remove_prefix(1);
    // std::from_chars takes a minus sign but no plus sign, so the plus is skipped by hand.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing characters are ignored, so "12px" gives 12. Empty text, text without digits and a
    // number too large for int give the fallback.
    return ec == std::errc() && p != s.data() ? v : fallback;
}

// CSS counters in scope while the tree is walked: each instance belongs to the element
// whose parent bounds its scope.
struct Counters {
    struct Instance {
        std::string name;
        int value;
        NodeId scope; // the parent of the element that created it
    };
    // Used as a stack with the innermost instance last. Pointers from Find go stale once an
    // instance is pushed.
    std::vector<Instance> live;
    // Searches from the back, so an inner list's counter hides an outer one of the same name.
    Instance* Find(std::string_view name) {
        for (auto it = live.rbegin(); it != live.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    void Reset(std::string_view name, int value, NodeId scope) {
        // A reset by a sibling replaces the sibling's instance instead of nesting.
        for (auto it = live.rbegin(); it != live.rend() && it->scope == scope; ++it)
            if (it->name == name) {
                it->value = value;
                return;
            }
        live.push_back({std::string(name), value, scope});
    }
    // Without an instance in scope this acts like a reset to 0 followed by the step: incrementing
    // by 2 creates a counter that holds 2.
    void Increment(std::string_view name, int by, NodeId scope) {
        if (Instance* c = Find(name))
            c->value += by;
        else
            live.push_back({std::string(name), by, scope});
    }
    void Set(std::string_view name, int value, NodeId scope) {
        if (Instance* c = Find(name))
            c->value = value;
        else
            live.push_back({std::string(name), value, scope});
    }
    // Counters the element itself created carry its parent as scope, so they survive here and stay
    // visible to its later siblings.
    void Leave(NodeId element) {
        // Instances created by this element's children go when it ends.
        while (!live.empty() && live.back().scope == element)
            live.pop_back();
    }
    // Joins the values of all nested instances, outermost first: 2 and 3 with separator "." give
    // "2.3" in decimal. With no instance the text is that of 0.
    std::string All(std::string_view name, std::string_view sep, ListStyleType type) const {
        std::string out;
        for (const Instance& c : live)
            if (c.name == name) {
                if (!out.empty())
                    out += sep;
                out += CounterText(type, c.value);
            }
        return out.empty() ? CounterText(type, 0) : out;
    }
};

class Builder {
  public:
    Builder(const Document& d, const DocumentStyles& s, BoxTree& t) : doc(d), styles(s), tree(t) {}

    // Leaves the tree empty when there is no styled root or the root is display: none; normalizing
    // an empty tree does nothing.
    void Build() {
        NodeId html = doc.html();
        if (html == kNoNode || !styles.style(html))
            return;
        const ComputedStyle* s = styles.style(html);
        if (s->display == Display::None)
            return;
        // The root is a block whatever its display value. It becomes box 0, where the normalizer
        // starts.
        BoxId root = tree.Add(kNoBox, BoxKind::Block, s, html);
        Element(html, root);
    }

  private:
    const Document& doc;
    const DocumentStyles& styles;
    BoxTree& tree;
    Counters counters;
    // A ::first-letter style waiting for the first text of its block.
    const ComputedStyle* first_letter_ = nullptr;
    // When this element ends, a style still pending is dropped so that it can't reach text outside
    // the block.
    NodeId first_letter_owner_ = kNoNode;

    // The reference points into the tree's box array, which can move when a box is added, so don't
    // hold it across an Add.
    Box& B(BoxId id) { return tree.box(id); }

    static BoxKind KindFor(const ComputedStyle& s, TagId tag) {
        // Pictures and form controls are drawn by the pane at a size it gives; a button's
        // label is part of its control, not laid out as text beside it.
        if (tag == Tag::img || tag == Tag::input || tag == Tag::select || tag == Tag::textarea ||
            tag == Tag::button || tag == Tag::iframe || tag == Tag::embed || tag == Tag::object)
            return BoxKind::Replaced;
        // Floating and out-of-flow boxes with an inline or inline-block display become blocks.
        const bool blockify = s.is_floating() || s.is_out_of_flow();
        switch (s.display) {
        case Display::Inline:
            if (tag == Tag::br)
                return BoxKind::LineBreak;
            return blockify ? BoxKind::Block : BoxKind::Inline;
        case Display::InlineBlock:
            return blockify ? BoxKind::Block : BoxKind::InlineBlock;
        // Inline and block-level tables share one kind; Children sets kInlineLevel to keep them
        // apart. Flex and grid work the same way.
        case Display::Table:
        case Display::InlineTable:
            return BoxKind::Table;
        case Display::TableRowGroup:
        case Display::TableHeaderGroup:
        case Display::TableFooterGroup:
            return BoxKind::TableRowGroup;
        case Display::TableRow:
            return BoxKind::TableRow;
        case Display::TableCell:
            return BoxKind::TableCell;
        case Display::Flex:
        case Display::InlineFlex:
            return BoxKind::Flex;
        case Display::Grid:
        case Display::InlineGrid:
            return BoxKind::Grid;
        // Captions end up here as well: FixTable recognizes them as blocks whose display is
        // TableCaption.
        default:
            return BoxKind::Block;
        }
    }

    // The order counts: with a reset to 0, a step of 2 and a set to 7 on one element, the counter
    // goes 0, 2, 7.
    void ApplyCounters(NodeId e, const ComputedStyle& s) {
        const NodeId scope = doc.node(e).parent;
        for (const CounterChange& c : s.counter_reset)
            counters.Reset(c.name, c.value, scope);
        for (const CounterChange& c : s.counter_increment)
            counters.Increment(c.name, c.value, scope);
        for (const CounterChange& c : s.counter_set)
            counters.Set(c.name, c.value, scope);
    }

    std::string ContentText(NodeId e, const ComputedStyle& s) {
        std::string out;
        for (const ContentItem& item : s.content) {
            switch (item.kind) {
            case ContentItem::kString:
                out += item.text;
                break;
            case ContentItem::kCounter: {
                // A counter that isn't in scope prints as 0 and isn't created.
                Counters::Instance* c = counters.Find(item.text);
                out += CounterText(item.style, c ? c->value : 0);
                break;
            }
            case ContentItem::kCounters:
                out += counters.All(item.text, item.separator, item.style);
                break;
            case ContentItem::kAttr: {
                AttrId a = doc.find_attr(item.text);
                if (a != Attr::kUnknown)
                    if (auto v = doc.attr(e, a))
                        out += *v;
                break;
            }
            case ContentItem::kOpenQuote:
                out += "\u201c";
                break;
            case ContentItem::kCloseQuote:
                out += "\u201d";
                break;
            case ContentItem::kUrl:
                break;
            }
        }
        return out;
    }

    void Pseudo(NodeId e, BoxId parent, engine::Pseudo which) {
        const ComputedStyle* ps = styles.pseudo(e, which);
        if (!ps || ps->content_none || ps->display == Display::None)
            return;
        // Runs before the text is composed, so a counter stepped by the pseudo-element shows the
        // new value in its own content.
        ApplyCounters(e, *ps);
        std::string text = ContentText(e, *ps);
        // The span tag matches none of the special tags in KindFor, so the style alone decides the
        // kind.
        BoxKind kind = KindFor(*ps, Tag::span);
        // The box is added even when the text is empty, since its style may still give it a size,
        // a border or a clearing effect.
        BoxId b = tree.Add(parent, kind, ps, kNoNode);
        if (!text.empty())
            tree.AddText(b, ps, tree.Own(std::move(text)));
    }

    void ListMarker(NodeId e, BoxId item, const ComputedStyle& s) {
        // The list-item counter: the list sets it up, each item steps it.
        int value = 1;
        NodeId list = doc.node(e).parent;
        if (auto v = doc.attr(e, Attr::value)) {
            // Later items count on from here: after value="5" the next item is 6. An unreadable
            // value counts as 1.
            value = ParseInt(*v, 1);
            counters.Set("list-item", value, list);
        } else if (Counters::Instance* c = counters.Find("list-item")) {
            c->value += ListStep(list);
            value = c->value;
        } else {
            // A list item outside any list starts at 1. The counter is scoped to its parent, so
            // the next such sibling becomes 2.
            counters.Reset("list-item", 1, list);
        }
        if (Counters::Instance* c = counters.Find("list-item"))
            value = c->value;
        const ComputedStyle* ms = styles.pseudo(e, engine::Pseudo::Marker);
        if (!ms)
            ms = &s;
        std::string text;
        if (ms != &s && !ms->content_none)
            text = ContentText(e, *ms);
        else
            text = MarkerText(s.list_style_type, value);
        // No text means no marker box at all.
        if (text.empty())
            return;
        BoxId m = tree.Add(item, BoxKind::Marker, ms, kNoNode);
        // For a marker, data is the index of its text, so it has to be read before push_text
        // appends the text.
        B(m).data = uint32_t(tree.texts_size());
        tree.push_text(tree.Own(std::move(text)));
    }

    int ListStep(NodeId list) {
        return list != kNoNode && doc.is_element(list) && doc.has_attr(list, Attr::reversed) ? -1
                                                                                             : 1;
    }

    void StartList(NodeId e) {
        TagId t = doc.tag(e);
        if (t != Tag::ol && t != Tag::ul && t != Tag::menu && t != Tag::dir)
            return;
        // Scoping to the list's parent gives a list nested in an item its own instance. It goes
        // when that item ends, and the outer numbering continues.
        const NodeId scope = doc.node(e).parent;
        const bool reversed = doc.has_attr(e, Attr::reversed);
        int start;
        if (auto v = doc.attr(e, Attr::start)) {
            start = ParseInt(*v, 1);
        } else if (reversed) {
            // Without a start attribute a reversed list starts at its number of li children: three
            // items set the counter to 4 and then print 3, 2, 1.
            start = 0;
            for (NodeId c : doc.children(e))
                if (doc.is_element(c) && doc.tag(c) == Tag::li)
                    ++start;
        } else {
            start = 1;
        }
        // The first item steps the counter onto `start`.
        counters.Reset("list-item", reversed ? start + 1 : start - 1, scope);
    }

    // The column widths of a table's <colgroup> and <col> children: a group with columns
    // gives its width to those without one, a group without columns spans `span`.
    void ColumnWidths(NodeId table, BoxId b) {
        std::vector<Length> widths;
        // The span is kept within 1 to 1000, so span="0" counts as one column.
        auto span = [&](NodeId n) {
            auto v = doc.attr(n, Attr::span);
            return std::clamp(v ? ParseInt(*v, 1) : 1, 1, 1000);
        };
        auto add = [&](NodeId n, Length fallback) {
            const ComputedStyle* cs = styles.style(n);
            // A hidden column adds no entry, so the widths after it move up by one.
            if (!cs || cs->display == Display::None)
                return;
            Length w = cs->width.is_auto() ? fallback : cs->width;
            // Pushes one entry per spanned column: span="3" adds three equal widths. The limit of
            // 1000 holds for the whole table, not just for one element.
            for (int k = span(n); k > 0 && widths.size() < 1000; --k)
                widths.push_back(w);
        };
        for (NodeId c : doc.children(table)) {
            if (!doc.is_element(c))
                continue;
            if (doc.tag(c) == Tag::col) {
                add(c, Length::Auto());
            } else if (doc.tag(c) == Tag::colgroup) {
                const ComputedStyle* gs = styles.style(c);
                const Length group = gs ? gs->width : Length::Auto();
                bool cols = false;
                for (NodeId k : doc.children(c))
                    if (doc.is_element(k) && doc.tag(k) == Tag::col) {
                        add(k, group);
                        // Once a group has a col child its own span is ignored, even if that child
                        // is hidden.
                        cols = true;
                    }
                if (!cols)
                    add(c, Length::Auto());
            }
        }
        bool any = false;
        for (const Length& w : widths)
            any = any || !w.is_auto();
        // When every width is auto there is nothing to tell layout, so nothing is stored.
        if (any)
            tree.SetColumnWidths(b, std::move(widths));
    }

    void Element(NodeId e, BoxId b) {
        // This refers to the style, not to the box, so it stays valid while boxes are added below.
        const ComputedStyle& s = *B(b).style;
        if (B(b).kind == BoxKind::Table)
            ColumnWidths(e, b);
        // Comes before StartList, whose own reset of "list-item" then replaces the value a
        // counter-reset on the same list gave it.
        ApplyCounters(e, s);
        StartList(e);
        if (s.display == Display::ListItem)
            ListMarker(e, b, s);
        if (B(b).kind == BoxKind::TableCell) {
            int colspan =
                std::clamp(ParseInt(doc.attr(e, Attr::colspan).value_or("1"), 1), 1, 1000);
            int rowspan =
                std::clamp(ParseInt(doc.attr(e, Attr::rowspan).value_or("1"), 1), 0, 65534);
            // Colspan goes in the upper 16 bits and rowspan in the lower: 2 and 3 give 0x00020003.
            // The limits above keep both within 16 bits, and FixRow packs anonymous cells the same
            // way. A rowspan of 0 is stored as the largest span.
            B(b).data = uint32_t(colspan) << 16 | uint32_t(rowspan == 0 ? 65534 : rowspan);
        }
        const BoxKind kind = B(b).kind;
        const bool container =
            kind == BoxKind::Block || kind == BoxKind::InlineBlock || kind == BoxKind::TableCell;
        if (container)
            if (const ComputedStyle* fl = styles.pseudo(e, engine::Pseudo::FirstLine))
                tree.SetFirstLineStyle(b, fl);
        // A style already pending from an outer block wins; the inner block's own is then not
        // taken up.
        if (container && !first_letter_)
            if (const ComputedStyle* fl = styles.pseudo(e, engine::Pseudo::FirstLetter)) {
                first_letter_ = fl;
                first_letter_owner_ = e;
            }
        if (kind == BoxKind::Replaced) {
            first_letter_ = nullptr; // the first line starts with a picture or control
        } else {
            Pseudo(e, b, engine::Pseudo::Before);
            Children(e, b);
            Pseudo(e, b, engine::Pseudo::After);
        }
        if (first_letter_owner_ == e)
            first_letter_ = nullptr;
        // Has to follow the ::after box, whose content may still print counters created by the
        // children.
        counters.Leave(e);
    }

    // The ::first-letter box: the first letter of the first text, with the punctuation
    // around it, in a box of its own between the white space before and the rest.
    bool FirstLetter(BoxId parent, std::string_view text, NodeId node) {
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t' ||
                                   text[i] == '\r' || text[i] == '\f'))
            ++i;
        // White space alone doesn't use up the style: it stays pending for the next text, and the
        // caller adds this text as usual.
        if (i == text.size())
            return false;
        auto punct = [&](size_t at) {
            // strchr also finds the terminating zero of its string, so a zero byte in the text is
            // ruled out separately.
            return at < text.size() && std::strchr("\"'([{.,:;!?-", text[at]) && text[at] != 0;
        };
        auto next_cp = [&](size_t at) {
            ++at;
            // Skips UTF-8 continuation bytes so that a character of several bytes isn't cut in
            // two.
            while (at < text.size() && (uint8_t(text[at]) & 0xc0) == 0x80)
                ++at;
            return at;
        };
        // For the text "Hello" with its quotes, the opening quote and the H go into the letter
        // box, and ello with the closing quote becomes the rest.
        size_t start = i;
        while (punct(i))
            ++i;
        if (i < text.size())
            i = next_cp(i);
        while (punct(i))
            ++i;
        const ComputedStyle* fs = first_letter_;
        first_letter_ = nullptr;
        if (start > 0)
            tree.AddText(parent, B(parent).style, text.substr(0, start), node);
        // The letter box belongs to no node, but its text keeps the text node, as do the pieces
        // before and after it.
        BoxId letter = tree.Add(parent, KindFor(*fs, Tag::span), fs, kNoNode);
        tree.AddText(letter, fs, text.substr(start, i - start), node);
        if (i < text.size())
            tree.AddText(parent, B(parent).style, text.substr(i), node);
        return true;
    }

    void Children(NodeId e, BoxId parent) {
        for (NodeId c : doc.children(e)) {
            if (doc.is_text(c)) {
                std::string_view text = doc.text(c);
                if (first_letter_ && FirstLetter(parent, text, c))
                    continue;
                if (!text.empty())
                    tree.AddText(parent, B(parent).style, text, c);
                continue;
            }
            if (!doc.is_element(c))
                continue;
            const ComputedStyle* s = styles.style(c);
            // Columns get no box; ColumnWidths has already read their widths from the table's
            // children.
            if (!s || s->display == Display::None || s->display == Display::TableColumn ||
                s->display == Display::TableColumnGroup)
                continue;
            if (s->display == Display::Contents) {
                // The element gets no box of its own, so its children attach straight to the box
                // around it.
                Children(c, parent);
                continue;
            }
            BoxKind kind = KindFor(*s, doc.tag(c));
            BoxId b = tree.Add(parent, kind, s, c);
            // KindFor drops the difference between inline and block-level here. The flag lets the
            // normalizer treat the box as inline content, which a floating or out-of-flow box
            // never is.
            if ((s->display == Display::InlineTable || s->display == Display::InlineFlex ||
                 s->display == Display::InlineGrid) &&
                !s->is_floating() && !s->is_out_of_flow())
                B(b).flags |= Box::kInlineLevel;
            Element(c, b);
        }
    }
};

} // namespace

BoxTree BuildBoxTree(const Document& document, const DocumentStyles& styles) {
    BoxTree tree;
    Builder(document, styles, tree).Build();
    // Must wait until the walk is done: it relinks children, splits inline boxes and adds
    // anonymous ones, while the builder relies on the raw tree.
    NormalizeBoxTree(tree);
    return tree;
}

} // namespace engine
