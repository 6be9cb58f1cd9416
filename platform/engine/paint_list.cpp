// Builds the paint list in the stacking order of CSS: for each stacking context its
// background and borders, positioned descendants with negative z-index, in-flow block
// backgrounds, floats, inline content, then positioned descendants with z-index auto or
// zero in tree order and those with positive z-index. Boxes that clip their overflow
// paint their content inside a clip.
#include "platform/engine/paint_list.h"

#include <algorithm>

namespace engine {

namespace {

class Painter {
  public:
    Painter(const BoxTree& t, const PaintOptions& o, PaintList& out)
        : tree(t), options(o), list(out) {}

    void Run() {
        if (tree.size() == 0)
            return;
        list.canvas = Canvas(tree, &skip_background_);
        Layer(0);
    }

    // The root's background is the canvas's, drawn by whoever fills the window; when it
    // has none, the body's paints the canvas instead (and `*body` is its box, whose own
    // background is then not painted again).
    static Color Canvas(const BoxTree& tree, BoxId* body) {
        const Box& root = tree.box(0);
        Color canvas = root.style->background_color;
        *body = 0;
        if (canvas.transparent()) {
            for (BoxId c = root.first_child; c != kNoBox; c = tree.box(c).next_sibling)
                if (tree.box(c).kind == BoxKind::Block && !tree.box(c).anonymous()) {
                    canvas = tree.box(c).style->background_color;
                    if (!canvas.transparent())
                        *body = c;
                    break;
                }
        }
        return canvas;
    }

  private:
    const BoxTree& tree;
    const PaintOptions& options;
    PaintList& list;
    BoxId skip_background_ = kNoBox;

    const Box& B(BoxId id) const { return tree.box(id); }

    float Dy(const Box& b) const { return (b.flags & Box::kFixedSubtree) ? options.scroll_y : 0; }
    float Dx(const Box& b) const { return (b.flags & Box::kFixedSubtree) ? options.scroll_x : 0; }

    bool Visible(const Box& b) const {
        const float dy = Dy(b);
        return options.region.Intersects(b.extent_top + dy, b.extent_bottom + dy);
    }

    PaintItem Item(PaintItem::Kind kind, const Box& b, BoxId id) const {
        PaintItem it;
        it.kind = kind;
        it.box = id;
        it.style = b.style;
        it.fixed = b.flags & Box::kFixedSubtree;
        return it;
    }

    static bool IsStackingContext(const Box& b) {
        const ComputedStyle& s = *b.style;
        return !b.anonymous() && ((s.position != Position::Static && !s.z_index_auto) ||
                                  s.position == Position::Fixed || s.opacity < 1);
    }
    static bool Translucent(const Box& b) { return OwnsBoxStyle(b) && b.style->opacity < 1; }
    static bool Positioned(const Box& b) {
        return !b.anonymous() && b.style->position != Position::Static;
    }
    static bool Clips(const Box& b) {
        return !b.anonymous() && b.kind != BoxKind::Inline &&
               (b.style->overflow_x != Overflow::Visible ||
                b.style->overflow_y != Overflow::Visible);
    }
    static bool Atomic(const Box& b) {
        return b.kind == BoxKind::InlineBlock || b.kind == BoxKind::Replaced ||
               ((b.kind == BoxKind::Table || b.kind == BoxKind::Flex || b.kind == BoxKind::Grid) &&
                (b.flags & Box::kInlineLevel));
    }

    void Background(BoxId id) {
        const Box& b = B(id);
        if (b.anonymous() || b.kind == BoxKind::Inline || b.kind == BoxKind::Text ||
            b.kind == BoxKind::Marker || b.kind == BoxKind::LineBreak)
            return;
        if (b.style->visibility != Visibility::Visible)
            return;
        const float dx = Dx(b), dy = Dy(b);
        PaintRect r{b.x + dx, b.y + dy, b.width, b.height};
        if (!options.region.Intersects(r.y, r.y + r.height))
            return;
        const ComputedStyle& s = *b.style;
        if (id != skip_background_ &&
            (!s.background_color.transparent() || options.include_transparent)) {
            PaintItem it = Item(PaintItem::kBackground, b, id);
            it.rect = r;
            if (s.background_clip != BackgroundClip::BorderBox) {
                // Painted inside the border, or inside the padding too.
                const bool content = s.background_clip == BackgroundClip::ContentBox;
                const float l = b.border.left + (content ? b.padding.left : 0),
                            t = b.border.top + (content ? b.padding.top : 0),
                            rr = b.border.right + (content ? b.padding.right : 0),
                            bo = b.border.bottom + (content ? b.padding.bottom : 0);
                it.rect = {r.x + l, r.y + t, std::max(0.f, r.width - l - rr),
                           std::max(0.f, r.height - t - bo)};
            }
            it.color = s.background_color;
            list.items.push_back(it);
        }
        if (!s.background_image.empty()) {
            PaintItem it = Item(PaintItem::kBackgroundImage, b, id);
            it.rect = r;
            it.origin = {r.x + b.border.left, r.y + b.border.top,
                         r.width - b.border.left - b.border.right,
                         r.height - b.border.top - b.border.bottom};
            list.items.push_back(it);
        }
        if (b.border.top + b.border.right + b.border.bottom + b.border.left > 0) {
            PaintItem it = Item(PaintItem::kBorder, b, id);
            it.rect = r;
            it.widths = b.border;
            list.items.push_back(it);
        }
        if (b.kind == BoxKind::Replaced) {
            PaintItem it = Item(PaintItem::kReplaced, b, id);
            it.rect = {b.content_x() + dx, b.content_y() + dy, b.content_width(),
                       b.content_height()};
            list.items.push_back(it);
        }
    }

    struct Collected {
        std::vector<BoxId> blocks;     // in tree order, backgrounds painted in phase 3
        std::vector<BoxId> floats;     // painted atomically in phase 4
        std::vector<BoxId> inlines;    // blocks with lines, phase 5
        std::vector<BoxId> positioned; // phases 2, 6, 7
        std::vector<BoxId> clipped;    // boxes clipping their content: painted atomically
        std::vector<BoxId> markers;    // outside list markers, with the inline content
    };

    // Gathers the descendants of a layer root that belong to its phases; positioned
    // boxes, floats and clipping boxes end the walk and paint as their own units.
    void Collect(BoxId root, Collected& c) {
        std::vector<BoxId> stack;
        auto push_children = [&](BoxId id) {
            size_t at = stack.size();
            // Of a box with many children only those that may reach the region (and the
            // positioned ones) are looked at.
            const float dy = Dy(B(id));
            if (!options.index ||
                !options.index->ForChildren(id, options.region.y - dy,
                                            options.region.y + options.region.height - dy,
                                            [&](BoxId k) { stack.push_back(k); }))
                for (BoxId k = B(id).first_child; k != kNoBox; k = B(k).next_sibling)
                    stack.push_back(k);
            std::reverse(stack.begin() + long(at), stack.end());
        };
        push_children(root);
        if (B(root).line_count)
            c.inlines.push_back(root);
        while (!stack.empty()) {
            BoxId id = stack.back();
            stack.pop_back();
            const Box& b = B(id);
            if (!Visible(b) && !Positioned(b))
                continue;
            // A translucent box is a stacking context painted as a positioned one
            // would be: as one group, over the content before it.
            if (Positioned(b) || Translucent(b)) {
                c.positioned.push_back(id);
                continue;
            }
            if (BoxFloats(b)) {
                c.floats.push_back(id);
                continue;
            }
            if (b.kind == BoxKind::Marker) {
                if (b.style->list_style_position == ListStylePosition::Outside)
                    c.markers.push_back(id);
                continue;
            }
            if (b.kind == BoxKind::Inline) {
                // Painted with the lines that hold it; floats and positioned boxes
                // inside it paint in their own phases.
                push_children(id);
                continue;
            }
            if (Atomic(b) || b.kind == BoxKind::Text)
                continue; // painted with the line that holds it
            if (Clips(b)) {
                c.clipped.push_back(id);
                c.blocks.push_back(id);
                continue;
            }
            c.blocks.push_back(id);
            if (b.line_count)
                c.inlines.push_back(id);
            push_children(id);
        }
    }

    // Paints a box and its content as one unit, in the order of a stacking context.
    void Layer(BoxId root) {
        Collected c;
        Collect(root, c);
        std::vector<BoxId> neg, zero, pos;
        for (BoxId p : c.positioned) {
            const ComputedStyle& s = *B(p).style;
            if (s.z_index_auto || s.z_index == 0)
                zero.push_back(p);
            else
                (s.z_index < 0 ? neg : pos).push_back(p);
        }
        auto by_z = [&](BoxId a, BoxId b) { return B(a).style->z_index < B(b).style->z_index; };
        std::stable_sort(neg.begin(), neg.end(), by_z);
        std::stable_sort(pos.begin(), pos.end(), by_z);

        // Opacity applies to the box and all it holds, as one picture.
        const bool group = root != 0 && Translucent(B(root));
        if (group) {
            PaintItem it = Item(PaintItem::kPushOpacity, B(root), root);
            it.color.a = uint8_t(std::clamp(B(root).style->opacity, 0.f, 1.f) * 255 + 0.5f);
            list.items.push_back(it);
        }
        Background(root);
        const bool clip_root = Clips(B(root)) && root != 0;
        if (clip_root)
            PushClip(root);
        for (BoxId p : neg)
            Layer(p);
        for (BoxId b : c.blocks)
            Background(b);
        for (BoxId f : c.floats)
            Layer(f);
        for (BoxId blk : c.inlines)
            Lines(blk);
        for (BoxId m : c.markers)
            MarkerItems(m);
        std::vector<BoxId> escaped;
        for (BoxId k : c.clipped)
            ClippedContent(k, escaped);
        for (BoxId p : escaped)
            Layer(p);
        for (BoxId p : zero)
            Layer(p);
        for (BoxId p : pos)
            Layer(p);
        if (clip_root)
            PopClip();
        if (group) {
            PaintItem it;
            it.kind = PaintItem::kPopOpacity;
            it.box = root;
            list.items.push_back(it);
        }
    }

    void PopClip() {
        PaintItem it;
        it.kind = PaintItem::kPopClip;
        list.items.push_back(it);
    }

    void PushClip(BoxId id) {
        const Box& b = B(id);
        PaintItem it = Item(PaintItem::kPushClip, b, id);
        it.rect = {b.x + b.border.left + Dx(b), b.y + b.border.top + Dy(b),
                   b.width - b.border.left - b.border.right,
                   b.height - b.border.top - b.border.bottom};
        list.items.push_back(it);
    }

    // A clipping box's content (its own background is already painted).
    // Whether positioned box `p` inside clipping box `clip` lies outside the clip: its
    // containing block is not `clip` nor inside it (an absolute box whose positioned
    // ancestor is further out, a fixed box).
    bool EscapesClip(BoxId p, BoxId clip) const {
        const Position pos = B(p).style->position;
        if (pos == Position::Fixed)
            return true;
        if (pos != Position::Absolute)
            return false;
        for (BoxId a = B(p).parent; a != kNoBox; a = B(a).parent) {
            if (a == clip)
                return !Positioned(B(a));
            if (Positioned(B(a)))
                return false;
        }
        return false;
    }

    // Paints a clipping box's content inside its clip; the positioned boxes that escape
    // the clip are left in `escaped` for the caller.
    void ClippedContent(BoxId id, std::vector<BoxId>& escaped) {
        PushClip(id);
        Collected c;
        Collect(id, c);
        for (BoxId b : c.blocks)
            Background(b);
        for (BoxId f : c.floats)
            Layer(f);
        for (BoxId blk : c.inlines)
            Lines(blk);
        for (BoxId m : c.markers)
            MarkerItems(m);
        for (BoxId k : c.clipped) {
            std::vector<BoxId> out;
            ClippedContent(k, out);
            c.positioned.insert(c.positioned.end(), out.begin(), out.end());
        }
        for (BoxId p : c.positioned) {
            if (EscapesClip(p, id))
                escaped.push_back(p);
            else
                Layer(p);
        }
        PopClip();
    }

    void Lines(BoxId block) {
        const Box& b = B(block);
        const auto& lines = tree.lines();
        const float dy = Dy(b), dx = Dx(b);
        const float top = options.region.y - dy,
                    bottom = options.region.y + options.region.height - dy;
        // Lines are in page order: start at the first that reaches the region.
        auto begin = lines.begin() + b.first_line, end = begin + b.line_count;
        auto first = std::lower_bound(begin, end, top - 256,
                                      [](const LineBox& l, float y) { return l.y + l.height < y; });
        for (auto it = first; it != end && it->y < bottom + 256; ++it)
            for (uint32_t f = it->first_fragment; f < it->first_fragment + it->fragment_count;
                 ++f) {
                const Fragment& fr = tree.fragments()[f];
                if (!FragmentReaches(fr, top, bottom))
                    continue;
                FragmentItems(fr, dx, dy);
            }
    }

    // Whether what a fragment paints may reach the band [top, bottom): text draws
    // within its content area and glyphs reach at most half as far again beyond it; an
    // inline box's part draws its padding and border around it. Atomic inlines and
    // markers look at the region themselves.
    bool FragmentReaches(const Fragment& f, float top, float bottom) const {
        switch (f.kind) {
        case Fragment::kText:
            return f.y + f.height * 1.5f > top && f.y - f.height * 0.5f < bottom;
        case Fragment::kInlineBox: {
            const Box& b = B(f.box);
            return f.y + f.height + b.padding.bottom + b.border.bottom > top &&
                   f.y - b.padding.top - b.border.top < bottom;
        }
        default:
            return true;
        }
    }

    void Decorations(const Fragment& f, const ComputedStyle& s, float dx, float dy, BoxId id) {
        const uint8_t lines = s.text_decorations_in_effect | s.text_decoration_line;
        if (!lines)
            return;
        const float thick = std::max(1.f, std::floor(s.font_size / 16 + 0.5f));
        const float ascent = f.baseline - f.y, descent = f.y + f.height - f.baseline;
        const Color c = s.text_decoration_color.transparent() ? s.color : s.text_decoration_color;
        auto line = [&](float y) {
            PaintItem it = Item(PaintItem::kDecoration, B(id), id);
            it.rect = {f.x + dx, y + dy, f.width, thick};
            it.color = c;
            list.items.push_back(it);
        };
        if (lines & kUnderline)
            line(f.baseline + std::max(1.f, descent / 2 - thick / 2));
        if (lines & kOverline)
            line(f.y);
        if (lines & kLineThrough)
            line(f.baseline - ascent * 0.3f - thick / 2);
    }

    void Text(BoxId id, const Box& b, std::string_view text, float x, float baseline, float dx,
              float dy, float width, float top, float height) {
        PaintItem it = Item(PaintItem::kText, b, id);
        it.text_offset = uint32_t(list.text_buffer.size());
        list.text_buffer.append(text);
        it.text_length = uint32_t(text.size());
        it.rect = {x + dx, top + dy, width, height};
        it.baseline = baseline + dy;
        it.color = b.style->color;
        it.letter_spacing = b.style->letter_spacing;
        list.items.push_back(it);
    }

    void FragmentItems(const Fragment& f, float dx, float dy) {
        const Box& b = B(f.box);
        const ComputedStyle& s = *b.style;
        const bool visible = s.visibility == Visibility::Visible;
        switch (f.kind) {
        case Fragment::kText: {
            if (!visible)
                return;
            const TextRuns& runs = tree.runs();
            const TextRun& run = runs.run(b.run);
            const ComputedStyle* fl =
                (f.edges & Fragment::kFirstLine) ? FirstLineStyleOf(f.box) : nullptr;
            const size_t first_item = list.items.size();
            const bool hyphen = f.edges & Fragment::kHyphen;
            if (f.cut_end) {
                // A piece of a word.
                const std::string_view word = runs.word_text(run, runs.word(f.word_begin));
                std::string piece(word.substr(f.cut_begin, f.cut_end - f.cut_begin));
                if (hyphen)
                    piece += '-';
                Text(f.box, b, piece, f.x, f.baseline, dx, dy, f.width, f.y, f.height);
            } else if (f.justify != 0) {
                // Justified: each word where the line put it.
                float x = f.x;
                const bool rtl = f.edges & Fragment::kRtl; // words from the right end
                for (uint32_t w = f.word_begin; w < f.word_end; ++w) {
                    const Word& word = runs.word(w);
                    std::string text(runs.word_text(run, word));
                    if (hyphen && w + 1 == f.word_end)
                        text += '-';
                    Text(f.box, b, text, rtl ? 2 * f.x + f.width - x - word.width : x, f.baseline,
                         dx, dy, word.width, f.y, f.height);
                    x += word.width + (run.preserves ? word.spaces : (word.spaces ? 1 : 0)) *
                                          (run.space_width + f.justify);
                }
            } else {
                std::string joined;
                for (uint32_t w = f.word_begin; w < f.word_end; ++w) {
                    const Word& word = runs.word(w);
                    joined.append(runs.word_text(run, word));
                    if (w + 1 < f.word_end || run.preserves)
                        joined.append(run.preserves ? word.spaces : (word.spaces ? 1 : 0), ' ');
                }
                while (run.preserves && !joined.empty() && joined.back() == ' ' &&
                       f.word_end < run.first_word + run.word_count &&
                       runs.word(f.word_end - 1).break_after())
                    joined.pop_back();
                if (hyphen)
                    joined += '-';
                Text(f.box, b, joined, f.x, f.baseline, dx, dy, f.width, f.y, f.height);
            }
            for (size_t i = first_item; i < list.items.size(); ++i) {
                list.items[i].rtl = f.edges & Fragment::kRtl;
                list.items[i].bidi_override = f.edges & Fragment::kOverride;
            }
            if (fl) // the first line's text in its own style
                for (size_t i = first_item; i < list.items.size(); ++i) {
                    list.items[i].style = fl;
                    list.items[i].color = fl->color;
                    list.items[i].letter_spacing = fl->letter_spacing;
                }
            Decorations(f, fl ? *fl : s, dx, dy, f.box);
            return;
        }
        case Fragment::kInlineBox: {
            if (!visible)
                return;
            PaintRect r{f.x + dx - ((f.edges & Fragment::kStart) ? 0 : 0),
                        f.y + dy - b.padding.top - b.border.top, f.width,
                        f.height + b.padding.top + b.padding.bottom + b.border.top +
                            b.border.bottom};
            if (!s.background_color.transparent() || options.include_transparent) {
                PaintItem it = Item(PaintItem::kBackground, b, f.box);
                it.rect = r;
                it.color = s.background_color;
                list.items.push_back(it);
            }
            Sides w = b.border;
            if (!(f.edges & Fragment::kStart))
                w.left = 0;
            if (!(f.edges & Fragment::kEnd))
                w.right = 0;
            if (w.top + w.bottom + w.left + w.right > 0) {
                PaintItem it = Item(PaintItem::kBorder, b, f.box);
                it.rect = r;
                it.widths = w;
                list.items.push_back(it);
            }
            return;
        }
        case Fragment::kMarker: {
            if (!visible)
                return;
            MarkerItems(f.box);
            return;
        }
        case Fragment::kAtomic:
            Layer(f.box);
            return;
        }
    }

    // The ::first-line style a first-line fragment of a text box is drawn in.
    const ComputedStyle* FirstLineStyleOf(BoxId text) const {
        for (BoxId a = B(text).parent; a != kNoBox; a = B(a).parent)
            if (const ComputedStyle* s = tree.FirstLineStyle(a)) {
                // Text of an element inside the owner: the style layout derived for it.
                const ComputedStyle* own = B(text).style;
                return own == B(a).style ? s : tree.FindFirstLineTextStyle(own, s);
            }
        return nullptr;
    }

  public:
    void MarkerItems(BoxId id) {
        const Box& b = B(id);
        const TextRuns& runs = tree.runs();
        if (b.run == 0xffffffffu)
            return;
        const TextRun& run = runs.run(b.run);
        std::string text;
        for (uint32_t w = run.first_word; w < run.first_word + run.word_count; ++w) {
            text.append(runs.word_text(run, runs.word(w)));
            if (w + 1 < run.first_word + run.word_count)
                text.append(runs.word(w).spaces, ' ');
        }
        if (b.style->visibility != Visibility::Visible)
            return;
        Text(id, b, text, b.x, tree.marker_baseline(id), Dx(b), Dy(b), b.width, b.y, b.height);
        // In a right-to-left list the number reads in the list's direction (".1").
        list.items.back().rtl = b.style->direction == Direction::Rtl;
    }
};

} // namespace

PaintList BuildPaintList(const BoxTree& tree, const PaintOptions& options) {
    PaintList list;
    Painter(tree, options, list).Run();
    return list;
}

Color CanvasColor(const BoxTree& tree) {
    BoxId body = kNoBox;
    return tree.size() ? Painter::Canvas(tree, &body) : Color{};
}

} // namespace engine
