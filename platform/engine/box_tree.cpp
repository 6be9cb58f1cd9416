// Builds the box tree from the styled document.
#include "platform/engine/box_tree.h"

#include <algorithm>

namespace engine {

BoxTree::BoxTree() = default;
BoxTree::~BoxTree() = default;
BoxTree::BoxTree(BoxTree&&) noexcept = default;
BoxTree& BoxTree::operator=(BoxTree&&) noexcept = default;

BoxId BoxTree::Add(BoxId parent, BoxKind kind, const ComputedStyle* style, NodeId node) {
    Box b;
    b.kind = kind;
    b.style = style;
    b.node = node;
    b.parent = parent;
    const BoxId id = BoxId(boxes_.size());
    boxes_.push_back(b);
    if (parent != kNoBox) {
        Box& p = boxes_[parent];
        if (p.last_child == kNoBox)
            p.first_child = id;
        else
            boxes_[p.last_child].next_sibling = id;
        p.last_child = id;
    }
    return id;
}

BoxId BoxTree::AddText(BoxId parent, const ComputedStyle* style, std::string_view text,
                       NodeId node) {
    BoxId id = Add(parent, BoxKind::Text, style, node);
    boxes_[id].data = uint32_t(texts_.size());
    texts_.push_back(text);
    return id;
}

std::string_view BoxTree::Own(std::string text) {
    owned_.push_back(std::make_unique<std::string>(std::move(text)));
    return *owned_.back();
}

void InheritFrom(ComputedStyle& s, const ComputedStyle& ps) {
    s.visibility = ps.visibility;
    s.font_family = ps.font_family;
    s.font_size = ps.font_size;
    s.font_weight = ps.font_weight;
    s.font_style = ps.font_style;
    s.font_variant = ps.font_variant;
    s.line_height = ps.line_height;
    s.color = ps.color;
    s.text_align = ps.text_align;
    s.direction = ps.direction;
    s.text_indent = ps.text_indent;
    s.text_decorations_in_effect = ps.text_decorations_in_effect;
    s.text_decoration_color = ps.text_decoration_color;
    s.text_transform = ps.text_transform;
    s.white_space = ps.white_space;
    s.overflow_wrap = ps.overflow_wrap;
    s.word_break = ps.word_break;
    s.hyphens = ps.hyphens;
    s.letter_spacing = ps.letter_spacing;
    s.word_spacing = ps.word_spacing;
    s.list_style_type = ps.list_style_type;
    s.list_style_position = ps.list_style_position;
    s.border_collapse = ps.border_collapse;
    s.border_spacing_h = ps.border_spacing_h;
    s.border_spacing_v = ps.border_spacing_v;
    s.caption_side = ps.caption_side;
    s.cursor = ps.cursor;
}

const ComputedStyle* BoxTree::AnonymousStyle(const ComputedStyle* parent, Display display) {
    for (auto& [p, s] : anon_styles_)
        if (p == parent && s->display == display)
            return s.get();
    auto s = std::make_unique<ComputedStyle>();
    InheritFrom(*s, *parent);
    s->display = display;
    const ComputedStyle* out = s.get();
    anon_styles_.emplace_back(parent, std::move(s));
    return out;
}

const ComputedStyle* BoxTree::FirstLineTextStyle(const ComputedStyle* text,
                                                 const ComputedStyle* owner,
                                                 const ComputedStyle* first_line) {
    for (const DerivedFirstLine& d : first_line_text_)
        if (d.text == text && d.first_line == first_line)
            return d.style.get();
    auto style = std::make_unique<ComputedStyle>(*text);
    ComputedStyle& s = *style;
    // What the text inherited unchanged from the owner follows the ::first-line rules;
    // what it (or an element between) sets itself stays.
    auto take = [&](auto member) {
        if (text->*member == owner->*member)
            s.*member = first_line->*member;
    };
    take(&ComputedStyle::color);
    take(&ComputedStyle::font_family);
    take(&ComputedStyle::font_size);
    take(&ComputedStyle::font_weight);
    take(&ComputedStyle::font_style);
    take(&ComputedStyle::font_variant);
    take(&ComputedStyle::letter_spacing);
    take(&ComputedStyle::word_spacing);
    take(&ComputedStyle::text_transform);
    first_line_text_.push_back({text, first_line, std::move(style)});
    return first_line_text_.back().style.get();
}

size_t BoxTree::memory_bytes() const {
    size_t n = boxes_.capacity() * sizeof(Box) + texts_.capacity() * sizeof(std::string_view) +
               lines_.capacity() * sizeof(LineBox) + fragments_.capacity() * sizeof(Fragment) +
               runs_.memory_bytes();
    for (const auto& s : owned_)
        n += sizeof(std::string) + s->capacity();
    n += anon_styles_.size() * sizeof(ComputedStyle);
    n += first_line_text_.size() * sizeof(ComputedStyle);
    return n;
}

namespace {

bool CollapsesSpace(WhiteSpace ws) {
    return ws == WhiteSpace::Normal || ws == WhiteSpace::Nowrap || ws == WhiteSpace::PreLine;
}

bool AllSpace(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return false;
    return true;
}

// Puts a raw tree into the shape layout expects.
class Normalizer {
  public:
    explicit Normalizer(BoxTree& t) : tree(t) {}

    void Run() {
        if (tree.size() == 0)
            return;
        Subtrees({0});
    }

    // Shapes the boxes added from `first_new` on, and then the block containers of
    // `grown` (innermost first), which gained them as children. Boxes before
    // `first_new` are in shape already and stay as they are, but for an inline run at
    // the end of a grown container: new inline content that follows it joins it, so a
    // line goes on across the join. False when a grown box is no block container.
    bool Appended(BoxId first_new, const std::vector<BoxId>& grown) {
        std::vector<BoxId> roots;
        for (BoxId id = first_new; id < tree.size(); ++id)
            if (B(id).parent == kNoBox || B(id).parent < first_new)
                roots.push_back(id);
        Subtrees(roots);
        for (BoxId g : grown) {
            if (B(g).kind != BoxKind::Block)
                return false;
            JoinInlineRun(g, first_new);
            B(g).flags &= uint8_t(~Box::kInlineContent);
            FixBlockContainer(g);
        }
        return true;
    }

  private:
    void JoinInlineRun(BoxId g, BoxId first_new) {
        // The last old child an anonymous block of inline content, new inline ones after.
        BoxId last_old = kNoBox;
        for (BoxId c = B(g).first_child; c != kNoBox && c < first_new; c = B(c).next_sibling)
            last_old = c;
        if (last_old == kNoBox || !B(last_old).anonymous() || !B(last_old).inline_content())
            return;
        std::vector<BoxId> moved, rest;
        bool joining = true;
        for (BoxId c = B(last_old).next_sibling; c != kNoBox; c = B(c).next_sibling) {
            if (joining && (InlineLevel(c) || OutOfFlow(c)))
                moved.push_back(c);
            else {
                joining = false;
                rest.push_back(c);
            }
        }
        if (moved.empty())
            return;
        std::vector<BoxId> inner = Kids(last_old);
        inner.insert(inner.end(), moved.begin(), moved.end());
        Relink(last_old, inner);
        std::vector<BoxId> outer;
        for (BoxId c = B(g).first_child; c != kNoBox; c = B(c).next_sibling) {
            outer.push_back(c);
            if (c == last_old)
                break;
        }
        outer.insert(outer.end(), rest.begin(), rest.end());
        Relink(g, outer);
    }

    void Subtrees(const std::vector<BoxId>& roots) {
        // Post-order: children are in shape before their parent looks at them.
        std::vector<BoxId> order, stack(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            BoxId id = stack.back();
            stack.pop_back();
            order.push_back(id);
            for (BoxId c = B(id).first_child; c != kNoBox; c = B(c).next_sibling)
                stack.push_back(c);
        }
        // Boxes inside a fixed box are painted against the window.
        for (BoxId id : order) {
            Box& b = B(id);
            const bool parent_fixed =
                b.parent != kNoBox && (B(b.parent).flags & Box::kFixedSubtree);
            if (parent_fixed || (OwnsBoxStyle(b) && b.style->position == Position::Fixed))
                b.flags |= Box::kFixedSubtree;
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            BoxId b = *it;
            switch (B(b).kind) {
            case BoxKind::Block:
            case BoxKind::InlineBlock:
            case BoxKind::TableCell:
                FixBlockContainer(b);
                break;
            case BoxKind::Inline:
                FixInline(b);
                break;
            case BoxKind::Table:
                FixTable(b);
                break;
            case BoxKind::TableRowGroup:
                FixRowGroup(b);
                break;
            case BoxKind::TableRow:
                FixRow(b);
                break;
            case BoxKind::Flex:
            case BoxKind::Grid:
                FixFlex(b);
                break;
            default:
                break;
            }
        }
    }

    BoxTree& tree;
    Box& B(BoxId id) { return tree.box(id); }

    bool InlineLevel(BoxId id) {
        const Box& b = B(id);
        if (BoxFloats(b) || BoxOutOfFlow(b))
            return false;
        switch (b.kind) {
        case BoxKind::Inline:
        case BoxKind::Text:
        case BoxKind::LineBreak:
        case BoxKind::InlineBlock:
        case BoxKind::Replaced:
            return true;
        case BoxKind::Marker:
            return b.style->list_style_position == ListStylePosition::Inside;
        case BoxKind::Table:
        case BoxKind::Flex:
        case BoxKind::Grid:
            return b.flags & Box::kInlineLevel;
        default:
            return false;
        }
    }
    bool OutOfFlow(BoxId id) {
        const Box& b = B(id);
        return BoxFloats(b) || BoxOutOfFlow(b);
    }
    bool Collapsible(BoxId id) {
        const Box& b = B(id);
        return b.kind == BoxKind::Text && CollapsesSpace(b.style->white_space) &&
               AllSpace(tree.text_of(id));
    }

    std::vector<BoxId> Kids(BoxId id) {
        std::vector<BoxId> out;
        for (BoxId c = B(id).first_child; c != kNoBox; c = B(c).next_sibling)
            out.push_back(c);
        return out;
    }
    void Relink(BoxId parent, const std::vector<BoxId>& kids) {
        Box& p = B(parent);
        p.first_child = p.last_child = kNoBox;
        for (BoxId k : kids) {
            B(k).parent = parent;
            B(k).next_sibling = kNoBox;
            if (p.last_child == kNoBox)
                B(parent).first_child = k;
            else
                B(B(parent).last_child).next_sibling = k;
            B(parent).last_child = k;
        }
    }
    // Moves `kids` under a new anonymous box of `kind` appended to the array.
    BoxId Wrap(BoxId parent, BoxKind kind, Display display, const std::vector<BoxId>& kids) {
        BoxId a = tree.Add(kNoBox, kind, tree.AnonymousStyle(B(parent).style, display));
        B(a).flags |= Box::kAnonymous | (B(parent).flags & Box::kFixedSubtree);
        B(a).parent = parent;
        Relink(a, kids);
        return a;
    }

    // An inline box holding blocks is split around them: the inline content before,
    // between and after the blocks goes into pieces of the box (its element and style),
    // and the pieces and the blocks take the box's place in its parent, whose own fix-up
    // then puts the pieces into anonymous blocks (or splits it in turn, when it is an
    // inline box too). Only the first piece has the box's start edge, only the last its
    // end edge. Under a flex or grid container the box is an item: it becomes a block.
    void FixInline(BoxId id) {
        bool has_block = false;
        for (BoxId c = B(id).first_child; c != kNoBox; c = B(c).next_sibling)
            has_block = has_block || (!InlineLevel(c) && !OutOfFlow(c));
        if (!has_block)
            return;
        const BoxId parent = B(id).parent;
        if (parent == kNoBox || B(parent).kind == BoxKind::Flex ||
            B(parent).kind == BoxKind::Grid) {
            B(id).kind = BoxKind::Block;
            FixBlockContainer(id);
            return;
        }
        const std::vector<BoxId> kids = Kids(id);
        std::vector<BoxId> seq, run; // what takes the box's place; the current piece's kids
        bool before_block = true;    // no block met yet: the piece is the box itself
        auto flush = [&](bool last) {
            bool only_space = true;
            for (BoxId r : run)
                only_space = only_space && Collapsible(r);
            if (!before_block && !last && only_space) {
                run.clear(); // nothing but white space between two blocks
                return;
            }
            BoxId piece = id;
            if (!before_block) {
                piece = tree.Add(kNoBox, BoxKind::Inline, B(id).style, B(id).node);
                B(piece).flags |= uint8_t(Box::kSplitBefore | (B(id).flags & Box::kFixedSubtree));
                B(piece).parent = parent;
            }
            if (!last)
                B(piece).flags |= Box::kSplitAfter;
            Relink(piece, run);
            seq.push_back(piece);
            run.clear();
        };
        for (BoxId k : kids) {
            if (InlineLevel(k) || OutOfFlow(k)) {
                run.push_back(k);
                continue;
            }
            // A block: the piece before it ends here (the first is the box itself, empty
            // or not; one between blocks only when it holds more than white space).
            if (before_block || !run.empty())
                flush(false);
            before_block = false;
            seq.push_back(k);
        }
        flush(true);
        std::vector<BoxId> siblings;
        for (BoxId c = B(parent).first_child; c != kNoBox; c = B(c).next_sibling) {
            if (c == id)
                siblings.insert(siblings.end(), seq.begin(), seq.end());
            else
                siblings.push_back(c);
        }
        Relink(parent, siblings);
    }

    // A block container holds either only inline-level content or only block-level
    // boxes: inline runs beside blocks go into anonymous blocks, and runs of nothing but
    // collapsible white space go away.
    void FixBlockContainer(BoxId id) {
        std::vector<BoxId> kids = Kids(id);
        bool any_block = false;
        for (BoxId k : kids)
            if (!InlineLevel(k) && !OutOfFlow(k) && !(B(k).kind == BoxKind::Marker))
                any_block = true;
        if (!any_block) {
            B(id).flags |= Box::kInlineContent;
            return;
        }
        std::vector<BoxId> out, run;
        auto flush = [&] {
            bool only_space = true;
            for (BoxId r : run)
                if (!Collapsible(r) && !OutOfFlow(r))
                    only_space = false;
            if (only_space) {
                for (BoxId r : run)
                    if (OutOfFlow(r))
                        out.push_back(r);
            } else {
                BoxId a = Wrap(id, BoxKind::Block, Display::Block, run);
                B(a).flags |= Box::kInlineContent;
                out.push_back(a);
            }
            run.clear();
        };
        for (BoxId k : kids) {
            if (B(k).kind == BoxKind::Marker && !InlineLevel(k)) {
                out.push_back(k);
            } else if (InlineLevel(k) || OutOfFlow(k)) {
                run.push_back(k);
            } else {
                if (!run.empty())
                    flush();
                out.push_back(k);
            }
        }
        if (!run.empty())
            flush();
        Relink(id, out);
    }

    // Consecutive children that are no rows go into one anonymous row (whose loose
    // content FixRow puts into cells).
    BoxId WrapInRow(BoxId parent, const std::vector<BoxId>& kids) {
        BoxId row = Wrap(parent, BoxKind::TableRow, Display::TableRow, kids);
        FixRow(row);
        return row;
    }

    void FixTable(BoxId id) {
        std::vector<BoxId> out, rows, loose;
        auto flush_loose = [&] {
            if (!loose.empty())
                rows.push_back(WrapInRow(id, loose));
            loose.clear();
        };
        auto flush = [&] {
            flush_loose();
            if (!rows.empty())
                out.push_back(Wrap(id, BoxKind::TableRowGroup, Display::TableRowGroup, rows));
            rows.clear();
        };
        for (BoxId k : Kids(id)) {
            const Box& b = B(k);
            if (b.kind == BoxKind::TableRowGroup ||
                (b.kind == BoxKind::Block && b.style->display == Display::TableCaption)) {
                flush();
                out.push_back(k);
            } else if (b.kind == BoxKind::TableRow) {
                flush_loose();
                rows.push_back(k);
            } else if (!Collapsible(k)) {
                loose.push_back(k);
            }
        }
        flush();
        Relink(id, out);
        for (BoxId k : out)
            if (B(k).kind == BoxKind::TableRowGroup)
                FixRowGroup(k);
    }

    void FixRowGroup(BoxId id) {
        std::vector<BoxId> out, loose;
        auto flush = [&] {
            if (!loose.empty())
                out.push_back(WrapInRow(id, loose));
            loose.clear();
        };
        for (BoxId k : Kids(id)) {
            if (B(k).kind == BoxKind::TableRow) {
                flush();
                out.push_back(k);
            } else if (!Collapsible(k)) {
                loose.push_back(k);
            }
        }
        flush();
        Relink(id, out);
    }

    void FixRow(BoxId id) {
        std::vector<BoxId> out, loose;
        auto flush = [&] {
            if (loose.empty())
                return;
            BoxId cell = Wrap(id, BoxKind::TableCell, Display::TableCell, loose);
            B(cell).data = 1u << 16 | 1u;
            FixBlockContainer(cell);
            out.push_back(cell);
            loose.clear();
        };
        for (BoxId k : Kids(id)) {
            if (B(k).kind == BoxKind::TableCell) {
                flush();
                out.push_back(k);
            } else if (!Collapsible(k)) {
                loose.push_back(k);
            }
        }
        flush();
        Relink(id, out);
    }

    // Every child of a flex container is a block-level flex item; text goes into
    // anonymous blocks.
    void FixFlex(BoxId id) {
        std::vector<BoxId> out, run;
        auto flush = [&] {
            bool only_space = true;
            for (BoxId r : run)
                if (!Collapsible(r))
                    only_space = false;
            if (!only_space) {
                BoxId a = Wrap(id, BoxKind::Block, Display::Block, run);
                B(a).flags |= Box::kInlineContent;
                out.push_back(a);
            }
            run.clear();
        };
        for (BoxId k : Kids(id)) {
            if (B(k).kind == BoxKind::Text) {
                run.push_back(k);
                continue;
            }
            if (!run.empty())
                flush(); // adds a box: references into the array end here
            Box& b = B(k);
            if (b.kind == BoxKind::Inline || b.kind == BoxKind::InlineBlock) {
                b.kind = BoxKind::Block;
                FixBlockContainer(k);
            }
            b.flags &= uint8_t(~Box::kInlineLevel);
            out.push_back(k);
        }
        if (!run.empty())
            flush();
        Relink(id, out);
    }
};

} // namespace

void NormalizeBoxTree(BoxTree& tree) {
    Normalizer(tree).Run();
}

bool NormalizeAppendedBoxes(BoxTree& tree, BoxId first_new, const std::vector<BoxId>& grown) {
    return Normalizer(tree).Appended(first_new, grown);
}

std::string PlainText(const BoxTree& tree) {
    std::string out;
    if (tree.size() == 0)
        return out;
    bool space = false;
    auto block_of = [&](BoxId id) {
        for (BoxId a = tree.box(id).parent; a != kNoBox; a = tree.box(a).parent) {
            BoxKind k = tree.box(a).kind;
            if (k != BoxKind::Inline)
                return a;
        }
        return BoxId(0);
    };
    BoxId last_block = kNoBox;
    std::vector<BoxId> stack{0};
    while (!stack.empty()) {
        BoxId id = stack.back();
        stack.pop_back();
        const Box& b = tree.box(id);
        if (b.kind == BoxKind::Text) {
            const BoxId blk = block_of(id);
            if (blk != last_block && !out.empty())
                space = true;
            last_block = blk;
            for (char c : tree.text_of(id)) {
                if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
                    space = !out.empty();
                    continue;
                }
                if (space)
                    out += ' ';
                space = false;
                out += c;
            }
            continue;
        }
        const size_t at = stack.size();
        for (BoxId c = b.first_child; c != kNoBox; c = tree.box(c).next_sibling)
            stack.push_back(c);
        std::reverse(stack.begin() + long(at), stack.end());
    }
    return out;
}

} // namespace engine
