// Box trees built box by box for the layout tests, laid out with fixed metrics: every
// glyph is half the font size wide, the ascent three quarters of it and the descent a
// quarter, so at 16px a glyph is 8px and `line-height: normal` gives 16px lines.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/engine/box_tree.h"
#include "platform/engine/layout.h"
#include "platform/engine/text_run.h"

namespace engine::test {

// Supplies what the layout tests need to build a box tree by hand and predict its geometry with
// simple arithmetic. A fixture adds boxes under a root, giving each non-text box a style inherited
// from its parent and then adjusted by a modifier, while stub classes answer for text widths and
// replaced sizes. Build the whole tree first, then call Run(), and only then read boxes, lines and
// fragments. The fixture owns the styles and both stubs, so it has to outlive any use of its tree.
class FixedMeasurer : public TextMeasurer {
  public:
    FontMetrics Metrics(const FontDesc& f) override {
        // At 16px this is 12 above and 4 below the baseline, together the 16px line.
        return {f.size * 0.75f, f.size * 0.25f, 0, f.size * 0.5f};
    }
    float Width(const FontDesc& f, std::string_view s) override {
        // Counts code points and not bytes, so a Hebrew letter of two bytes is as wide as a Latin
        // one: 8px at 16px.
        return float(CodePoints(s)) * f.size / 2;
    }
};

class FixedSizer : public ReplacedSizer {
  public:
    // Keyed by node id, not box id; Image() fills it in.
    std::map<NodeId, ReplacedSize> sizes;
    ReplacedSize SizeOf(NodeId e) override {
        // Uses find() so that asking about an unknown node adds no entry; such a node gets a
        // default ReplacedSize.
        auto it = sizes.find(e);
        return it == sizes.end() ? ReplacedSize{} : it->second;
    }
};

using Mod = std::function<void(ComputedStyle&)>;

inline Length Px(float v) {
    return Length::Px(v);
}
inline Length Pct(float v) {
    return Length::Percent(v);
}
inline Length Auto() {
    return Length::Auto();
}
inline Edges All(Length l) {
    return {l, l, l, l};
}
inline BorderSide Solid(float w, Color c = Color::Rgb(0, 0, 0)) {
    return {w, BorderStyle::Solid, c};
}

class LayoutFixture {
  public:
    explicit LayoutFixture(const Mod& root_style = nullptr) {
        // Goes to the tree directly because Add() reads the parent's style and the root has no
        // parent. It is done in the body since styles_ is declared after root and would not yet
        // exist in a member initialiser.
        root = tree.Add(kNoBox, BoxKind::Block, Style(nullptr, Display::Block, root_style));
    }

    const ComputedStyle* Style(const ComputedStyle* parent, Display d, const Mod& mod) {
        // May run while parent points into the same container; a deque keeps references to its
        // elements valid when it grows at the end.
        styles_.emplace_back();
        ComputedStyle& s = styles_.back();
        if (parent)
            InheritFrom(s, *parent);
        s.display = d;
        // Comes last, so a modifier can override both inherited values and the display type.
        if (mod)
            mod(s);
        return &s;
    }
    BoxId Add(BoxId parent, BoxKind kind, Display d, const Mod& mod = nullptr) {
        return tree.Add(parent, kind, Style(tree.box(parent).style, d, mod), next_node_++);
    }
    BoxId Block(BoxId parent, const Mod& mod = nullptr) {
        return Add(parent, BoxKind::Block, Display::Block, mod);
    }
    BoxId Span(BoxId parent, const Mod& mod = nullptr) {
        return Add(parent, BoxKind::Inline, Display::Inline, mod);
    }
    BoxId InlineBlock(BoxId parent, const Mod& mod = nullptr) {
        return Add(parent, BoxKind::InlineBlock, Display::InlineBlock, mod);
    }
    BoxId Text(BoxId parent, std::string text) {
        // Text shares its parent's style object and so takes no modifier. The string is handed to
        // the tree because the parameter is gone once this returns.
        return tree.AddText(parent, tree.box(parent).style, tree.Own(std::move(text)),
                            next_node_++);
    }
    BoxId Br(BoxId parent) { return Add(parent, BoxKind::LineBreak, Display::Inline); }
    BoxId Image(BoxId parent, float w, float h, const Mod& mod = nullptr) {
        BoxId b = Add(parent, BoxKind::Replaced, Display::Inline, mod);
        // The size can only be registered after Add(), which assigns the node id used as the key.
        sizer.sizes[tree.box(b).node] = {w, h, true};
        return b;
    }
    BoxId Marker(BoxId item, std::string text, const Mod& mod = nullptr) {
        BoxId m = Add(item, BoxKind::Marker, Display::Inline, mod);
        // The index is read before the push, so it is that of the entry about to be added; the
        // other order would point one past it.
        tree.box(m).data = tree.texts_size();
        tree.push_text(tree.Own(std::move(text)));
        return m;
    }
    BoxId Table(BoxId parent, const Mod& mod = nullptr) {
        return Add(parent, BoxKind::Table, Display::Table, mod);
    }
    BoxId Group(BoxId table, Display d = Display::TableRowGroup) {
        return Add(table, BoxKind::TableRowGroup, d);
    }
    BoxId Row(BoxId group, const Mod& mod = nullptr) {
        return Add(group, BoxKind::TableRow, Display::TableRow, mod);
    }
    BoxId Cell(BoxId row, const Mod& mod = nullptr, uint32_t colspan = 1, uint32_t rowspan = 1) {
        BoxId c = Add(row, BoxKind::TableCell, Display::TableCell, mod);
        // Column span in the upper 16 bits, row span in the lower: spans of 2 and 3 give 0x20003.
        // A row span above 65535 would spill into the column span.
        tree.box(c).data = colspan << 16 | rowspan;
        return c;
    }
    BoxId Caption(BoxId table, const Mod& mod = nullptr) {
        return Add(table, BoxKind::Block, Display::TableCaption, mod);
    }
    BoxId Flex(BoxId parent, const Mod& mod = nullptr) {
        return Add(parent, BoxKind::Flex, Display::Flex, mod);
    }

    void Run(float width = 800, float height = 600) {
        // Has to precede layout, which works on the normalised tree. Ids returned while building
        // are still used by the tests afterwards.
        NormalizeBoxTree(tree);
        LayoutOptions o;
        o.viewport_width = width;
        o.viewport_height = height;
        o.measurer = &measurer;
        o.replaced = &sizer;
        LayoutTree(tree, o);
    }

    const Box& operator[](BoxId id) const { return tree.box(id); }
    // The lines of a block container.
    std::vector<LineBox> Lines(BoxId b) const {
        const Box& bx = tree.box(b);
        // All blocks' lines lie in one list, and a block owns a consecutive range of it. The
        // result is a copy.
        return {tree.lines().begin() + bx.first_line,
                tree.lines().begin() + bx.first_line + bx.line_count};
    }
    // The fragments of a box over all lines of its block, in order.
    std::vector<Fragment> FragmentsOf(BoxId box) const {
        std::vector<Fragment> out;
        for (const Fragment& f : tree.fragments())
            if (f.box == box)
                out.push_back(f);
        return out;
    }
    // The words a text fragment holds, joined by single spaces.
    std::string Words(const Fragment& f) const {
        std::string out;
        const TextRun& run = tree.runs().run(tree.box(f.box).run);
        for (uint32_t w = f.word_begin; w < f.word_end; ++w) {
            const Word& word = tree.runs().word(w);
            // Looks at the previous word's trailing spaces, so two words that touch, such as
            // pieces of unspaced text, stay joined.
            if (w > f.word_begin && tree.runs().word(w - 1).spaces)
                out += ' ';
            std::string_view text = tree.runs().word_text(run, word);
            // A cut_end of 0 means the whole word; otherwise a cut from 2 to 5 keeps the 3 bytes
            // starting at offset 2.
            if (f.cut_end)
                text = text.substr(f.cut_begin, f.cut_end - f.cut_begin);
            out += text;
        }
        // The hyphen is a flag on the fragment and not part of the word's text, so it is added
        // here.
        if (f.edges & Fragment::kHyphen)
            out += '-';
        return out;
    }

    BoxTree tree;
    BoxId root;
    FixedMeasurer measurer;
    FixedSizer sizer;

  private:
    // A deque and not a vector, since boxes keep pointers to these styles and a growing vector
    // would move them.
    std::deque<ComputedStyle> styles_;
    NodeId next_node_ = 1;
};

// The order of the fields matters: the tests fill it with plain brace lists.
struct Rect {
    float x, y, w, h;
};

// Gives failure messages the whole box, in the order EXPECT_BOX takes its numbers, whichever of
// the four checks failed.
inline std::string Describe(const Box& b) {
    return "(" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.width) +
           ", " + std::to_string(b.height) + ")";
}

} // namespace engine::test

// The border box of a box, within half a pixel.
#define EXPECT_BOX(fixture, id, X, Y, W, H)                                                        \
    do {                                                                                           \
        const ::engine::Box& b_ = (fixture)[id];                                                   \
        EXPECT_NEAR(b_.x, X, 0.5) << "box " << (id) << " " << ::engine::test::Describe(b_);        \
        EXPECT_NEAR(b_.y, Y, 0.5) << "box " << (id) << " " << ::engine::test::Describe(b_);        \
        EXPECT_NEAR(b_.width, W, 0.5) << "box " << (id) << " " << ::engine::test::Describe(b_);    \
        EXPECT_NEAR(b_.height, H, 0.5) << "box " << (id) << " " << ::engine::test::Describe(b_);   \
    } while (0)
