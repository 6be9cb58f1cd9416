// The properties the engine knows, by number. Declarations carry a PropertyId; names are
// looked up once, when a sheet is parsed.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Longhands first (each sets one computed value), then shorthands.
#define ENGINE_LONGHANDS(X)                                                                                \
    X(AlignContent, "align-content")                                                                       \
    X(Hyphens, "hyphens")                                                                                  \
    X(OverflowWrap, "overflow-wrap")                                                                       \
    X(WordBreak, "word-break")                                                                             \
    X(AlignItems, "align-items")                                                                           \
    X(GridAutoColumns, "grid-auto-columns")                                                                \
    X(GridAutoFlow, "grid-auto-flow")                                                                      \
    X(GridAutoRows, "grid-auto-rows")                                                                      \
    X(GridColumnEnd, "grid-column-end")                                                                    \
    X(GridColumnStart, "grid-column-start")                                                                \
    X(GridRowEnd, "grid-row-end")                                                                          \
    X(GridRowStart, "grid-row-start")                                                                      \
    X(GridTemplateAreas, "grid-template-areas")                                                            \
    X(GridTemplateColumns, "grid-template-columns")                                                        \
    X(GridTemplateRows, "grid-template-rows")                                                              \
    X(JustifyItems, "justify-items")                                                                       \
    X(JustifySelf, "justify-self")                                                                         \
    X(AlignSelf, "align-self") X(BackgroundClip, "background-clip") X(BackgroundColor, "background-color") X(                                   \
        BackgroundImage, "background-image") X(BackgroundPositionX,                                        \
                                               "background-position-x") X(BackgroundPositionY,             \
                                                                          "background-position-y")         \
        X(BackgroundRepeat, "background-repeat") X(BackgroundSize, "background-size") X(                   \
            BorderBottomColor,                                                                             \
            "border-bottom-color") X(BorderBottomStyle,                                                    \
                                     "border-bottom-style") X(BorderBottomWidth,                           \
                                                              "border-bottom-"                             \
                                                              "width") X(BorderCollapse,                   \
                                                                         "border-collapse")                \
            X(BorderLeftColor, "border-left-color") X(BorderLeftStyle, "border-left-style") X(             \
                BorderLeftWidth, "border-left-width") X(BorderRadius,                                      \
                                                        "border-radius") X(BorderRightColor,               \
                                                                           "border-right-color")           \
                X(BorderRightStyle, "border-right-style") X(                                               \
                    BorderRightWidth,                                                                      \
                    "border-right-width") X(BorderSpacing, "border-spacing") X(BorderTopColor,             \
                                                                               "border-top-color")         \
                    X(BorderTopStyle, "border-top-style") X(BorderTopWidth, "border-top-width") X(         \
                        Bottom, "bottom") X(BoxSizing, "box-sizing") X(CaptionSide,                        \
                                                                       "caption-side") X(Clear,            \
                                                                                         "clear")          \
                        X(Color, "color") X(ColumnGap, "column-gap") X(Content, "content") X(              \
                            CounterIncrement,                                                              \
                            "counter-increment") X(CounterReset,                                           \
                                                   "counter-reset") X(CounterSet,                          \
                                                                      "counter-set") X(Cursor,             \
                                                                                       "cursor")           \
                            X(Direction, "direction") X(UnicodeBidi, "unicode-bidi") X(PaddingInlineStart, "padding-inline-start") X(PaddingInlineEnd, "padding-inline-end") X(MarginInlineStart, "margin-inline-start") X(MarginInlineEnd, "margin-inline-end") X(Display, "display") X(FlexBasis, "flex-basis") X(                            \
                                FlexDirection,                                                             \
                                "flex-direction") X(FlexGrow,                                              \
                                                    "flex-grow") X(FlexShrink,                             \
                                                                   "flex-shrink") X(FlexWrap,              \
                                                                                    "flex-wrap")           \
                                X(Float, "float") X(FontFamily, "font-family") X(                          \
                                    FontSize, "font-size") X(FontStyle,                                    \
                                                             "font-style") X(FontVariant,                  \
                                                                             "font-variant")               \
                                    X(FontWeight, "font-weight") X(Height, "height") X(                    \
                                        JustifyContent,                                                    \
                                        "justify-content") X(Left, "left") X(LetterSpacing,                \
                                                                             "letter-spacing")             \
                                        X(LineHeight, "line-height") X(ListStyleImage, "list-"             \
                                                                                       "style-"            \
                                                                                       "image") X(         \
                                            ListStylePosition,                                             \
                                            "list-style-position") X(ListStyleType,                        \
                                                                     "list-style-type")                    \
                                            X(MarginBottom, "margin-bottom") X(                            \
                                                MarginLeft,                                                \
                                                "margin-left") X(MarginRight, "margin-right")              \
                                                X(MarginTop, "margin-top") X(                              \
                                                    MaxHeight, "max-height") X(MaxWidth,                   \
                                                                               "max-"                      \
                                                                               "widt"                      \
                                                                               "h")                        \
                                                    X(MinHeight, "min-height") X(                          \
                                                        MinWidth,                                          \
                                                        "min-width") X(Opacity, "opacity")                 \
                                                        X(Order, "order") X(OverflowX, "overflow-"         \
                                                                                       "x") X(             \
                                                            OverflowY,                                     \
                                                            "overflow-y") X(PaddingBottom, "paddi"         \
                                                                                           "ng-"           \
                                                                                           "botto"         \
                                                                                           "m")            \
                                                            X(PaddingLeft,                                 \
                                                              "p"                                          \
                                                              "a"                                          \
                                                              "d"                                          \
                                                              "d"                                          \
                                                              "i"                                          \
                                                              "n"                                          \
                                                              "g"                                          \
                                                              "-"                                          \
                                                              "l"                                          \
                                                              "e"                                          \
                                                              "f"                                          \
                                                              "t") X(PaddingRight,                         \
                                                                     "padding-right")                      \
                                                                X(PaddingTop,                              \
                                                                  "padding-"                               \
                                                                  "top") X(Position,                       \
                                                                           "position") X(Right,            \
                                                                                         "right")          \
                                                                    X(RowGap, "row-gap") X(                \
                                                                        TableLayout,                       \
                                                                        "table-layout") X(TextAlign,       \
                                                                                          "text-"          \
                                                                                          "align")         \
                                                                        X(TextDecorationColor,             \
                                                                          "t"                              \
                                                                          "e"                              \
                                                                          "x"                              \
                                                                          "t"                              \
                                                                          "-"                              \
                                                                          "d"                              \
                                                                          "e"                              \
                                                                          "c"                              \
                                                                          "o"                              \
                                                                          "r"                              \
                                                                          "a"                              \
                                                                          "t"                              \
                                                                          "i"                              \
                                                                          "o"                              \
                                                                          "n"                              \
                                                                          "-"                              \
                                                                          "c"                              \
                                                                          "o"                              \
                                                                          "l"                              \
                                                                          "o"                              \
                                                                          "r") X(TextDecorationLine,       \
                                                                                 "text-"                   \
                                                                                 "decoration-"             \
                                                                                 "line")                   \
                                                                            X(TextIndent,                  \
                                                                              "text-"                      \
                                                                              "inden"                      \
                                                                              "t") X(TextTransform,        \
                                                                                     "t"                   \
                                                                                     "e"                   \
                                                                                     "x"                   \
                                                                                     "t"                   \
                                                                                     "-"                   \
                                                                                     "t"                   \
                                                                                     "r"                   \
                                                                                     "a"                   \
                                                                                     "n"                   \
                                                                                     "s"                   \
                                                                                     "f"                   \
                                                                                     "o"                   \
                                                                                     "r"                   \
                                                                                     "m")                  \
                                                                                X(Top, "top") X(           \
                                                                                    VerticalAlign,         \
                                                                                    "vertical-"            \
                                                                                    "align") X(Visibility, \
                                                                                               "v"         \
                                                                                               "i"         \
                                                                                               "s"         \
                                                                                               "i"         \
                                                                                               "b"         \
                                                                                               "i"         \
                                                                                               "l"         \
                                                                                               "i"         \
                                                                                               "t"         \
                                                                                               "y")        \
                                                                                    X(WhiteSpace,          \
                                                                                      "white-"             \
                                                                                      "space") X(Width,    \
                                                                                                 "width")  \
                                                                                        X(WordSpacing,     \
                                                                                          "word-"          \
                                                                                          "spacin"         \
                                                                                          "g")             \
                                                                                            X(ZIndex,      \
                                                                                              "z-"         \
                                                                                              "in"         \
                                                                                              "de"         \
                                                                                              "x")

// Same form as the longhand list: X is applied once per entry with an identifier and the CSS name.
// Which list an entry is in decides its id range, and so what IsShorthand says and whether it
// counts in kLonghandCount. Besides true shorthands such as margin, the list has older spellings
// such as word-wrap and grid-gap. They get ids of their own, so FindProperty("word-wrap") returns
// WordWrap and not OverflowWrap. In turn border-radius, a shorthand in CSS, is among the longhands
// and is handled here as one property.
#define ENGINE_SHORTHANDS(X)                                                                       \
    X(Background, "background")                                                                    \
    X(BackgroundPosition, "background-position")                                                   \
    X(Grid, "grid")                                                                                \
    X(GridArea, "grid-area")                                                                       \
    X(GridColumn, "grid-column")                                                                   \
    X(GridColumnGap, "grid-column-gap")                                                            \
    X(GridGap, "grid-gap")                                                                         \
    X(GridRow, "grid-row")                                                                         \
    X(GridRowGap, "grid-row-gap")                                                                  \
    X(GridTemplate, "grid-template")                                                               \
    X(WordWrap, "word-wrap")                                                                       \
    X(Border, "border") X(BorderBottom, "border-bottom") X(BorderColor, "border-color")            \
        X(BorderLeft, "border-left") X(BorderRight, "border-right") X(BorderStyle, "border-style") \
            X(BorderTop, "border-top") X(BorderWidth, "border-width") X(Flex, "flex")              \
                X(FlexFlow, "flex-flow") X(Font, "font") X(Gap, "gap") X(Inset, "inset")           \
                    X(ListStyle, "list-style") X(Margin, "margin") X(Overflow, "overflow")         \
                        X(Padding, "padding") X(TextDecoration, "text-decoration")

// The values are positions in the two lists, starting at 0: AlignContent is 0, Hyphens 1,
// OverflowWrap 2. Inserting or moving an entry renumbers those after it, so the numbers mean
// something only within one build and should not be stored or written out by hand. The order of
// the parts is a rule too: longhands, the marker, shorthands, then the two special ids.
// IsShorthand and kLonghandCount depend on it.
enum class PropertyId : uint16_t {
// Takes the identifier and ignores the CSS name, which goes into the parser's name table through a
// macro of its own. An identifier used twice, even once in each list, fails to compile here as a
// repeated enumerator, whereas a repeated CSS name would pass unnoticed.
#define ENGINE_PROPERTY_ENUM(id, name) id,
    // Each expansion brings its own trailing comma, so the marker can follow the list directly.
    // kFirstShorthand is a boundary and not a property: its value equals the number of longhands,
    // and the first real shorthand, Background, comes one after it.
    ENGINE_LONGHANDS(ENGINE_PROPERTY_ENUM) kFirstShorthand,
    // Ends in a comma as well, so kCustom takes the value right after the last shorthand and
    // serves as the upper bound in IsShorthand. A new special id belongs after kCustom; placed
    // before it, it would be taken for a shorthand.
    ENGINE_SHORTHANDS(ENGINE_PROPERTY_ENUM)
#undef ENGINE_PROPERTY_ENUM
        kCustom, // --name: a custom property
    // The default of Declaration::property and the answer of FindProperty for a name without a
    // row. ParseDeclaration rejects such declarations, so those it accepts carry a listed property
    // or kCustom.
    kUnknown,
};

// Longhands take the values from 0 up and the marker comes right after them, so the marker's value
// is their count: with three longhands they would be 0, 1 and 2 and the marker 3. An array of this
// size can be indexed directly by a longhand id. Shorthand ids, kCustom and kUnknown all lie
// beyond its end, so test the id before indexing.
constexpr int kLonghandCount = static_cast<int>(PropertyId::kFirstShorthand);

// By lower-case name; kUnknown for names the engine does not know.
PropertyId FindProperty(std::string_view lower_name);
// The reverse of FindProperty, by a linear scan of the same table. It gives the lower-case CSS
// name, or an empty view for ids that are not listed properties, kCustom among them. The view
// refers to static text, so the caller may keep it.
std::string_view PropertyName(PropertyId id);
inline bool IsShorthand(PropertyId id) {
    // Both bounds are exclusive: the lower one is the marker, which is no property itself, and the
    // upper one keeps kCustom and kUnknown out. A false result therefore does not prove that the
    // id is a longhand; for that, compare it with kFirstShorthand or kLonghandCount.
    return id > PropertyId::kFirstShorthand && id < PropertyId::kCustom;
}
// Whether a property inherits by default.
bool IsInherited(PropertyId id);

} // namespace engine
