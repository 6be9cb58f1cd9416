// Inline flow: a block container's inline content broken into lines over its text runs,
// inline boxes split where lines break, atomic inlines, floats met among the words,
// text-align (justify included) and vertical-align.
#include <algorithm>

#include "platform/engine/bidi_line.h"
#include "platform/engine/layout_engine.h"

namespace engine {

namespace {

// One entry of the flat, document-order list that a block's inline content is turned into before
// it is broken. Lines builds the list, with a start and an end entry around the content of each
// inline box, then goes over it line by line: a measuring scan finds where the line ends, an
// emitting scan over the same stretch appends fragments, and later steps align these and record a
// LineBox. InlineIntrinsic walks the box tree itself and yields the narrowest and widest widths.
// Both read the text runs that MeasureText stores, so that has to come first.
struct Item {
    enum Kind : uint8_t { kText, kStart, kEnd, kAtomic, kBreak, kFloat, kAbs, kMarker };
    Kind kind;
    BoxId box;
    // An index into the item list, not a box id. A kEnd entry holds the index of its own kStart
    // here, so a line that begins at a kEnd finds the box it must reopen before closing it.
    int32_t parent; // the enclosing kStart item, -1 at the block's level
    float width;    // kStart/kEnd: the edge; kAtomic/kMarker/kFloat: the margin box
};

// A place in the inline content: a word of an item, and for a word cut by
// overflow-wrap, how many of its bytes earlier lines took.
struct Pos {
    // Word counts from the first word of the item's run, and cut is a byte offset in that word.
    // Order is item, then word, then cut: {3,2,0} < {3,2,4} < {3,3,0}, where {3,2,4} means that
    // four bytes of word 2 already stand on earlier lines.
    uint32_t item = 0, word = 0, cut = 0;
    bool operator<(const Pos& o) const {
        return item < o.item ||
               (item == o.item && (word < o.word || (word == o.word && cut < o.cut)));
    }
    bool operator==(const Pos&) const = default;
};

// What one scan found. The end is the first place that is not on this line, so it is also where
// the next line starts. When float_placed is set the other fields are left at their defaults and
// must not be used.
struct ScanResult {
    Pos end;
    bool forced = false;
    bool has_content = false;
    bool float_placed = false; // a float went beside this line: scan it again
    // Measured from the line's start, indent included. When the line breaks at an earlier
    // opportunity this is the width up to there, with the hyphen if there is one and without the
    // space at the break.
    float width = 0;
    float hyphen = 0; // the line ends at a soft hyphen: the hyphen's width
};

// Whether a word of text in this style may be cut anywhere when nothing else on its
// line lets the line fit.
bool WrapsAnywhere(const ComputedStyle& s) {
    // Broader than MinContentCuts: overflow-wrap: break-word lets Lines cut a word, yet leaves the
    // min-content width at the whole word.
    return s.overflow_wrap != OverflowWrap::Normal || s.word_break == WordBreak::BreakWord;
}
// Whether such cuts also count for the min-content width.
bool MinContentCuts(const ComputedStyle& s) {
    return s.overflow_wrap == OverflowWrap::Anywhere || s.word_break == WordBreak::BreakWord;
}

// Slack for comparing sums of float widths, so that a line which fits exactly is not broken by
// rounding.
constexpr float kEps = 0.01f;

} // namespace

// Splits the box's text into measured words and keeps the run's index in the box. Fragments later
// name words by their index in the shared run table. A marker's text is taken with white-space:
// pre and no transform, whatever its style says, so its spaces keep their width.
void Layout::MeasureText(BoxId id) {
    Box& b = box(id);
    const ComputedStyle& s = *b.style;
    TextStyle ts;
    ts.white_space = b.kind == BoxKind::Marker ? WhiteSpace::Pre : s.white_space;
    ts.word_break = s.word_break;
    ts.hyphens = s.hyphens;
    ts.transform = b.kind == BoxKind::Marker ? TextTransform::None : s.text_transform;
    ts.letter_spacing = s.letter_spacing;
    ts.word_spacing = s.word_spacing;
    b.run = tree.runs_.Add(tree.text_of(id), ts, FontOf(s), measurer);
}

// Searches the box and its in-flow descendants for the line whose baseline lies lowest. The box
// must be laid out already, as its lines, y and height are read here.
float Layout::AtomicBaseline(BoxId id) {
    // The last line's baseline inside an inline-block, from its margin top; without a
    // line (or when it clips) the bottom margin edge.
    Box& b = box(id);
    if (b.kind == BoxKind::InlineBlock && b.style->overflow_y == Overflow::Visible) {
        const LineBox* last = nullptr;
        // Baselines are compared by position and not by the order of the walk, because the stack
        // visits later siblings first.
        float best_y = -1e30f;
        BoxId cur = id;
        std::vector<BoxId> stack{id};
        while (!stack.empty()) {
            cur = stack.back();
            stack.pop_back();
            const Box& c = box(cur);
            // A nested inline-block is skipped with all that is in it: its lines belong to its own
            // baseline. The test on cur lets the starting box through, which is an inline-block
            // itself.
            if (cur != id && (!InFlow(c) || c.kind == BoxKind::InlineBlock))
                continue;
            if (c.line_count) {
                const LineBox& l = tree.lines_[c.first_line + c.line_count - 1];
                if (l.baseline > best_y) {
                    best_y = l.baseline;
                    last = &l;
                }
            }
            for (BoxId k = c.first_child; k != kNoBox; k = box(k).next_sibling)
                stack.push_back(k);
        }
        if (last)
            return last->baseline - (b.y - b.margin.top);
    }
    return b.margin.top + b.height + b.margin.bottom;
}

Intrinsic Layout::InlineIntrinsic(BoxId id) {
    Intrinsic in;
    // Line runs since the last forced break and segment since the last break opportunity. Pending
    // is a collapsed space that counts once something follows it, so a space at the end of a line
    // adds nothing.
    float line = 0, segment = 0, pending = 0;
    bool pending_wraps = true;
    auto end_segment = [&] {
        in.min = std::max(in.min, segment);
        segment = 0;
    };
    std::vector<std::pair<BoxId, bool>> stack; // (box, entering)
    // Pre-order walk with explicit enter/leave events for inline boxes.
    std::vector<BoxId> kids;
    for (BoxId c = box(id).first_child; c != kNoBox; c = box(c).next_sibling)
        kids.push_back(c);
    // Pushed in reverse so that the stack hands the children out in document order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        stack.push_back({*it, true});
    // No containing width is known at this point, so the indent is resolved against 0.
    const float indent = style(id).text_indent.Resolve(0);
    line = indent;
    while (!stack.empty()) {
        auto [c, entering] = stack.back();
        stack.pop_back();
        Box& b = box(c);
        if (BoxOutOfFlow(b))
            continue;
        if (!entering) { // leaving an inline box
            // The end edge belongs to what stands before it: no break can fall between the last
            // word and the edge, so it widens the current segment as well as the line.
            float e = b.margin.right + b.border.right + b.padding.right;
            line += e;
            segment += e;
            continue;
        }
        switch (b.kind) {
        case BoxKind::Text: {
            const TextRun& run = tree.runs_.run(b.run);
            const bool cuts = run.wraps && MinContentCuts(*b.style);
            if (run.leading_space && !run.preserves) {
                // A leading space collapses away at the start of a line, and also when a space
                // from the text before is still waiting, so two spaces that meet across an element
                // boundary count once.
                if (pending == 0 && line > 0) {
                    pending = run.space_width;
                    pending_wraps = run.wraps;
                }
            }
            for (uint32_t w = run.first_word; w < run.first_word + run.word_count; ++w) {
                const Word& word = tree.runs_.word(w);
                if (pending > 0) {
                    line += pending;
                    // A space that may wrap ends the segment and is in neither half. Under nowrap
                    // it joins the words on both sides into one unbreakable stretch.
                    if (pending_wraps)
                        end_segment();
                    else
                        segment += pending;
                    pending = 0;
                }
                line += word.width;
                // The word adds its full width to the line but falls apart for the min width.
                // Clusters of 8, 9 and 7 with a letter-spacing of 1 raise min to at least 10 and
                // leave segment at 8, the last cluster, so that an edge or a word right after it
                // still sticks to it.
                if (cuts) {
                    // Any character boundary is a break: the widest character counts.
                    end_segment();
                    const std::string_view t = tree.runs_.word_text(run, word);
                    for (uint32_t k = 0; k < t.size();) {
                        const uint32_t n = ClusterLength(t, k);
                        segment = measurer.Width(FontOf(*b.style), t.substr(k, n)) +
                                  b.style->letter_spacing;
                        in.min = std::max(in.min, segment);
                        k += n;
                    }
                } else {
                    segment += word.width;
                }
                if (word.soft_break && run.wraps) {
                    // A line that ends here shows the hyphen, so the hyphen counts for the min
                    // width. It is kept out of the line's width, since the widest layout does not
                    // break here.
                    if (word.hyphen)
                        segment += measurer.Width(FontOf(*b.style), "-");
                    end_segment();
                }
                if (word.spaces) {
                    // Preserved spaces all count in the line. Where the text wraps, the segment is
                    // closed without them, because they may hang past the end of a line.
                    if (run.preserves) {
                        float sp = word.spaces * run.space_width;
                        line += sp;
                        if (run.wraps)
                            end_segment();
                        else
                            segment += sp;
                    } else {
                        // Assigned, not added: a row of collapsible spaces is as wide as one.
                        pending = run.space_width;
                        pending_wraps = run.wraps;
                    }
                }
                if (word.break_after()) {
                    in.max = std::max(in.max, line);
                    end_segment();
                    line = 0;
                    pending = 0;
                }
            }
            break;
        }
        case BoxKind::Inline: {
            // Resolved without a definite width, as there is none yet. Lines resolves the same
            // edges again against the real content width before it uses them.
            ResolveEdges(c, kIndefinite);
            float e = b.margin.left + b.border.left + b.padding.left;
            line += e;
            segment += e;
            // The leave event goes below the children on the stack, so it comes up after the last
            // of them and adds the end edge in the right place.
            stack.push_back({c, false});
            std::vector<BoxId> inner;
            for (BoxId k = b.first_child; k != kNoBox; k = box(k).next_sibling)
                inner.push_back(k);
            for (auto it = inner.rbegin(); it != inner.rend(); ++it)
                stack.push_back({*it, true});
            break;
        }
        case BoxKind::LineBreak:
            in.max = std::max(in.max, line);
            end_segment();
            line = 0;
            pending = 0;
            break;
        default: { // atomic inlines, floats, inside markers
            // An outside marker takes no room in the line, and Lines likewise makes no item for
            // it.
            if (b.kind == BoxKind::Marker &&
                b.style->list_style_position == ListStylePosition::Outside)
                break;
            Intrinsic ci = IntrinsicWidths(c);
            if (b.kind == BoxKind::Marker) {
                const TextRun& run = tree.runs_.run(b.run);
                float w = 0;
                for (uint32_t k = run.first_word; k < run.first_word + run.word_count; ++k)
                    w += tree.runs_.word(k).width + tree.runs_.word(k).spaces * run.space_width;
                ci.min = ci.max = w;
            }
            // The object joins the line with the space before it. For the min width it stands
            // alone: the segment before it is closed and its own min is compared separately, so
            // neighbours on either side do not add to it.
            line += pending + ci.max;
            pending = 0;
            end_segment();
            in.min = std::max(in.min, ci.min);
            break;
        }
        }
    }
    // Content that does not end in a forced break still has its last segment and line open here;
    // without this step they would be lost.
    end_segment();
    in.max = std::max(in.max, line);
    return in;
}

// Works in stages: flatten the content to items, measure ::first-line runs, resolve bidi levels,
// then make one line per pass of the main loop, and at last give the boxes the union of their
// fragments. Floats and atomic boxes are laid out at the origin while flattening, so their sizes
// are known, and are moved to their places later. Lines and fragments are appended to the tree,
// and flow.y ends at the bottom of the last line.
void Layout::Lines(BoxId block, FlowState& flow) {
    const ComputedStyle& bs = style(block);
    // Flatten the inline content into items.
    std::vector<Item> items;
    {
        struct Frame {
            BoxId next;
            int32_t start_item;
        };
        std::vector<Frame> stack{{box(block).first_child, -1}};
        while (!stack.empty()) {
            // A reference into the stack: pop_back and push_back can make it dangle, so start_item
            // and the parent index are copied out before either happens.
            Frame& f = stack.back();
            if (f.next == kNoBox) {
                int32_t start = f.start_item;
                stack.pop_back();
                // A start of -1 is the block's own level, which has no edges to close. Other
                // levels end with an entry that is as wide as the right margin, border and
                // padding.
                if (start >= 0)
                    items.push_back({Item::kEnd, items[start].box, start,
                                     box(items[start].box).margin.right +
                                         box(items[start].box).border.right +
                                         box(items[start].box).padding.right});
                continue;
            }
            BoxId c = f.next;
            f.next = box(c).next_sibling;
            const int32_t parent = f.start_item;
            Box& b = box(c);
            const float cw = box(block).content_width();
            if (BoxOutOfFlow(b)) {
                items.push_back({Item::kAbs, c, parent, 0});
                continue;
            }
            if (BoxFloats(b)) {
                ResolveEdges(c, cw);
                // A float with auto width shrinks to fit its content. Its layout is done here
                // once; when a line meets it the whole subtree is just shifted into place.
                float w = b.style->width.is_auto() ? ShrinkToFit(c, cw) : UsedWidth(c, cw, cw);
                Contained(c, 0, 0, w, kIndefinite);
                Box& fb = box(c);
                items.push_back(
                    {Item::kFloat, c, parent, fb.margin.left + fb.width + fb.margin.right});
                continue;
            }
            switch (b.kind) {
            case BoxKind::Text:
                items.push_back({Item::kText, c, parent, 0});
                break;
            case BoxKind::Inline: {
                ResolveEdges(c, cw);
                Box& ib = box(c);
                // The item holds the start edge alone. The content follows as items of its own,
                // which is what allows the box to be split between lines.
                items.push_back(
                    {Item::kStart, c, parent, ib.margin.left + ib.border.left + ib.padding.left});
                stack.push_back({ib.first_child, int32_t(items.size() - 1)});
                break;
            }
            case BoxKind::LineBreak:
                items.push_back({Item::kBreak, c, parent, 0});
                break;
            case BoxKind::Marker: {
                // An outside marker stands left of the line, placed with its item: it
                // takes no room in the line.
                if (b.style->list_style_position == ListStylePosition::Outside)
                    break;
                const TextRun& run = tree.runs_.run(b.run);
                float w = 0;
                for (uint32_t k = run.first_word; k < run.first_word + run.word_count; ++k)
                    w += tree.runs_.word(k).width + tree.runs_.word(k).spaces * run.space_width;
                items.push_back({Item::kMarker, c, parent, w});
                break;
            }
            default: { // atomic: inline-block, replaced, inline table or flex
                ResolveEdges(c, cw);
                const ComputedStyle& s = *b.style;
                float w;
                if (b.kind == BoxKind::Replaced) {
                    // The intrinsic width includes the margins, while the width kept in the box
                    // runs from border edge to border edge, so the margins come off again. A
                    // percentage width is worked out afresh against the content width.
                    w = IntrinsicWidths(c).max - b.margin.left - b.margin.right;
                    if (s.width.has_percent())
                        w = UsedWidth(c, cw, cw);
                } else {
                    w = s.width.is_auto() ? ShrinkToFit(c, cw) : UsedWidth(c, cw, cw);
                }
                if (b.kind == BoxKind::Replaced) {
                    Box& rb = box(c);
                    rb.x = 0;
                    rb.y = 0;
                    rb.width = w;
                    ReplacedSize size =
                        options.replaced ? options.replaced->SizeOf(rb.node) : ReplacedSize{};
                    float h = size.height;
                    // A fixed height is the content height under content-box sizing, so the edges
                    // are added: 100px with 1px borders and 4px padding gives 110. Under
                    // border-box the 100px already holds them.
                    if (s.height.is_fixed() && !s.height.has_percent())
                        h = s.height.px + (s.box_sizing == BoxSizing::ContentBox
                                               ? rb.border.top + rb.border.bottom + rb.padding.top +
                                                     rb.padding.bottom
                                               : 0);
                    else {
                        float edges_w =
                            rb.border.left + rb.border.right + rb.padding.left + rb.padding.right;
                        float edges_h =
                            rb.border.top + rb.border.bottom + rb.padding.top + rb.padding.bottom;
                        // Keep the picture's proportions when only the width is set.
                        if (size.width > 0 && !s.width.is_auto())
                            h = size.height * (w - edges_w) / size.width;
                        h += edges_h;
                    }
                    rb.height = h;
                } else {
                    Contained(c, 0, 0, w, kIndefinite);
                }
                Box& ab = box(c);
                // The item counts the margin box. The scans compare this width with the room left,
                // and the fragment later starts at the margin edge.
                items.push_back(
                    {Item::kAtomic, c, parent, ab.margin.left + ab.width + ab.margin.right});
                break;
            }
            }
        }
    }
    if (items.empty())
        return;

    // ::first-line: the style of the element whose first line this is (this block, or
    // an ancestor this block opens), and runs of its direct text measured in it.
    const ComputedStyle* fl_style = nullptr;
    // Kept as a pointer and compared by address: text directly in the owner shares the owner's
    // style object, and that is how such text is told from text in nested elements.
    const ComputedStyle* fl_owner = nullptr;
    // One entry per item, holding a second run of the same text measured in the first-line style;
    // 0xffffffff marks an item that is not text. It stays empty when no ::first-line applies.
    std::vector<uint32_t> fl_runs;
    if (tree.HasFirstLineStyles()) {
        // Climbs from this block for as long as it is the first child that counts in its parent.
        // Markers, floats and out-of-flow boxes are passed over, so a paragraph after a float at
        // the top of a section still holds the section's first line. The nearest style found wins.
        for (BoxId at = block; at != kNoBox;) {
            if ((fl_style = tree.FirstLineStyle(at))) {
                fl_owner = box(at).style;
                break;
            }
            const BoxId parent = box(at).parent;
            if (parent == kNoBox)
                break;
            BoxId first = box(parent).first_child;
            while (first != kNoBox && (box(first).kind == BoxKind::Marker ||
                                       BoxFloats(box(first)) || BoxOutOfFlow(box(first))))
                first = box(first).next_sibling;
            if (first != at)
                break;
            at = parent;
        }
        if (fl_style) {
            fl_runs.assign(items.size(), 0xffffffffu);
            for (size_t i = 0; i < items.size(); ++i) {
                const Box& tb = box(items[i].box);
                if (items[i].kind != Item::kText)
                    continue;
                // The owner's own text takes the ::first-line style; text of the elements
                // inside it takes what it inherits from there.
                const ComputedStyle* fs =
                    tb.style == fl_owner ? fl_style
                                         : tree.FirstLineTextStyle(tb.style, fl_owner, fl_style);
                // Same white space and transform, so the words fall as in the run.
                TextStyle ts;
                // A position holds a word's index within its run, and the second line goes on in
                // the ordinary run at the index where the first stopped. Both runs must therefore
                // split into the same words, and only fonts and spacing may differ.
                ts.white_space = tb.style->white_space;
                ts.word_break = tb.style->word_break;
                ts.hyphens = tb.style->hyphens;
                ts.transform = tb.style->text_transform;
                ts.letter_spacing = fs->letter_spacing;
                ts.word_spacing = fs->word_spacing;
                fl_runs[i] = tree.runs_.Add(tree.text_of(items[i].box), ts, FontOf(*fs), measurer);
            }
        }
    }

    // Lines with right-to-left text, or in a right-to-left block, are put in visual order
    // word by word; other lines keep their words in runs.
    const bool bidi = NeedsBidiOrder(tree, block);
    const bool rtl = bs.direction == Direction::Rtl;
    // Their levels come from the whole paragraph, not the line alone: a neutral at a
    // line's end goes with the text it stands between.
    ParagraphLevels paragraph;
    // The levels need the whole paragraph in logical order with its box boundaries. Floats and
    // out-of-flow boxes are left out because they are not part of the text's order.
    if (bidi) {
        std::vector<BidiItem> logical;
        logical.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            switch (it.kind) {
            case Item::kText:
                logical.push_back(
                    {BidiItem::kText, it.box, fl_runs.empty() ? 0xffffffffu : fl_runs[i]});
                break;
            case Item::kStart:
                logical.push_back({BidiItem::kOpen, it.box});
                break;
            case Item::kEnd:
                logical.push_back({BidiItem::kClose, it.box});
                break;
            case Item::kAtomic:
            case Item::kMarker:
                logical.push_back({BidiItem::kObject, it.box});
                break;
            case Item::kBreak:
                logical.push_back({BidiItem::kLineBreak, it.box});
                break;
            case Item::kFloat:
            case Item::kAbs:
                break;
            }
        }
        ResolveParagraphLevels(tree, rtl, logical, paragraph);
    }
    Box& blk = box(block);
    tree.left_lines_ += blk.line_count; // laid out again: its lines from before are left
    // Taken after the flattening, since laying out floats and inline-blocks there can append lines
    // of their own. From here on this block alone adds lines, so first_line and line_count
    // describe one unbroken range.
    blk.first_line = uint32_t(tree.lines_.size());
    blk.line_count = 0;
    const float content_x = blk.content_x();
    const float content_w = blk.content_width();
    const float indent = bs.text_indent.Resolve(content_w);
    // The height a line has even with no text in the block's own font. It is also the first guess
    // when looking for room beside floats.
    const float strut_h = LineHeight(bs);
    // Indexed by item. The same float is met again whenever a line is rescanned, and this keeps it
    // from being placed twice.
    std::vector<uint8_t> float_done(items.size(), 0);

    // Walks the items from `start`, placing words across the width `avail`; with `emit`
    // it appends the line's fragments (x relative to the line's start).
    struct Emitted {
        std::vector<uint8_t> gap_space; // per fragment: a space sits before it
        std::vector<uint32_t> spaces;   // per text fragment: spaces inside it
        // One past the last fragment inside the box: a box at 1 that holds fragments 2 and 3 has 4
        // here. Zero means that no end was noted, and readers then take the end of the line.
        std::vector<uint32_t> close_at; // per inline box fragment: fragment count at its end
        // Per inline box fragment whose start (end) edge sits at a collapsed space placed
        // after it: the fragment holding that space as its gap, plus one (0: none).
        std::vector<uint32_t> start_gap, end_gap;
    } em;
    Pos stop; // emitting ends here: where the measuring scan ended the line
    bool on_first_line = true;
    // Runs twice for a line. Without emit it decides where the line ends, places floats that fit
    // beside it and lists the others in deferred. With emit it tests no widths, stops at the place
    // already found and appends fragments. Both passes need the same start, avail and x0, or the
    // fragments would not match the line that was measured.
    auto scan = [&](Pos start, float avail, float x0, bool emit, float line_y,
                    std::vector<uint32_t>* deferred) -> ScanResult {
        ScanResult r;
        float x = x0, pending = 0;
        // Has turns true once something that takes room stands on the line; until then spaces are
        // dropped. Opp_next says that the line may break before the next word even without a
        // space.
        bool pending_wraps = false, opp_next = false, has = false;
        float hyphen_next = 0,
              opp_hyphen = 0; // a soft hyphen's width, drawn if a line breaks there
        Pos last_opp;
        bool have_opp = false;
        float opp_x = 0;            // the width of the line up to the last break opportunity
        std::vector<uint32_t> open; // emitted inline box fragments still open
        // The box of the text fragment that the next word may extend, or -1 when anything else has
        // come between.
        int32_t last_text_box = -1;
        uint32_t frag_base = uint32_t(tree.fragments_.size());
        // Fragments go in through here so that each one gets its entry in all the parallel lists.
        auto push = [&](Fragment f, bool gap) {
            tree.fragments_.push_back(f);
            em.gap_space.push_back(gap);
            em.spaces.push_back(0);
            em.close_at.push_back(0);
            em.start_gap.push_back(0);
            em.end_gap.push_back(0);
        };
        // A collapsible space waits in `pending` until something follows it on the line.
        // Inline boxes that open while it waits start after it (it lies before them), and
        // those that close while it waits, having held it, end after it; if the line ends
        // there instead, the space hangs and belongs to neither.
        std::vector<uint32_t> lead_open, trail_closed;
        bool opp_at_start = false; // the waiting space's break is before an inline box
        // Must run before the waiting space is added to x or cleared, and before the fragment
        // after the space is pushed, because the holder is the index that fragment will get, plus
        // one.
        auto place_pending = [&] {
            opp_at_start = false;
            if (!emit || (lead_open.empty() && trail_closed.empty()))
                return;
            const uint32_t holder = uint32_t(tree.fragments_.size() - frag_base) + 1;
            for (uint32_t f : lead_open) {
                tree.fragments_[f].x += pending;
                // A box that closed before the space was placed is empty and just moves. One that
                // is still open is noted, so that justification can move its start edge with the
                // stretched space.
                if (em.close_at[f - frag_base] == 0)
                    em.start_gap[f - frag_base] = holder;
            }
            for (uint32_t f : trail_closed) {
                tree.fragments_[f].width += pending;
                em.end_gap[f - frag_base] = holder;
            }
            lead_open.clear();
            trail_closed.clear();
        };
        if (emit) {
            // Inline boxes left open by the line before continue here.
            std::vector<int32_t> chain;
            int32_t p = start.item < items.size() ? items[start.item].parent : -1;
            if (start.item < items.size() && items[start.item].kind == Item::kEnd)
                p = items[start.item].parent;
            for (; p >= 0; p = items[p].parent)
                chain.push_back(p);
            // The chain is gathered from the inside out and pushed in reverse, so outer boxes come
            // before inner ones as they do when opened normally. With edges at 0 the fragment
            // shows neither a start nor an end edge.
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                Fragment f;
                f.kind = Fragment::kInlineBox;
                f.edges = 0;
                f.box = items[*it].box;
                f.x = x;
                push(f, false);
                open.push_back(uint32_t(tree.fragments_.size() - 1));
            }
        }
        // For boxes that go on to the next line: their fragment reaches to the end of this one and
        // gets no end edge.
        auto close_open = [&] {
            for (uint32_t f : open) {
                tree.fragments_[f].width = x - tree.fragments_[f].x;
                em.close_at[f - frag_base] = uint32_t(tree.fragments_.size() - frag_base);
            }
            open.clear();
        };
        Pos p = start;
        // Word and cut are cleared on each step, since they apply to the item the line started in
        // and to no later one.
        for (; p.item < items.size(); ++p.item, p.word = 0, p.cut = 0) {
            if (emit && !(p < stop))
                break;
            const Item& it = items[p.item];
            switch (it.kind) {
            case Item::kText: {
                const Box& tb = box(it.box);
                const bool alt =
                    on_first_line && !fl_runs.empty() && fl_runs[p.item] != 0xffffffffu;
                const TextRun& run = tree.runs_.run(alt ? fl_runs[p.item] : tb.run);
                const ComputedStyle& ts = !alt ? *tb.style
                                          : tb.style == fl_owner
                                              ? *fl_style
                                              : *tree.FindFirstLineTextStyle(tb.style, fl_style);
                // The width of bytes [from, to) of a word alone.
                auto piece_width = [&](const Word& w, uint32_t from, uint32_t to) {
                    const std::string_view t = tree.runs_.word_text(run, w).substr(from, to - from);
                    return measurer.SpacedWidth(FontOf(ts), t, ts.letter_spacing);
                };
                // Per run, not per word: whether its spaces must fit (break-spaces), whether
                // its words may be cut, whether this line ends inside one of its words.
                const bool spaces_fit = ts.white_space == WhiteSpace::BreakSpaces;
                // Cutting is decided in the measuring pass. The emitting pass reads the result
                // from stop.cut and does not search again.
                const bool may_cut = !emit && run.wraps && WrapsAnywhere(ts);
                const bool stop_inside = emit && stop.cut && stop.item == p.item;
                if (p.word == 0 && p.cut == 0 && run.leading_space && !run.preserves && has &&
                    pending == 0) {
                    pending = run.space_width;
                    pending_wraps = run.wraps;
                }
                for (; p.word < run.word_count; ++p.word, p.cut = 0) {
                    if (emit && !(p < stop))
                        break;
                    const Word& w = tree.runs_.word(run.first_word + p.word);
                    // A word cut by an earlier line goes on from its cut; one this line
                    // cuts ends where the measuring scan cut it.
                    const uint32_t cut_from = p.cut;
                    uint32_t cut_to = w.length;
                    float ww = w.width;
                    bool whole = true;
                    // Most words are whole and keep the width from the run. A piece is measured
                    // afresh, as its width cannot be read off the whole word's.
                    if (__builtin_expect(cut_from != 0 || stop_inside, 0)) {
                        if (stop_inside && stop.word == p.word)
                            cut_to = stop.cut;
                        whole = cut_from == 0 && cut_to == w.length;
                        if (!whole)
                            ww = piece_width(w, cut_from, cut_to);
                    }
                    // Spaces that may not hang must fit with their word.
                    float fit_w = ww;
                    if (__builtin_expect(spaces_fit, 0) && cut_to == w.length)
                        fit_w += w.spaces * run.space_width;
                    if (has) {
                        // When an inline box opened after the space, the opportunity was already
                        // recorded before that box. Recording it again here would leave the box's
                        // start behind on the old line.
                        const bool space_opp = pending > 0 && pending_wraps && !opp_at_start;
                        if (space_opp || opp_next) {
                            last_opp = p;
                            have_opp = true;
                            opp_hyphen = space_opp ? 0 : hyphen_next;
                            // The waiting space is not in x, so a line that breaks here ends at
                            // its last word.
                            opp_x = x + opp_hyphen;
                        }
                    }
                    const bool gap = has && pending > 0;
                    const float at = has ? x + pending : x;
                    // With words of 20, spaces of 5 and avail 50, the third word finds x = 45 and
                    // at = 50. Since 50 + 20 does not fit, the line ends before that word with
                    // width 45. Without an opportunity the word stays on the line and sticks out,
                    // or is cut below.
                    if (!emit && has && at + fit_w > avail + kEps && have_opp) {
                        r.end = last_opp;
                        r.has_content = true;
                        r.width = opp_x;
                        r.hyphen = opp_hyphen;
                        return r;
                    }
                    if (may_cut && at + ww > avail + kEps) {
                        // Nothing else lets the line fit: the word breaks at the last
                        // character boundary that does (after one character at least when
                        // the line holds nothing else).
                        const std::string_view t = tree.runs_.word_text(run, w);
                        std::vector<uint32_t> ends;
                        // Candidate cuts lie between clusters, so a character and its combining
                        // marks stay together. The end of the word is left out because that would
                        // be no cut.
                        for (uint32_t k = cut_from; k < w.length;) {
                            k += ClusterLength(t, k);
                            if (k < w.length)
                                ends.push_back(k);
                        }
                        size_t lo = 0, hi = ends.size(); // ends[0, lo) fit
                        // Searches for how many of the cuts fit. For ten one-byte letters of width
                        // 10 in a room of 35, the cuts 5, 3 and 4 are tried; lo ends at 3 and the
                        // cut is after byte 3. The next line starts at cut = 3.
                        while (lo < hi) {
                            const size_t mid = (lo + hi) / 2;
                            if (at + piece_width(w, cut_from, ends[mid]) <= avail + kEps)
                                lo = mid + 1;
                            else
                                hi = mid;
                        }
                        uint32_t end = lo > 0 ? ends[lo - 1] : cut_from;
                        // Not even one character fits on an empty line: one is taken all the same,
                        // because a line that took nothing would start again at the same place.
                        if (end == cut_from && !has && !ends.empty())
                            end = ends[0];
                        // If nothing fits but the line has other content, the line ends before the
                        // word and the width is x, without the waiting space. A single-cluster
                        // word on an empty line gets past this test and overflows.
                        if (end > cut_from || has) {
                            r.end = {p.item, p.word, end};
                            r.has_content = true;
                            r.width = end > cut_from ? at + piece_width(w, cut_from, end) : x;
                            return r;
                        }
                    }
                    if (gap)
                        place_pending();
                    if (emit) {
                        Fragment* last =
                            tree.fragments_.size() > frag_base ? &tree.fragments_.back() : nullptr;
                        // Neighbouring words of one text box share a fragment, which just grows by
                        // a word. Bidi lines keep one fragment per word so that words can be
                        // reordered, and a cut piece stands alone because its byte range covers a
                        // single word.
                        if (!bidi && whole && last && last->kind == Fragment::kText &&
                            !last->cut_end && last_text_box == int32_t(it.box) &&
                            last->word_end == run.first_word + p.word) {
                            last->width = at + ww - last->x;
                            last->word_end++;
                            if (gap || run.preserves)
                                em.spaces.back() += 1;
                        } else {
                            Fragment f;
                            f.kind = Fragment::kText;
                            f.box = it.box;
                            // Tells later steps to take fonts and metrics from the first-line
                            // style for this fragment.
                            if (alt)
                                f.edges |= Fragment::kFirstLine;
                            f.word_begin = run.first_word + p.word;
                            f.word_end = f.word_begin + 1;
                            if (!whole) {
                                f.cut_begin = uint16_t(cut_from);
                                f.cut_end = uint16_t(cut_to);
                            }
                            f.x = at;
                            f.width = ww;
                            push(f, gap);
                            last_text_box = whole ? int32_t(it.box) : -1;
                        }
                    }
                    x = at + ww;
                    has = true;
                    pending = 0;
                    if (!whole && cut_to < w.length) {
                        // The head of a cut word ends the line.
                        r.end = {p.item, p.word, cut_to};
                        r.has_content = true;
                        r.width = x;
                        if (emit)
                            close_open();
                        return r;
                    }
                    opp_next = false;
                    hyphen_next = 0;
                    if (w.soft_break && run.wraps) {
                        opp_next = true;
                        if (w.hyphen)
                            hyphen_next = measurer.Width(FontOf(ts), "-");
                    }
                    if (w.spaces) {
                        // Preserved spaces are part of the text fragment and advance x at once, so
                        // the next word finds no waiting space. If the text wraps, the break comes
                        // after them.
                        if (run.preserves) {
                            x += w.spaces * run.space_width;
                            if (emit)
                                tree.fragments_.back().width = x - tree.fragments_.back().x;
                            opp_next = run.wraps;
                            hyphen_next = 0;
                        } else {
                            pending = run.space_width;
                            pending_wraps = run.wraps;
                        }
                    }
                    if (w.break_after()) {
                        r.end = {p.item, p.word + 1};
                        // An end past the last word is written as the start of the next item. Text
                        // that closes the block with a newline thus reaches the end of the item
                        // list, and no empty line follows.
                        if (r.end.word >= run.word_count)
                            r.end = {p.item + 1, 0};
                        r.forced = true;
                        r.has_content = true;
                        r.width = x;
                        if (emit)
                            close_open();
                        return r;
                    }
                }
                last_text_box = emit ? last_text_box : -1;
                break;
            }
            case Item::kStart: {
                // A space before the box is a break before it, and lies outside it.
                const bool gap = has && pending > 0;
                // Breaking before the box takes its start edge along to the next line. If the
                // break were noted at the first word inside, the edge would be left alone at the
                // end of this one.
                if (gap && pending_wraps) {
                    last_opp = p;
                    have_opp = true;
                    opp_x = x;
                    opp_hyphen = 0;
                    opp_at_start = true;
                }
                // A start edge with width counts as something after the space, so the space is
                // placed now. A box without one opens at x and goes on lead_open, to be moved if
                // the space turns out to be needed.
                if (gap && it.width > 0) {
                    place_pending();
                    x += pending;
                    pending = 0;
                }
                if (emit) {
                    Fragment f;
                    f.kind = Fragment::kInlineBox;
                    f.edges = Fragment::kStart;
                    f.box = it.box;
                    // The fragment starts at the border edge, so the left margin is skipped here,
                    // while x below moves past margin, border and padding together.
                    f.x = x + box(it.box).margin.left;
                    push(f, gap && it.width > 0);
                    open.push_back(uint32_t(tree.fragments_.size() - 1));
                    if (gap && it.width == 0)
                        lead_open.push_back(open.back());
                    last_text_box = -1;
                }
                x += it.width;
                if (it.width > 0)
                    has = true;
                break;
            }
            case Item::kEnd: {
                if (it.width > 0 && has && pending > 0) {
                    // The space came from inside the box: it stays there, before the end
                    // edge, and a line may still break at it.
                    if (pending_wraps) {
                        last_opp = p;
                        have_opp = true;
                        opp_x = x;
                        opp_hyphen = 0;
                    }
                    place_pending();
                    x += pending;
                    pending = 0;
                }
                x += it.width;
                if (it.width > 0)
                    has = true;
                if (emit && !open.empty()) {
                    uint32_t f = open.back();
                    open.pop_back();
                    Fragment& fr = tree.fragments_[f];
                    fr.edges |= Fragment::kEnd;
                    // Here x is already past the end edge with its margin, so the margin is taken
                    // off: with x = 50 and a right margin of 4 the border ends at 46.
                    fr.width = x - box(it.box).margin.right - fr.x;
                    em.close_at[f - frag_base] = uint32_t(tree.fragments_.size() - frag_base);
                    last_text_box = -1;
                    // A space still waiting came from inside the box too, unless the box
                    // opened after it: it ends after that space once something follows.
                    if (has && pending > 0 &&
                        std::find(lead_open.begin(), lead_open.end(), f) == lead_open.end())
                        trail_closed.push_back(f);
                }
                break;
            }
            case Item::kAtomic:
            case Item::kMarker: {
                if (it.kind == Item::kAtomic && has) {
                    // A line may break before an atomic box without any space. A marker records no
                    // such opportunity, but it sets opp_next further down, so a break may follow
                    // it.
                    last_opp = p;
                    have_opp = true;
                    opp_x = x;
                    opp_hyphen = 0;
                }
                const bool gap = has && pending > 0;
                const float at = has ? x + pending : x;
                if (!emit && has && at + it.width > avail + kEps && have_opp) {
                    r.end = last_opp;
                    r.has_content = true;
                    r.width = opp_x;
                    return r;
                }
                if (gap)
                    place_pending();
                if (emit) {
                    Fragment f;
                    f.kind = it.kind == Item::kAtomic ? Fragment::kAtomic : Fragment::kMarker;
                    f.box = it.box;
                    f.x = at;
                    f.width = it.width;
                    push(f, gap);
                    last_text_box = -1;
                }
                x = at + it.width;
                has = true;
                pending = 0;
                opp_next = it.kind == Item::kMarker;
                hyphen_next = 0;
                break;
            }
            case Item::kBreak:
                // The break item itself belongs to this line, so the next one starts after it;
                // otherwise the next scan would meet the same break again.
                r.end = {p.item + 1, 0};
                r.forced = true;
                r.has_content = true;
                r.width = x;
                if (emit)
                    close_open();
                return r;
            case Item::kFloat:
                if (!emit && !float_done[p.item]) {
                    const float used = has ? x + pending : x0;
                    // With avail 200, x = 120 and a waiting space of 5, a float of up to 75 goes
                    // beside the line and a wider one is deferred until the line is done. At the
                    // start of a line the float is placed at once, whatever its width.
                    if (!has || it.width <= avail - used + kEps) {
                        // Beside this line: place it now and scan the line again.
                        float y = line_y;
                        Box& fb = box(it.box);
                        const float mh =
                            std::max(0.f, fb.margin.top + fb.height + fb.margin.bottom);
                        float mx = flow.floats->Place(fb.style->float_, it.width, mh, y, content_x,
                                                      content_x + content_w);
                        ShiftSubtree(it.box, mx + fb.margin.left - fb.x, y + fb.margin.top - fb.y);
                        float_done[p.item] = 1;
                        r.float_placed = true;
                        // The placed float may have narrowed the room, so what was measured so far
                        // no longer holds and the caller starts the line over.
                        return r;
                    }
                    if (deferred)
                        deferred->push_back(p.item);
                }
                break;
            case Item::kAbs:
                if (emit) {
                    Box& ab = box(it.box);
                    // The x is relative to the line's start, since alignment is not known yet.
                    // Lines adds the line's own x once that is settled.
                    tree.static_position(it.box) = {x, line_y};
                    ab.flags |= Box::kStaticSet;
                    if (std::find(absolutes_.begin(), absolutes_.end(), it.box) == absolutes_.end())
                        absolutes_.push_back(it.box);
                }
                break;
            }
        }
        r.end = {uint32_t(items.size()), 0};
        r.has_content = has;
        r.width = x;
        if (emit)
            close_open();
        return r;
    };

    Pos pos;
    bool first = true;
    // Which floats stand beside a line depends on its height, and that is known only after it is
    // built. The strut's height serves as the guess, and a taller line is checked again below.
    float est_h = strut_h;
    float line_y = flow.y + flow.margin.value();
    // Several paths go round again without moving pos, to try the line lower down or in less room.
    // The guard puts an upper limit on such rounds.
    for (uint32_t guard = 0; pos.item < items.size() && guard < 4 * items.size() + 100000;
         ++guard) {
        // Asks for recorded lines, so a first line that is tried again at another height keeps its
        // ::first-line style.
        on_first_line = box(block).line_count == 0;
        const float x0 = first ? indent : 0;
        // Find the room beside the floats, then where the line ends.
        FloatContext::Band band{content_x, content_x + content_w};
        ScanResult r;
        std::vector<uint32_t> deferred;
        for (int tries = 0; tries < 8; ++tries) {
            band = flow.floats->At(line_y, est_h, content_x, content_x + content_w);
            deferred.clear();
            r = scan(pos, band.right - band.left, x0, false, line_y, &deferred);
            // Rounds that placed a float do not count as tries. They come to an end because each
            // one marks another item in float_done.
            if (r.float_placed) {
                --tries;
                continue;
            }
            break;
        }
        // No LineBox is made and flow.Resolve is not called, so the block's margins stay open. The
        // emitting scan is still run, because that is where static positions of out-of-flow boxes
        // are set.
        if (!r.has_content && r.end.item >= items.size()) {
            // Nothing but spaces, floats and out-of-flow boxes: no line.
            uint32_t frags_before = uint32_t(tree.fragments_.size());
            em = {};
            stop = r.end;
            scan(pos, band.right - band.left, x0, true, line_y, nullptr);
            tree.fragments_.resize(frags_before); // only static positions were wanted
            for (uint32_t d : deferred) {
                if (float_done[d])
                    continue;
                float y = line_y;
                Box& fb = box(items[d].box);
                const float mh = std::max(0.f, fb.margin.top + fb.height + fb.margin.bottom);
                float mx = flow.floats->Place(fb.style->float_, items[d].width, mh, y, content_x,
                                              content_x + content_w);
                ShiftSubtree(items[d].box, mx + fb.margin.left - fb.x, y + fb.margin.top - fb.y);
                float_done[d] = 1;
            }
            for (BoxId a : absolutes_)
                if (BoxTree::StaticPosition& at = tree.static_position(a); at.y == line_y)
                    at.x += band.left;
            break;
        }
        // A line that does not fit beside the floats moves below them.
        if (!flow.floats->empty() && r.width > band.right - band.left + kEps &&
            (band.left > content_x || band.right < content_x + content_w)) {
            float next = flow.floats->NextBottom(line_y);
            if (next > line_y) {
                line_y = next;
                continue;
            }
        }

        if (first) {
            // Content starts: the block's margins are settled (the line itself may sit
            // lower, below floats it could not go beside).
            flow.Resolve();
            first = false;
        }
        em = {};
        // The fragment count and the length of absolutes_ are kept so that this attempt can be
        // undone if the line proves too tall for the room.
        const uint32_t frag_first = uint32_t(tree.fragments_.size());
        const size_t abs_before = absolutes_.size();
        stop = r.end;
        ScanResult er = scan(pos, band.right - band.left, x0, true, line_y, nullptr);
        (void)er;
        uint32_t frag_count = uint32_t(tree.fragments_.size()) - frag_first;
        // The measuring pass counted the hyphen in the line's width, but the emitted fragments do
        // not have it yet. For text at index 2, a box at 1 with close_at 3 encloses it and widens,
        // while a box at 3 moves right.
        if (r.hyphen > 0) {
            // The line breaks at a soft hyphen: its last text shows the hyphen, the
            // inline boxes around that text widen by it, those opened after it move.
            for (uint32_t i = frag_count; i-- > 0;) {
                Fragment& f = tree.fragments_[frag_first + i];
                if (f.kind == Fragment::kInlineBox)
                    continue;
                if (f.kind == Fragment::kText) {
                    f.edges |= Fragment::kHyphen;
                    f.width += r.hyphen;
                    for (uint32_t k = 0; k < frag_count; ++k) {
                        Fragment& o = tree.fragments_[frag_first + k];
                        if (o.kind != Fragment::kInlineBox)
                            continue;
                        if (k > i)
                            o.x += r.hyphen;
                        else if ((em.close_at[k] ? em.close_at[k] : frag_count) > i)
                            o.width += r.hyphen;
                    }
                }
                break;
            }
        }

        // Trailing collapsible spaces hang: the width ends at the last word.
        float line_w = r.width;
        for (uint32_t i = frag_count; i-- > 0;) {
            const Fragment& f = tree.fragments_[frag_first + i];
            if (f.kind == Fragment::kInlineBox)
                continue;
            line_w = std::max(line_w, 0.f);
            break;
        }
        // Taken from the fragments as they now stand. An inline box that ends on this line reaches
        // out by its right margin, which its fragment does not include, so that is added.
        float right = x0;
        for (uint32_t i = 0; i < frag_count; ++i) {
            const Fragment& f = tree.fragments_[frag_first + i];
            right =
                std::max(right, f.x + f.width +
                                    (f.kind == Fragment::kInlineBox && (f.edges & Fragment::kEnd)
                                         ? box(f.box).margin.right
                                         : 0));
        }
        line_w = right;
        if (!r.forced && frag_count > 0) {
            // Under pre-wrap the spaces that end a wrapped line hang past its end: they
            // take no part in its alignment (break-spaces keeps them in the line).
            const Fragment& f = tree.fragments_[frag_first + frag_count - 1];
            if (f.kind == Fragment::kText && style(f.box).white_space == WhiteSpace::PreWrap &&
                !f.cut_end) {
                const TextRun& run = tree.runs_.run(box(f.box).run);
                const float hang = tree.runs_.word(f.word_end - 1).spaces * run.space_width;
                if (f.x + f.width >= right - kEps)
                    line_w = std::max(f.x, right - hang);
            }
        }

        // Horizontal alignment.
        const float avail = band.right - band.left;
        const float free = avail - line_w;
        float shift = 0;
        // The last line of the block and any line that ends in a forced break are not justified;
        // they fall back to the start side.
        const bool last_line = r.forced || r.end.item >= items.size();
        TextAlign align = bs.text_align;
        if (align == TextAlign::Start || (align == TextAlign::Justify && last_line))
            align = rtl ? TextAlign::Right : TextAlign::Left;
        else if (align == TextAlign::End)
            align = rtl ? TextAlign::Left : TextAlign::Right;
        if (align == TextAlign::Right)
            shift = free;
        else if (align == TextAlign::Center)
            shift = free / 2;
        // Shares the free room equally among the spaces, both those between fragments and those
        // inside text. If "a b" and a separate "c" have 20 to spare, there are 2 gaps of 10: the
        // first fragment widens by 10, the second moves by 20, and the line's end moves by the
        // full 20.
        if (align == TextAlign::Justify && !last_line && free > 0) {
            uint32_t gaps = 0;
            for (uint32_t i = 0; i < frag_count; ++i) {
                const Fragment& f = tree.fragments_[frag_first + i];
                gaps += em.gap_space[i];
                if (f.kind == Fragment::kText)
                    gaps += em.spaces[i];
            }
            if (gaps) {
                const float extra = free / gaps;
                std::vector<float> acc(frag_count + 1, 0);
                float a = 0;
                for (uint32_t i = 0; i < frag_count; ++i) {
                    Fragment& f = tree.fragments_[frag_first + i];
                    if (em.gap_space[i])
                        a += extra;
                    // The total shift of each fragment is kept, because a box's width can be
                    // corrected only when the shifts of everything inside it are known.
                    acc[i] = a;
                    f.x += a;
                    if (f.kind == Fragment::kText) {
                        f.justify = extra;
                        f.width += em.spaces[i] * extra;
                        a += em.spaces[i] * extra;
                    }
                }
                acc[frag_count] = a;
                for (uint32_t i = 0; i < frag_count; ++i) {
                    Fragment& f = tree.fragments_[frag_first + i];
                    if (f.kind == Fragment::kInlineBox) {
                        // The box widens by the shift at the end of its last fragment less its
                        // own. If it moved by 0 and holds one text with two spaces stretched by 5,
                        // it grows by 10.
                        uint32_t close = em.close_at[i] ? em.close_at[i] : frag_count;
                        // Its x moved with acc[i]; its end with what accrued inside.
                        float end_acc = close > 0 ? acc[close - 1] : 0;
                        if (close > 0) {
                            const Fragment& lastf = tree.fragments_[frag_first + close - 1];
                            if (lastf.kind == Fragment::kText)
                                end_acc += em.spaces[close - 1] * extra;
                        }
                        f.width += end_acc - acc[i];
                    }
                }
                // Edges at a space placed after them move with the fragment that holds
                // that space, stretched as it is.
                for (uint32_t i = 0; i < frag_count; ++i) {
                    Fragment& f = tree.fragments_[frag_first + i];
                    if (f.kind != Fragment::kInlineBox)
                        continue;
                    if (const uint32_t h = em.start_gap[i]; h && h <= frag_count) {
                        const float d = acc[h - 1] - acc[i];
                        // Moving the start edge right takes the same amount off the width, so the
                        // box's end stays where it was.
                        f.x += d;
                        f.width -= d;
                    }
                    const uint32_t close = em.close_at[i];
                    if (const uint32_t h = em.end_gap[i]; h && h <= frag_count && close)
                        f.width += acc[h - 1] - (acc[close - 1] + em.spaces[close - 1] * extra);
                }
            }
        }
        // Done after justification, so that words change places with their final widths. The
        // number of fragments can change, and the steps below use the returned count.
        if (bidi)
            frag_count = ReorderLine(tree, measurer, rtl, frag_first, frag_count, 0, em.gap_space,
                                     em.close_at, &paragraph);
        const float line_x = band.left + shift;

        // Vertical alignment: each fragment's extent around the baseline.
        FontMetrics bm = Metrics(bs);
        const float bhl = (strut_h - (bm.ascent + bm.descent)) / 2;
        // The baseline is 0 and y grows downwards, so top is negative. For a line height of 20,
        // ascent 12 and descent 4, the half-leading is 2 and the line starts out from -14 to 6.
        float top = -(bm.ascent + bhl), bottom = bm.descent + bhl;
        struct V {
            // Shift is how far the fragment's own baseline lies below the line's; a negative value
            // raises it.
            float shift, ascent, descent; // the content area around its baseline
        };
        std::vector<V> v(frag_count);
        std::vector<std::pair<uint32_t, float>> stack; // (close index, shift) of open boxes
        // Holds one style more than the stack of open boxes, with the block's at the bottom, so
        // there is a parent style to read even at the block's level.
        std::vector<const ComputedStyle*> style_stack{&bs};
        std::vector<uint32_t> edge_aligned; // top/bottom-aligned fragments
        for (uint32_t i = 0; i < frag_count; ++i) {
            // The close index is one past the box's last fragment, so a box is left as soon as i
            // reaches it. Several nested boxes can end at the same fragment.
            while (!stack.empty() && i >= stack.back().first) {
                stack.pop_back();
                style_stack.pop_back();
            }
            Fragment& f = tree.fragments_[frag_first + i];
            const float parent_shift = stack.empty() ? 0 : stack.back().second;
            const ComputedStyle& ps = *style_stack.back();
            const ComputedStyle& s = style(f.box);
            float sh = parent_shift;
            // Offset from the parent's baseline, to be added to the parent's own shift so that
            // nested sub and super add up. Top and bottom give 0 here, because they depend on the
            // finished line height.
            auto own_shift = [&](float asc, float desc) {
                switch (s.vertical_align) {
                case VerticalAlign::Sub:
                    return ps.font_size * 0.2f;
                case VerticalAlign::Super:
                    return -ps.font_size * 0.33f;
                case VerticalAlign::Length:
                    return -s.vertical_align_length.Resolve(LineHeight(s));
                case VerticalAlign::Middle:
                    // Puts the middle of the box half an x-height above the parent's baseline.
                    // With x_height 8, asc 30 and desc 10 the shift is -4 + 10 = 6; the box runs
                    // from -24 to 16, and its middle is at -4.
                    return -Metrics(ps).x_height / 2 - (desc - asc) / 2;
                case VerticalAlign::TextTop:
                    return -Metrics(ps).ascent + asc;
                case VerticalAlign::TextBottom:
                    return Metrics(ps).descent - desc;
                default:
                    return 0.f;
                }
            };
            // Text takes its parent's shift alone. It can share the style object of the element
            // around it, so applying vertical-align here too would count it twice.
            if (f.kind == Fragment::kText) {
                const ComputedStyle& ts = !(f.edges & Fragment::kFirstLine) ? s
                                          : &s == fl_owner
                                              ? *fl_style
                                              : *tree.FirstLineTextStyle(&s, fl_owner, fl_style);
                FontMetrics m = Metrics(ts);
                v[i] = {sh, m.ascent, m.descent};
                const float hl = (LineHeight(ts) - (m.ascent + m.descent)) / 2;
                top = std::min(top, sh - m.ascent - hl);
                bottom = std::max(bottom, sh + m.descent + hl);
            } else if (f.kind == Fragment::kInlineBox) {
                FontMetrics m = Metrics(s);
                const bool is_text_level = box(f.box).kind == BoxKind::Inline;
                if (is_text_level)
                    sh += own_shift(m.ascent, m.descent);
                v[i] = {sh, m.ascent, m.descent};
                const float hl = (LineHeight(s) - (m.ascent + m.descent)) / 2;
                // Boxes aligned to the line's edges do not push top or bottom themselves; they are
                // fitted in once the other fragments have set the height.
                if (s.vertical_align == VerticalAlign::Top ||
                    s.vertical_align == VerticalAlign::Bottom) {
                    edge_aligned.push_back(i);
                } else {
                    top = std::min(top, sh - m.ascent - hl);
                    bottom = std::max(bottom, sh + m.descent + hl);
                }
                uint32_t close = em.close_at[i] ? em.close_at[i] : frag_count;
                stack.push_back({close, sh});
                style_stack.push_back(&s);
            } else if (f.kind == Fragment::kAtomic) {
                Box& ab = box(f.box);
                const float full = ab.margin.top + ab.height + ab.margin.bottom;
                const float base = AtomicBaseline(f.box);
                sh += own_shift(base, full - base);
                // An atomic box has no font extent here: what lies above its baseline is the
                // ascent and the rest of the margin box is the descent.
                v[i] = {sh, base, full - base};
                if (s.vertical_align == VerticalAlign::Top ||
                    s.vertical_align == VerticalAlign::Bottom) {
                    edge_aligned.push_back(i);
                } else {
                    top = std::min(top, sh - base);
                    bottom = std::max(bottom, sh + full - base);
                }
            } else { // marker
                FontMetrics m = Metrics(s);
                v[i] = {sh, m.ascent, m.descent};
                top = std::min(top, sh - m.ascent);
                bottom = std::max(bottom, sh + m.descent);
            }
        }
        // Two passes, because the position of a bottom-aligned box depends on the final bottom. A
        // box of 50 in a line of 20 first stretches the line downwards to 50, and after that each
        // box is set against the settled edges.
        for (uint32_t i : edge_aligned) {
            const float h = v[i].ascent + v[i].descent;
            if (bottom - top < h)
                bottom = top + h;
        }
        for (uint32_t i : edge_aligned) {
            if (style(tree.fragments_[frag_first + i].box).vertical_align == VerticalAlign::Top)
                v[i].shift = top + v[i].ascent;
            else
                v[i].shift = bottom - v[i].descent;
        }
        const float line_h = bottom - top;
        const float baseline = line_y - top;

        // A taller line may now meet a float its first guess missed.
        if (line_h > est_h + kEps && !flow.floats->empty()) {
            FloatContext::Band tall =
                flow.floats->At(line_y, line_h, content_x, content_x + content_w);
            if (tall.left > band.left + kEps || tall.right < band.right - kEps) {
                tree.fragments_.resize(frag_first);
                absolutes_.resize(abs_before);
                if (r.width > tall.right - tall.left + kEps) {
                    // Fits neither way: below the float, at its bottom.
                    float next = flow.floats->NextBottom(line_y);
                    if (next > line_y)
                        line_y = next;
                }
                est_h = line_h; // retry in the narrower room (bounded by the guard)
                continue;
            }
        }

        for (uint32_t i = 0; i < frag_count; ++i) {
            Fragment& f = tree.fragments_[frag_first + i];
            // Up to here x was relative to the line and y to its baseline; this turns both into
            // page positions.
            f.x += line_x;
            f.baseline = baseline + v[i].shift;
            f.y = f.baseline - v[i].ascent;
            f.height = v[i].ascent + v[i].descent;
            if (f.kind == Fragment::kAtomic) {
                Box& ab = box(f.box);
                // The fragment stands for the margin box and the box's own x and y for the border
                // box, so the margins are added. Taking off the current position gives the
                // distance to move the whole subtree.
                ShiftSubtree(f.box, f.x + ab.margin.left - ab.x, f.y + ab.margin.top - ab.y);
            } else if (f.kind == Fragment::kMarker) {
                Box& mb = box(f.box);
                mb.x = f.x;
                mb.y = f.y;
                mb.width = f.width;
                mb.height = f.height;
                tree.marker_baseline(f.box) = f.baseline;
            }
        }
        // Covers the boxes this line added to the list, whose x was still relative to the line's
        // start.
        for (size_t a = abs_before; a < absolutes_.size(); ++a)
            tree.static_position(absolutes_[a]).x += line_x;

        LineBox line;
        line.x = line_x;
        line.y = line_y;
        line.width = line_w;
        line.height = line_h;
        line.baseline = baseline;
        line.first_fragment = frag_first;
        line.fragment_count = frag_count;
        tree.lines_.push_back(line);
        box(block).line_count++;
        line_y += line_h;
        flow.y = line_y;
        // A tall line's height must not carry over as the guess for the next one, which would then
        // avoid floats that it does not reach.
        est_h = strut_h;

        for (uint32_t d : deferred) {
            // The measuring scan may have run past the final break before it went back. If it met
            // a float at item 5 and the line ended at item 3, that float is left for the scan of
            // the next line.
            if (float_done[d] || !(d < r.end.item))
                continue;
            float y = line_y;
            Box& fb = box(items[d].box);
            const float mh = std::max(0.f, fb.margin.top + fb.height + fb.margin.bottom);
            float mx = flow.floats->Place(fb.style->float_, items[d].width, mh, y, content_x,
                                          content_x + content_w);
            ShiftSubtree(items[d].box, mx + fb.margin.left - fb.x, y + fb.margin.top - fb.y);
            float_done[d] = 1;
        }
        pos = r.end;
    }

    // Text, inline boxes and line breaks are drawn through their fragments; their own
    // records get the union of those (a box with none sits empty at the content box's
    // start), so that moving the block moves them along and nothing reads a stale place.
    const float x0 = blk.content_x(), y0 = blk.content_y();
    for (const Item& it : items)
        if (it.kind == Item::kText || it.kind == Item::kStart || it.kind == Item::kBreak) {
            Box& b = box(it.box);
            b.x = x0;
            b.y = y0;
            // A negative width marks a box that no fragment has touched. The first fragment
            // overwrites the place completely, so the content box's corner does not get into the
            // union.
            b.width = -1; // no fragment yet
            b.height = 0;
        }
    for (uint32_t l = blk.first_line; l < blk.first_line + blk.line_count; ++l) {
        const LineBox& line = tree.lines_[l];
        for (uint32_t i = line.first_fragment; i < line.first_fragment + line.fragment_count; ++i) {
            const Fragment& f = tree.fragments_[i];
            if (f.kind != Fragment::kText && f.kind != Fragment::kInlineBox)
                continue;
            Box& b = box(f.box);
            if (b.width < 0) {
                b.x = f.x;
                b.y = f.y;
                b.width = f.width;
                b.height = f.height;
                continue;
            }
            // The far edges are worked out before x and y change, as both are derived from the old
            // x and y.
            const float right = std::max(b.x + b.width, f.x + f.width);
            const float bottom = std::max(b.y + b.height, f.y + f.height);
            b.x = std::min(b.x, f.x);
            b.y = std::min(b.y, f.y);
            b.width = right - b.x;
            b.height = bottom - b.y;
        }
    }
    // Boxes without a fragment lose the marker value and stay empty at the start of the content
    // box.
    for (const Item& it : items)
        if (box(it.box).width < 0)
            box(it.box).width = 0;
}

} // namespace engine
