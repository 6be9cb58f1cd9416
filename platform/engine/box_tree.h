// The box tree: what layout works on, built from the styled document.
//
// Boxes sit in one array and point at each other by index. An element gives at most one
// box (none for display:none), a text node one Text box whose words are a TextRun, and
// the tree adds the boxes CSS implies: anonymous blocks around inline content that sits
// beside blocks, list markers, ::before and ::after. Layout writes its results into the
// same records (border-box geometry in page coordinates, used margins, borders, paddings)
// and into the line and fragment arrays here.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/computed_style.h"
#include "platform/engine/document.h"
#include "platform/engine/pod_array.h"
#include "platform/engine/text_metrics.h"
#include "platform/engine/text_run.h"

namespace engine {

using BoxId = uint32_t;
constexpr BoxId kNoBox = 0xffffffffu;

enum class BoxKind : uint8_t {
    Block,       // a block container: block, list-item, anonymous block, caption
    Inline,      // an inline box (span, a, b ...)
    Text,        // a text run
    LineBreak,   // <br>
    InlineBlock, // an atomic inline holding a block container
    Replaced,    // an image or a form control, of a size given from outside
    Table,       // a table (block- or inline-level by its display)
    TableRowGroup,
    TableRow,
    TableCell,
    Flex, // a flex container (block- or inline-level by its display)
    Grid, // a grid container (block- or inline-level by its display)
    Marker,
};

struct Sides {
    float top = 0, right = 0, bottom = 0, left = 0;
};

// What a replaced element is and how large it is without styles.
struct ReplacedSize {
    float width = 0, height = 0;
    bool known = false; // false: no intrinsic size (yet); a placeholder size is used
};

// Asks the pane for the intrinsic sizes of images and form controls.
class ReplacedSizer {
  public:
    virtual ~ReplacedSizer() = default;
    virtual ReplacedSize SizeOf(NodeId element) = 0;
};

struct Box {
    // Bits of `flags`.
    enum : uint8_t {
        kAnonymous = 1,     // made by the tree, not by an element: no edges of its own
        kInlineContent = 2, // a block container whose children are all inline-level
        kInlineLevel = 4,   // a table or flex container that sits in a line
        kFixedSubtree = 8,  // inside a position:fixed box: painted against the window
        kStaticSet = 16,    // an out-of-flow box whose static position is recorded
        kResumable = 32,    // a block container still open: its layout keeps a memo
        // A piece of an inline box split around the blocks it holds: one after a block
        // has no start edge (margin, border, padding), one before a block no end edge.
        kSplitBefore = 64,
        kSplitAfter = 128,
    };
    const ComputedStyle* style = nullptr;
    NodeId node = kNoNode;
    BoxId parent = kNoBox, first_child = kNoBox, last_child = kNoBox, next_sibling = kNoBox;
    // Text and markers: the index of its text (text_of). Cells: colspan << 16 | rowspan.
    uint32_t data = 0;
    uint32_t run = 0xffffffffu; // Text and text markers, once measured: the TextRun id

    // Layout results. The border box, in page coordinates.
    float x = 0, y = 0, width = 0, height = 0;
    Sides margin, border, padding;
    // Block containers with inline content: their lines.
    uint32_t first_line = 0, line_count = 0;
    // The vertical extent of the box and everything drawn inside it (for the paint and
    // hit-test walks, which skip what lies outside the region they look at).
    float extent_top = 0, extent_bottom = 0;
    // Last, so that the record packs without padding.
    BoxKind kind = BoxKind::Block;
    uint8_t flags = 0;

    bool anonymous() const { return flags & kAnonymous; }
    bool inline_content() const { return flags & kInlineContent; }
    float content_x() const { return x + border.left + padding.left; }
    float content_y() const { return y + border.top + padding.top; }
    float content_width() const {
        return width - border.left - border.right - padding.left - padding.right;
    }
    float content_height() const {
        return height - border.top - border.bottom - padding.top - padding.bottom;
    }
};

// Whether a box floats or is absolutely positioned. Text, markers and anonymous boxes
// never are, whatever the style they share with their element.
inline bool OwnsBoxStyle(const Box& b) {
    return b.kind != BoxKind::Text && b.kind != BoxKind::Marker && b.kind != BoxKind::LineBreak &&
           !b.anonymous();
}
inline bool BoxFloats(const Box& b) {
    return OwnsBoxStyle(b) && b.style->is_floating();
}
inline bool BoxOutOfFlow(const Box& b) {
    return OwnsBoxStyle(b) && b.style->is_out_of_flow();
}

// One line of a block container.
struct LineBox {
    float x = 0, y = 0, width = 0, height = 0;
    float baseline = 0; // page y of the line's baseline
    uint32_t first_fragment = 0, fragment_count = 0;
};

// A piece of a line: words of one run, one inline box's part on this line, an atomic
// inline (inline-block, replaced), or a list marker.
struct Fragment {
    enum Kind : uint8_t { kText, kInlineBox, kAtomic, kMarker };
    Kind kind = kText;
    // Inline boxes split over lines: whether this part holds the box's start and end
    // (only those get the left and right padding, border and margin).
    // kFirstLine: ::first-line text; kRtl: text whose own direction is right-to-left;
    // kOverride: text whose characters go in that direction as they stand (bidi-override);
    // kHyphen: text whose line breaks at a soft hyphen after it: a hyphen is drawn at its
    // end (its width counts in the fragment's).
    enum : uint8_t { kStart = 1, kEnd = 2, kFirstLine = 4, kRtl = 8, kOverride = 16, kHyphen = 32 };
    uint8_t edges = kStart | kEnd;
    BoxId box = kNoBox;
    uint32_t word_begin = 0, word_end = 0; // kText: word indices into TextRuns
    // kText, when cut_end is set: only bytes [cut_begin, cut_end) of its one word (a
    // piece of a word whose characters go in different directions, or that a line
    // broke by overflow-wrap).
    uint16_t cut_begin = 0, cut_end = 0;
    float x = 0, y = 0, width = 0, height = 0; // kText, kInlineBox: the content area
    float baseline = 0;
    float justify = 0; // extra px given to each space (text-align: justify)
};

class BoxTree {
  public:
    BoxTree();
    ~BoxTree();
    BoxTree(BoxTree&&) noexcept;
    BoxTree& operator=(BoxTree&&) noexcept;

    size_t size() const { return boxes_.size(); }
    Box& box(BoxId id) { return boxes_[id]; }
    const Box& box(BoxId id) const { return boxes_[id]; }
    BoxId root() const { return boxes_.empty() ? kNoBox : 0; }
    const PodArray<Box>& boxes() const { return boxes_; }

    // Building. Children are appended in order.
    BoxId Add(BoxId parent, BoxKind kind, const ComputedStyle* style, NodeId node = kNoNode);
    // A Text box over `text`, which must outlive the tree (the document's buffer).
    BoxId AddText(BoxId parent, const ComputedStyle* style, std::string_view text,
                  NodeId node = kNoNode);
    // Text the tree owns itself: markers, generated content.
    std::string_view Own(std::string text);

    // Text of Text and Marker boxes before measuring.
    std::string_view text_of(BoxId id) const { return texts_[boxes_[id].data]; }

    TextRuns& runs() { return runs_; }
    const TextRuns& runs() const { return runs_; }
    PodArray<LineBox>& lines() { return lines_; }
    const PodArray<LineBox>& lines() const { return lines_; }
    PodArray<Fragment>& fragments() { return fragments_; }
    const PodArray<Fragment>& fragments() const { return fragments_; }

    // The style the tree gives anonymous boxes under `parent`: inherited values kept,
    // the rest at their initial values.
    const ComputedStyle* AnonymousStyle(const ComputedStyle* parent, Display display);

    size_t memory_bytes() const;

    // Where an out-of-flow box would have stood in the flow (its static position), and
    // the page y of a marker's text baseline. Few boxes have either: they are kept
    // beside the boxes, not in each of them.
    struct StaticPosition {
        float x = 0, y = 0;
    };
    StaticPosition& static_position(BoxId id) { return static_positions_[id]; }
    float& marker_baseline(BoxId id) { return marker_baselines_[id]; }
    float marker_baseline(BoxId id) const {
        auto it = marker_baselines_.find(id);
        return it == marker_baselines_.end() ? 0.f : it->second;
    }
    // Moves the static position and the marker baseline of `id`, where it has them.
    void ShiftPlaced(BoxId id, float dx, float dy) {
        const Box& b = boxes_[id];
        if (b.kind == BoxKind::Marker) {
            auto it = marker_baselines_.find(id);
            if (it != marker_baselines_.end())
                it->second += dy;
        } else if (!static_positions_.empty() && BoxOutOfFlow(b)) {
            auto it = static_positions_.find(id);
            if (it != static_positions_.end()) {
                it->second.x += dx;
                it->second.y += dy;
            }
        }
    }

    // ::first-line styles of block containers, set in box order.
    void SetFirstLineStyle(BoxId block, const ComputedStyle* style) {
        first_line_.push_back({block, style});
    }
    const ComputedStyle* FirstLineStyle(BoxId block) const {
        auto it = std::lower_bound(first_line_.begin(), first_line_.end(), block,
                                   [](const auto& e, BoxId b) { return e.first < b; });
        return it != first_line_.end() && it->first == block ? it->second : nullptr;
    }
    bool HasFirstLineStyles() const { return !first_line_.empty(); }
    // The style text inside a ::first-line owner is drawn in on the first line: its own,
    // with what it inherits from the owner taken from the ::first-line style instead.
    // Made (and kept) by layout for text whose style is not the owner's own.
    const ComputedStyle* FirstLineTextStyle(const ComputedStyle* text, const ComputedStyle* owner,
                                            const ComputedStyle* first_line);
    // The one made before, or the ::first-line style itself when none was.
    const ComputedStyle* FindFirstLineTextStyle(const ComputedStyle* text,
                                                const ComputedStyle* first_line) const {
        for (const DerivedFirstLine& d : first_line_text_)
            if (d.text == text && d.first_line == first_line)
                return d.style.get();
        return first_line;
    }

    // Widths the <col> and <colgroup> elements of a table give its columns, in column
    // order (auto where they give none); set in box order.
    void SetColumnWidths(BoxId table, std::vector<Length> widths) {
        column_widths_.push_back({table, std::move(widths)});
    }
    const std::vector<Length>* ColumnWidths(BoxId table) const {
        auto it = std::lower_bound(column_widths_.begin(), column_widths_.end(), table,
                                   [](const auto& e, BoxId b) { return e.first < b; });
        return it != column_widths_.end() && it->first == table ? &it->second : nullptr;
    }

    // Markers and generated text: the index text_of() reads.
    uint32_t texts_size() const { return uint32_t(texts_.size()); }
    void push_text(std::string_view text) { texts_.push_back(text); }

    // Where the flow stood before the last in-flow child of a resumable container when
    // it was last laid out, so a later layout can go on from there.
    struct FlowMemo {
        BoxId container = kNoBox;
        bool valid = false;
        BoxId first_child = kNoBox; // the container's first child then
        BoxId child = kNoBox;       // the child the flow goes on from
        float cx = 0, cw = 0, content_height = 0;
        float start_y = 0, start_positive = 0, start_negative = 0; // at the first child
        std::vector<BoxId> start_awaiting;
        float awaiting_y = 0; // where the boxes awaiting at the start were placed
        float y = 0, positive = 0, negative = 0; // before `child`
    };
    std::vector<FlowMemo>& memos() { return memos_; }
    // Boxes laid out by the last layout: those from here on are new.
    size_t laid_out_size() const { return laid_out_size_; }
    void set_laid_out_size(size_t n) { laid_out_size_ = n; }

  private:
    friend class Layout;
    std::vector<FlowMemo> memos_;
    size_t laid_out_size_ = 0;
    PodArray<Box> boxes_;
    PodArray<std::string_view> texts_; // before measuring: the text of Text boxes
    std::vector<std::unique_ptr<std::string>> owned_;
    std::vector<std::pair<BoxId, const ComputedStyle*>> first_line_;
    std::vector<std::pair<BoxId, std::vector<Length>>> column_widths_;
    struct DerivedFirstLine {
        const ComputedStyle *text, *first_line;
        std::unique_ptr<ComputedStyle> style;
    };
    std::vector<DerivedFirstLine> first_line_text_;
    std::vector<std::pair<const ComputedStyle*, std::unique_ptr<ComputedStyle>>> anon_styles_;
    uint32_t left_lines_ = 0; // lines of blocks laid out again since, no box's now
    std::unordered_map<BoxId, StaticPosition> static_positions_;
    std::unordered_map<BoxId, float> marker_baselines_;
    TextRuns runs_;
    PodArray<LineBox> lines_;
    PodArray<Fragment> fragments_;
};

// The text of every Text box in tree order (generated content included), as the page
// reads without its layout: white space collapsed to single spaces, a space between
// the texts of different blocks, none at the ends.
std::string PlainText(const BoxTree& tree);

// Copies the inherited properties of `parent` into `style`.
void InheritFrom(ComputedStyle& style, const ComputedStyle& parent);

// Builds the box tree of a styled document: from the root element down, skipping
// display:none, with anonymous blocks, table fix-ups, list markers (with their counter
// values), ::before and ::after content.
BoxTree BuildBoxTree(const Document& document, const DocumentStyles& styles);

// Gives a tree built box by box the shape layout expects: anonymous blocks around
// inline content beside blocks, white space between blocks dropped, inline boxes that
// hold blocks split around them (the blocks move up beside the pieces), rows and cells
// supplied in tables, flex items blockified.
// BuildBoxTree does this itself.
void NormalizeBoxTree(BoxTree& tree);
// The same for boxes appended to a tree in shape: those from `first_new` on, and the
// block containers in `grown` that received them (innermost first). False when one of
// them is no block container: the tree must then be built whole.
bool NormalizeAppendedBoxes(BoxTree& tree, BoxId first_new, const std::vector<BoxId>& grown);

// Builds the box tree of a document that grows at its end (Document::AppendPart): the
// elements still open get no ::after yet and keep their counters in scope, and the boxes
// of what is appended later go under theirs.
class GrowingBoxTree {
  public:
    GrowingBoxTree(const Document& document, const DocumentStyles& styles, BoxTree& tree);
    ~GrowingBoxTree();
    GrowingBoxTree(const GrowingBoxTree&) = delete;
    GrowingBoxTree& operator=(const GrowingBoxTree&) = delete;
    // Builds the boxes of the whole document as it is, `open` its open elements.
    void Build(const std::vector<NodeId>& open);
    // Adds the boxes of the nodes from `first_new` on, `open` the elements open now (those
    // open before were given to the last call). False when the tree cannot grow that way
    // and must be built whole. `grown` gets the boxes of the elements open before, which
    // may have changed in size and must be laid out again.
    bool Append(NodeId first_new, const std::vector<NodeId>& open, std::vector<BoxId>& grown);
    // The boxes of the open elements that have one, outermost first.
    std::vector<BoxId> OpenBoxes() const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
