// The paint list: what to draw for one region of a laid-out page, in painting order.
//
// The list is built for the visible region only: subtrees and lines outside it are
// skipped without being visited word by word. The toolkit side draws the items in
// order; nothing here knows how.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/paint_index.h"

namespace engine {

struct PaintRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Intersects(float top, float bottom) const { return bottom > y && top < y + height; }
    bool Contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct PaintItem {
    enum Kind : uint8_t {
        kBackground,      // fill `rect` with `color`
        kBackgroundImage, // the style's background image: painted over `rect` (the border
                          // box), positioned and sized against `origin` (the padding box)
        kBorder,          // the four sides of `rect` in `widths`, styles and colours from style
        kText,            // text() at x, baseline in the style's font and `color`
        kDecoration,      // a line of text-decoration: fill `rect` with `color`
        kReplaced,        // the image or form control of box's node in `rect` (content box)
        kPushClip,        // clip what follows to `rect` (intersected with the current clip)
        kPopClip,
        kPushOpacity, // what follows up to kPopOpacity is one group, laid over what
        kPopOpacity,  // is below it at the opacity color.a / 255

    };
    Kind kind = kBackground;
    bool fixed = false; // inside a position:fixed box: already placed for the scroll position
    BoxId box = kNoBox;
    const ComputedStyle* style = nullptr;
    PaintRect rect;
    PaintRect origin; // kBackgroundImage
    Color color;
    Sides widths; // kBorder
    // kText: the text is text(item) of the list; drawn with its left at rect.x and its
    // baseline at `baseline`, `letter_spacing` px after each character.
    uint32_t text_offset = 0, text_length = 0;
    float baseline = 0;
    float letter_spacing = 0;
    bool rtl = false;           // kText: the text's own direction is right-to-left
    bool bidi_override = false; // kText: its characters go in that direction as they stand
};

class PaintList {
  public:
    std::vector<PaintItem> items;
    std::string text_buffer;
    // The canvas colour: the root's background, or the body's when the root has none.
    Color canvas;
    std::string_view text(const PaintItem& item) const {
        return {text_buffer.data() + item.text_offset, item.text_length};
    }
};

struct PaintOptions {
    PaintRect region;                 // page coordinates
    float scroll_x = 0, scroll_y = 0; // where the window's top left sits on the page
    // Hit testing also wants the boxes that draw nothing (transparent backgrounds).
    bool include_transparent = false;
    // The laid-out tree's index of boxes with many children (null: each child is
    // looked at); it must have been built for the tree as it is laid out now.
    const PaintIndex* index = nullptr;
};

PaintList BuildPaintList(const BoxTree& tree, const PaintOptions& options);

// The canvas colour of a laid-out tree: the root's background, or the body's when the
// root has none (what BuildPaintList gives as the list's canvas).
Color CanvasColor(const BoxTree& tree);

} // namespace engine
