// The layout pass's shared state, split over block_layout, inline_layout, table_layout,
// flex_layout and positioned_layout (one file per formatting context).
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/float_layout.h"
#include "platform/engine/layout.h"

namespace engine {

// Adjoining vertical margins: the largest positive plus the most negative.
struct MarginState {
    float positive = 0, negative = 0;
    void Add(float m) {
        if (m > 0)
            positive = std::max(positive, m);
        else
            negative = std::min(negative, m);
    }
    float value() const { return positive + negative; }
    void Reset() { positive = negative = 0; }
};

// Where block flow stands inside one block formatting context.
struct FlowState {
    BoxTree* tree = nullptr;
    FloatContext* floats = nullptr;
    float y = 0;        // the bottom of the last placed content (border edge or line)
    MarginState margin; // margins not yet resolved below y
    // Boxes whose top border edge waits for the first content to fix it (their top
    // margin collapses with their first child's).
    std::vector<BoxId> awaiting;
    // Resolves the pending margins: content starts here.
    float Resolve();
};

// Min-content and max-content widths of a box's margin box.
struct Intrinsic {
    float min = 0, max = 0;
};

class Layout {
  public:
    Layout(BoxTree& tree, const LayoutOptions& options);
    void Run();

    // Block flow (block_layout.cpp).
    // Lays out a block-level box in flow at the flow's position inside a containing
    // block of content box [cb_x, cb_x + cb_width] and content height cb_height (NaN
    // when it depends on content).
    void BlockInFlow(BoxId b, float cb_x, float cb_width, float cb_height, FlowState& flow);
    // Lays out the children of a block container whose content box is set (x, width).
    void BlockChildren(BoxId b, FlowState& flow, float content_height);
    // Lays out a box that starts a block formatting context of its own (float,
    // inline-block, cell, absolute box, flex item) at its border box x, y, with the
    // border-box width given; sets its height (auto from content when height is NaN).
    void Contained(BoxId b, float x, float y, float width, float height);
    void ResolveEdges(BoxId b, float cb_width);
    float UsedWidth(BoxId b, float cb_width, float available);
    float ClampHeight(BoxId b, float content_height, float cb_height);
    float ShrinkToFit(BoxId b, float available);
    Intrinsic IntrinsicWidths(BoxId b);
    Intrinsic InlineIntrinsic(BoxId b);
    void PlaceFloat(BoxId b, float cb_x, float cb_width, FlowState& flow);
    void ShiftSubtree(BoxId b, float dx, float dy);
    void ComputeExtents(BoxId b);
    // Drops the lines and fragments of blocks laid out again since (no box's any more),
    // moving the ones in use down.
    void DropLeftLines();

    // Inline flow (inline_layout.cpp): the lines of a block container with inline
    // content, placed at the flow's position.
    void Lines(BoxId b, FlowState& flow);
    float AtomicBaseline(BoxId b);
    void MeasureText(BoxId text);

    // Tables (table_layout.cpp).
    void TableBox(BoxId table, float x, float y, float width_available, bool shrink);
    Intrinsic TableIntrinsic(BoxId table);

    // Flex containers (flex_layout.cpp).
    void FlexBox(BoxId flex, float cb_height);
    Intrinsic FlexIntrinsic(BoxId flex);
    // Lays out a flex item at 0, 0 (as Contained), reusing its last layout when the
    // width, height and edges are the same as then.
    void FlexItemLayout(BoxId item, float width, float height);
    // The height of a flex item laid out at `width` with an auto height, laid out only
    // when it was not measured at that width before in this pass.
    float FlexItemHeight(BoxId item, float width);

    // Grid containers (grid_layout.cpp): the container's border box is placed and its
    // width set; lays out its items and sets its height.
    void GridBox(BoxId grid, float cb_height);
    Intrinsic GridIntrinsic(BoxId grid);

    // Positioned boxes (positioned_layout.cpp).
    void Absolutes();
    void RelativeOffsets(BoxId b);

    BoxTree& tree;
    const LayoutOptions& options;
    TextMeasurer& measurer;

    Box& box(BoxId id) { return tree.boxes_[id]; }
    const ComputedStyle& style(BoxId id) { return *tree.boxes_[id].style; }
    bool Anon(BoxId id) const { return tree.boxes_[id].flags & Box::kAnonymous; }
    FontMetrics Metrics(const ComputedStyle& s) { return measurer.Metrics(FontOf(s)); }
    float LineHeight(const ComputedStyle& s);
    void PlaceOutsideMarker(BoxId item);
    const LineBox* FirstLine(BoxId b);

    std::vector<BoxId> absolutes_; // out-of-flow boxes met, in tree order
    // Absolute children of positioned grid containers placed by grid lines: the area
    // that is their containing block, from the grid's padding box corner (the grid may
    // still move). The last entry of a box holds.
    struct GridAreaBlock {
        BoxId box;
        float x, y, width, height;
    };
    std::vector<GridAreaBlock> grid_area_blocks_;
    std::vector<Intrinsic> intrinsic_;
    std::vector<uint8_t> intrinsic_done_;

    // What a flex item was laid out with and what came out. Nested flex containers lay
    // their items out more than once (to measure, then at the resolved size), and a
    // container inside an item is laid out again each time the item is: without reuse
    // the cost doubles with each level of nesting.
    struct ItemLayout {
        bool valid = false;
        float width = 0, height = 0; // as given; height NaN for auto
        Sides border, padding;
        float result_height = 0; // the border-box height it came out with
    };
    // Flex items only: kept by box, so a page of blocks pays nothing for them.
    std::unordered_map<BoxId, ItemLayout> item_layout_;   // the layout the item's subtree holds now
    std::unordered_map<BoxId, ItemLayout> item_measured_; // its last auto-height layout

    // Laying out a grown tree (LayoutGrownTree): the children of a resumable container
    // before the one its memo names keep their layout, and the walks after layout
    // (extents, relative offsets) leave them alone.
    bool grown_pass_ = false;
    std::vector<uint8_t> kept_; // by box: laid out before and left as it was
    bool Kept(BoxId id) const { return id < kept_.size() && kept_[id]; }
    // Skips the children a valid memo covers; answers the child to go on from.
    BoxId Resume(BoxId container, FlowState& flow, float content_height);
    // Notes where the flow stands before in-flow child `child` of a resumable container.
    void Note(BoxId container, BoxId child, const FlowState& flow, float content_height,
              size_t absolutes_at_start, const std::vector<BoxId>& awaiting_at_start, float start_y,
              const MarginState& start_margin);
    void Counted(BoxId id) {
        if (options.box_layouts) {
            if (options.box_layouts->size() < tree.size())
                options.box_layouts->resize(tree.size(), 0);
            ++(*options.box_layouts)[id];
        }
    }
};

inline bool IsNan(float v) {
    return std::isnan(v);
}
constexpr float kIndefinite = NAN;

// Whether a block-level box starts a block formatting context of its own.
bool EstablishesBfc(const Box& b);
// Whether a box is in normal flow (not floating, not absolutely positioned).
inline bool InFlow(const Box& b) {
    return !BoxOutOfFlow(b) && !BoxFloats(b);
}
bool IsInlineLevel(const Box& b);

} // namespace engine
