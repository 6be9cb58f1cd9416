// Computed styles: the values layout and painting read, one struct per distinct style.
//
// The cascade resolves every declaration to a computed value held in a plain field
// (lengths in px where they can be, percentages kept for layout to resolve against the
// containing block). Elements whose computed values are equal share one ComputedStyle
// object, so a page of a thousand like paragraphs holds one style, not a thousand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/document.h"
#include "platform/engine/pod_array.h"

namespace engine {

// A computed length: px + percent% of the basis layout picks (the containing block's
// width for margins, paddings and widths, its height for heights and top/bottom), or a
// keyword. calc() of lengths and percentages computes to the same px + percent form.
struct Length {
    enum Kind : uint8_t {
        kFixed,  // px + percent
        kAuto,   // width/height/margin/offset auto, flex-basis auto
        kNone,   // max-width/max-height none
        kContent // flex-basis content
    };
    float px = 0;
    float percent = 0;
    Kind kind = kFixed;

    static Length Px(float v) { return {v, 0, kFixed}; }
    static Length Percent(float v) { return {0, v, kFixed}; }
    static Length Auto() { return {0, 0, kAuto}; }
    static Length None() { return {0, 0, kNone}; }
    bool is_auto() const { return kind == kAuto; }
    bool is_none() const { return kind == kNone; }
    bool is_fixed() const { return kind == kFixed; }
    bool has_percent() const { return kind == kFixed && percent != 0; }
    // The length against a basis; keywords give `fallback`.
    float Resolve(float basis, float fallback = 0) const {
        return kind == kFixed ? px + percent * basis / 100.0f : fallback;
    }
    bool operator==(const Length&) const = default;
};

// 8-bit sRGB with alpha; alpha 0 is transparent.
struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    static Color Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return {r, g, b, a}; }
    bool transparent() const { return a == 0; }
    uint32_t rgba() const { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a; }
    bool operator==(const Color&) const = default;
};

enum class Display : uint8_t {
    None,
    Inline,
    Block,
    InlineBlock,
    ListItem,
    Table,
    InlineTable,
    TableRowGroup,
    TableHeaderGroup,
    TableFooterGroup,
    TableRow,
    TableCell,
    TableColumn,
    TableColumnGroup,
    TableCaption,
    Flex,
    InlineFlex,
    Grid,
    InlineGrid,
    Contents,
};
enum class Position : uint8_t { Static, Relative, Absolute, Fixed, Sticky };
enum class Float : uint8_t { None, Left, Right };
enum class Clear : uint8_t { None, Left, Right, Both };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class BorderStyle : uint8_t {
    None,
    Hidden,
    Dotted,
    Dashed,
    Solid,
    Double,
    Groove,
    Ridge,
    Inset,
    Outset
};
enum class FontStyle : uint8_t { Normal, Italic, Oblique };
enum class FontVariant : uint8_t { Normal, SmallCaps };
// Start and End follow the direction (left and right for ltr).
enum class TextAlign : uint8_t { Left, Right, Center, Justify, Start, End };
enum class Direction : uint8_t { Ltr, Rtl };
// How an inline element takes part in the bidirectional order of its line.
enum class UnicodeBidi : uint8_t {
    Normal,
    Embed,
    Isolate,
    BidiOverride,
    IsolateOverride,
    Plaintext
};
enum class TextTransform : uint8_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : uint8_t { Normal, Pre, Nowrap, PreWrap, PreLine, BreakSpaces };
// Where a word may break when nothing else on its line lets the line fit.
enum class OverflowWrap : uint8_t { Normal, BreakWord, Anywhere };
// Break opportunities between letters: break-all between any two, keep-all none inside
// ideographic words; break-word is normal with overflow-wrap: anywhere.
enum class WordBreak : uint8_t { Normal, BreakAll, KeepAll, BreakWord };
// Soft hyphens (U+00AD) break a word only under manual and auto (no dictionary here).
enum class Hyphens : uint8_t { None, Manual, Auto };
enum class VerticalAlign : uint8_t {
    Baseline,
    Sub,
    Super,
    Top,
    TextTop,
    Middle,
    Bottom,
    TextBottom,
    Length // vertical_align_length: px + percent of the line height
};
enum class ListStyleType : uint8_t {
    None,
    Disc,
    Circle,
    Square,
    Decimal,
    DecimalLeadingZero,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman,
    LowerGreek,
};
enum class ListStylePosition : uint8_t { Outside, Inside };
enum class BorderCollapse : uint8_t { Separate, Collapse };
enum class TableLayout : uint8_t { Auto, Fixed };
enum class CaptionSide : uint8_t { Top, Bottom };
enum class Overflow : uint8_t { Visible, Hidden, Scroll, Auto, Clip };
enum class Visibility : uint8_t { Visible, Hidden, Collapse };
enum class BackgroundRepeat : uint8_t { Repeat, RepeatX, RepeatY, NoRepeat };
// background-clip: the box the background colour is painted in.
enum class BackgroundClip : uint8_t { BorderBox, PaddingBox, ContentBox };
enum class BackgroundSize : uint8_t { Auto, Cover, Contain, Explicit };
enum class FlexDirection : uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse };
// justify-content, align-content, align-items and align-self share these values;
// Auto is align-self's initial value, Normal the others'.
enum class FlexAlign : uint8_t {
    Auto,
    Normal,
    Stretch,
    FlexStart,
    FlexEnd,
    Center,
    Baseline,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly,
};
enum class Cursor : uint8_t { Auto, Default, Pointer, Text };

// One side of a grid track's size: a length (px + percent of the grid's content box),
// a flexible fr factor, or a size from the items' content.
struct GridBreadth {
    enum Kind : uint8_t { kLength, kFr, kAuto, kMinContent, kMaxContent };
    Kind kind = kAuto;
    Length length;
    float fr = 0;
    bool intrinsic() const { return kind == kAuto || kind == kMinContent || kind == kMaxContent; }
    bool operator==(const GridBreadth&) const = default;
};

// A track's sizing functions: minmax(min, max); a single size is min = max, except that
// a flexible one has an auto minimum. fit-content(l) is an auto minimum and a
// max-content maximum capped at `fit_content`.
struct GridTrackSize {
    GridBreadth min, max;
    bool has_fit_content = false;
    Length fit_content;
    bool operator==(const GridTrackSize&) const = default;
};

// grid-template-columns or -rows: the explicit tracks, repeat() with a count already
// expanded, and the names of each line. repeat(auto-fill | auto-fit, ...) keeps one
// copy of its tracks at `auto_repeat_at`; layout repeats them as often as they fit.
struct GridTrackList {
    std::vector<GridTrackSize> tracks;
    // line_names[i]: the names of line i (0 before the first track); empty when no line
    // has a name.
    std::vector<std::vector<std::string>> line_names;
    enum AutoRepeat : uint8_t { kNoRepeat, kAutoFill, kAutoFit };
    AutoRepeat auto_repeat = kNoRepeat;
    uint32_t auto_repeat_at = 0, auto_repeat_count = 0;
    bool operator==(const GridTrackList&) const = default;
};

// A named area of grid-template-areas, in 0-based lines.
struct GridArea {
    std::string name;
    uint32_t column_start = 0, column_end = 0, row_start = 0, row_end = 0;
    bool operator==(const GridArea&) const = default;
};

// One of grid-row-start, -row-end, -column-start, -column-end: auto, a line (a number,
// a name, or the nth line of a name) or a span.
struct GridLine {
    enum Kind : uint8_t { kAuto, kLine, kSpan };
    Kind kind = kAuto;
    int number = 0;   // kLine: 0 when only a name is given; kSpan: at least 1
    std::string name; // "" for none
    bool operator==(const GridLine&) const = default;
};

// The most tracks a grid has in either direction, explicit and implicit together, and
// the largest line number or span taken from a page: bounds on what hostile input costs.
constexpr int kGridMaxTracks = 1000;

// text-decoration-line bits.
enum TextDecorationLine : uint8_t {
    kDecorationNone = 0,
    kUnderline = 1,
    kOverline = 2,
    kLineThrough = 4,
};

// line-height: normal, a number (times the font size) or a computed px length.
struct LineHeight {
    enum Kind : uint8_t { kNormal, kNumber, kPx };
    Kind kind = kNormal;
    float value = 0;
    // The used line height for a font size; normal is 1.2 times the size.
    float Resolve(float font_size) const {
        return kind == kNormal ? font_size * 1.2f : kind == kNumber ? value * font_size : value;
    }
    bool operator==(const LineHeight&) const = default;
};

struct CounterChange {
    std::string name;
    int value = 0;
    bool operator==(const CounterChange&) const = default;
};

// One item of `content` for ::before, ::after and ::marker.
struct ContentItem {
    enum Kind : uint8_t {
        kString,     // text
        kCounter,    // counter(name, style): text is the name
        kCounters,   // counters(name, separator, style): text name, separator
        kAttr,       // attr(name): text is the attribute name
        kOpenQuote,  // open-quote
        kCloseQuote, // close-quote
        kUrl,        // url(): text is the address as written
    };
    Kind kind = kString;
    std::string text;
    std::string separator;
    ListStyleType style = ListStyleType::Decimal;
    bool operator==(const ContentItem&) const = default;
};

struct BorderSide {
    float width = 0; // computed: 0 when the style is none or hidden
    BorderStyle style = BorderStyle::None;
    Color color; // currentColor resolved to `color`
    bool operator==(const BorderSide&) const = default;
};

struct Edges {
    Length top, right, bottom, left;
    bool operator==(const Edges&) const = default;
};

struct ComputedStyle {
    // Box.
    Display display = Display::Inline;
    Position position = Position::Static;
    Float float_ = Float::None;
    Clear clear = Clear::None;
    BoxSizing box_sizing = BoxSizing::ContentBox;
    Length width = Length::Auto(), height = Length::Auto();
    Length min_width = Length::Px(0), min_height = Length::Px(0);
    Length max_width = Length::None(), max_height = Length::None();
    Edges margin{Length::Px(0), Length::Px(0), Length::Px(0), Length::Px(0)};
    Edges padding{Length::Px(0), Length::Px(0), Length::Px(0), Length::Px(0)};
    BorderSide border_top, border_right, border_bottom, border_left;
    float border_radius = 0; // one radius for all corners, px
    Edges offset{Length::Auto(), Length::Auto(), Length::Auto(), Length::Auto()}; // top..left
    Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
    Visibility visibility = Visibility::Visible;
    bool z_index_auto = true;
    int z_index = 0;
    float opacity = 1;

    // Font and text.
    std::string font_family; // family names, comma-separated, unquoted; generic names lower case
    float font_size = 16;    // px
    uint16_t font_weight = 400;
    FontStyle font_style = FontStyle::Normal;
    FontVariant font_variant = FontVariant::Normal;
    LineHeight line_height;
    Color color = Color::Rgb(0, 0, 0);
    TextAlign text_align = TextAlign::Start;
    Direction direction = Direction::Ltr;           // inherited
    UnicodeBidi unicode_bidi = UnicodeBidi::Normal; // not inherited
    Length text_indent = Length::Px(0);
    uint8_t text_decoration_line = kDecorationNone; // this element's own
    Color text_decoration_color;                    // currentColor resolved
    // The decorations drawn on this element's text: its own and those its ancestors
    // propagate to it (not across floats, absolute boxes and inline-blocks).
    uint8_t text_decorations_in_effect = kDecorationNone;
    TextTransform text_transform = TextTransform::None;
    WhiteSpace white_space = WhiteSpace::Normal;
    OverflowWrap overflow_wrap = OverflowWrap::Normal; // inherited
    WordBreak word_break = WordBreak::Normal;          // inherited
    Hyphens hyphens = Hyphens::Manual;                 // inherited
    float letter_spacing = 0;                          // px; normal is 0
    float word_spacing = 0;                            // px; normal is 0
    VerticalAlign vertical_align = VerticalAlign::Baseline;
    Length vertical_align_length = Length::Px(0);
    Cursor cursor = Cursor::Auto;

    // Background.
    Color background_color;
    std::string background_image; // url() as written ("" for none), see base_url
    BackgroundRepeat background_repeat = BackgroundRepeat::Repeat;
    BackgroundClip background_clip = BackgroundClip::BorderBox;
    Length background_position_x = Length::Percent(0), background_position_y = Length::Percent(0);
    BackgroundSize background_size = BackgroundSize::Auto;
    Length background_size_x = Length::Auto(), background_size_y = Length::Auto();

    // Lists.
    ListStyleType list_style_type = ListStyleType::Disc;
    ListStylePosition list_style_position = ListStylePosition::Outside;
    std::string list_style_image; // url() as written, "" for none

    // Tables.
    BorderCollapse border_collapse = BorderCollapse::Separate;
    float border_spacing_h = 0, border_spacing_v = 0; // px
    TableLayout table_layout = TableLayout::Auto;
    CaptionSide caption_side = CaptionSide::Top;

    // Flex containers and items.
    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    FlexAlign justify_content = FlexAlign::Normal;
    FlexAlign align_items = FlexAlign::Normal;
    FlexAlign align_content = FlexAlign::Normal;
    FlexAlign align_self = FlexAlign::Auto;
    float flex_grow = 0, flex_shrink = 1;
    Length flex_basis = Length::Auto();
    int order = 0;
    Length row_gap = Length::Px(0), column_gap = Length::Px(0);

    // Grid containers and items (justify-* also for nothing else).
    GridTrackList grid_template_columns, grid_template_rows;
    std::vector<GridArea> grid_template_areas;
    uint32_t grid_area_columns = 0, grid_area_rows = 0; // the size grid-template-areas gives
    std::vector<GridTrackSize> grid_auto_columns, grid_auto_rows; // empty: auto
    bool grid_auto_flow_column = false, grid_auto_flow_dense = false;
    GridLine grid_row_start, grid_row_end, grid_column_start, grid_column_end;
    FlexAlign justify_items = FlexAlign::Normal;
    FlexAlign justify_self = FlexAlign::Auto;

    // Generated content.
    std::vector<CounterChange> counter_reset, counter_increment, counter_set;
    bool content_none = true; // content: none/normal (no ::before/::after box)
    std::vector<ContentItem> content;

    // The base address relative url()s of this style resolve against: that of the
    // sheet the background image (or else the list image) came from, or the page's
    // (StyleOptions::base_url).
    std::string base_url;

    bool operator==(const ComputedStyle&) const = default;
    size_t Hash() const;

    bool is_floating() const { return float_ != Float::None; }
    bool is_out_of_flow() const {
        return position == Position::Absolute || position == Position::Fixed;
    }
    bool is_block_level() const {
        return display == Display::Block || display == Display::ListItem ||
               display == Display::Table || display == Display::Flex || display == Display::Grid;
    }
};

// What pseudo-element a style belongs to.
enum class Pseudo : uint8_t { None, Before, After, Marker, FirstLine, FirstLetter };

class StyleSheet;      // css_parser.h
struct MediaQueryList; // media_query.h

// Answers the font metrics ex and ch need: the x-height and the width of "0" of a style's
// font, in px. Without one, ex is 0.5em and ch 0.5em.
class FontMetricsQuery {
  public:
    virtual ~FontMetricsQuery() = default;
    virtual float XHeight(const ComputedStyle& style) const = 0;
    virtual float ZeroWidth(const ComputedStyle& style) const = 0;
};

struct StyleOptions {
    float viewport_width = 800; // px, for vw, vh and media queries
    float viewport_height = 600;
    bool dark_scheme = false; // prefers-color-scheme: we are a light browser
    float zoom = 1;           // applied to every px value (px, pt, font sizes)
    const FontMetricsQuery* metrics = nullptr;
    // The page's address, so url()s from style="" and <style> resolve against it.
    std::string base_url;
};

// One author sheet in document order, parsed; `media` is the media list of its <link> or
// <style> element ("" for all), checked against the options.
struct AuthorSheet {
    const StyleSheet* sheet = nullptr;
    std::string media;
    // The sheet's own address when it came from a <link> or @import, so the images it
    // names resolve against it ("" for sheets in the page).
    std::string base_url;
    // A sheet brought in by @import also holds only under the import's media list
    // (ImportRule::media of the importing sheet); nullptr for none.
    const MediaQueryList* import_media = nullptr;
    // When its importer was imported too: the media lists of the imports further up,
    // each of which must match as well.
    std::vector<const MediaQueryList*> outer_import_media;
};

// The styles of a document: one shared ComputedStyle per element, and for the
// ::before, ::after and ::marker boxes that exist. Text nodes give their parent's style.
class DocumentStyles {
  public:
    DocumentStyles();
    ~DocumentStyles();
    DocumentStyles(DocumentStyles&&) noexcept;
    DocumentStyles& operator=(DocumentStyles&&) noexcept;

    const ComputedStyle* style(NodeId node) const { return styles_[node]; }
    // nullptr when the element has no such box (content none, display none, not a list
    // item) or, for ::first-line and ::first-letter, when no rule styles it.
    const ComputedStyle* pseudo(NodeId element, Pseudo which) const;
    // How many distinct styles the document holds.
    size_t distinct_styles() const;
    size_t memory_bytes() const;

  private:
    friend class Cascade;
    PodArray<const ComputedStyle*> styles_;
    struct Pseudos {
        NodeId element;
        const ComputedStyle* before;
        const ComputedStyle* after;
        const ComputedStyle* marker;
        const ComputedStyle* first_line;
        const ComputedStyle* first_letter;
    };
    std::vector<Pseudos> pseudos_; // sorted by element
    struct Store;
    std::unique_ptr<Store> store_;
};

// Styles every element of the document: the engine's default sheet, then the author
// sheets in order, presentational attributes below style="", !important, inheritance.
DocumentStyles StyleDocument(const Document& document, const std::vector<AuthorSheet>& sheets,
                             const StyleOptions& options);

class Cascade;
// Styles a document that grows at its end, as a page does while it arrives: the
// constructor styles what the document holds, Continue the nodes appended since. The
// document and the sheets must outlive the styler; the options are kept.
class DocumentStyler {
  public:
    DocumentStyler(const Document& document, const std::vector<AuthorSheet>& sheets,
                   const StyleOptions& options);
    ~DocumentStyler();
    DocumentStyler(const DocumentStyler&) = delete;
    DocumentStyler& operator=(const DocumentStyler&) = delete;

    void Continue();
    const DocumentStyles& styles() const { return styles_; }
    // Whether a rule matches by what follows an element (:last-child, :empty and the
    // like): styles given before the rest arrived may then be wrong.
    bool LooksAhead() const;

  private:
    StyleOptions options_;
    std::vector<AuthorSheet> sheets_;
    DocumentStyles styles_;
    std::unique_ptr<Cascade> cascade_;
};

} // namespace engine
