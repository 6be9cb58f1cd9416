// The cascade and computed values: small pages with a sheet, and the computed value of
// one property on one element.
#include "platform/engine/cascade.h"
#include "platform/engine/computed_style.h"
#include "platform/engine/css_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace engine;

namespace {

// Rounds to two decimals and lets %g drop trailing zeros, so float noise does not reach the
// comparison: 14px * 1.2 prints as "16.8" and 40.0 as "40". %g keeps six significant digits, so
// expected values in the cases should stay short.
std::string Px(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 100) / 100);
    return buf;
}

// The keyword kinds return at once; a kFixed length falls through to the part below, where px and
// percent may both be set, as calc() can leave them.
std::string Len(const Length& l) {
    switch (l.kind) {
    case Length::kAuto:
        return "auto";
    case Length::kNone:
        return "none";
    case Length::kContent:
        return "content";
    case Length::kFixed:
        break;
    }
    // Percent is tested first, so a length with both parts zero prints as "0px" even if the sheet
    // said 0%. That is why "right top" is expected as "100% 0px". With both parts set the pixels
    // come first: calc(100% - 20px) gives "-20px+100%".
    if (l.percent == 0)
        return Px(l.px) + "px";
    if (l.px == 0)
        return Px(l.percent) + "%";
    return Px(l.px) + "px+" + Px(l.percent) + "%";
}

// Opaque colours print as six digits and others as eight, with alpha last. A fully transparent
// black is thus "#00000000" and cannot be mistaken for the opaque "#000000".
std::string Col(const Color& c) {
    char buf[16];
    if (c.a == 255)
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    else
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return buf;
}

std::string Border(const BorderSide& b) {
    // Indexed by the border style's enum value, so the names must stand in the order of the
    // enumerators and cover them.
    static const char* kStyles[] = {"none",   "hidden", "dotted", "dashed", "solid",
                                    "double", "groove", "ridge",  "inset",  "outset"};
    return Px(b.width) + " " + kStyles[int(b.style)] + " " + Col(b.color);
}

// One computed property as text.
std::string Describe(const ComputedStyle& s, const std::string& p) {
    // Indexed by the display enum's value: a new enumerator needs its name at the same place here,
    // or the names after it shift and the cases report the wrong keyword.
    static const char* kDisplays[] = {
        "none",      "inline",       "block",           "inline-block",       "list-item",
        "table",     "inline-table", "table-row-group", "table-header-group", "table-footer-group",
        "table-row", "table-cell",   "table-column",    "table-column-group", "table-caption",
        "flex",      "inline-flex",  "contents"};
    // The same rule holds here for the list style enum.
    static const char* kLists[] = {"none",        "disc",        "circle",
                                   "square",      "decimal",     "decimal-leading-zero",
                                   "lower-alpha", "upper-alpha", "lower-roman",
                                   "upper-roman", "lower-greek"};
    if (p == "display")
        return kDisplays[int(s.display)];
    if (p == "color")
        return Col(s.color);
    if (p == "background-color")
        return Col(s.background_color);
    if (p == "background-image")
        return s.background_image;
    if (p == "background-position")
        return Len(s.background_position_x) + " " + Len(s.background_position_y);
    // Enums without a table of names are printed as their number, here and below. The expected
    // text of such a case depends on the order of the enumerators, so reordering an enum changes
    // the cases too.
    if (p == "background-repeat")
        return std::to_string(int(s.background_repeat));
    if (p == "background-clip") {
        static const char* kClips[] = {"border-box", "padding-box", "content-box"};
        return kClips[int(s.background_clip)];
    }
    if (p == "font-size")
        return Px(s.font_size);
    if (p == "font-weight")
        return std::to_string(s.font_weight);
    if (p == "font-style")
        return std::to_string(int(s.font_style));
    if (p == "font-family")
        return s.font_family;
    // The kind comes before the value because 1.5 as a factor and 1.5 as pixels must differ:
    // "1:1.5" is a plain number, "2:30" is 30px.
    if (p == "line-height")
        return std::to_string(int(s.line_height.kind)) + ":" + Px(s.line_height.value);
    if (p == "width")
        return Len(s.width);
    if (p == "height")
        return Len(s.height);
    if (p == "max-width")
        return Len(s.max_width);
    if (p == "max-height")
        return Len(s.max_height);
    if (p == "min-height")
        return Len(s.min_height);
    // Top, right, bottom, left, the order of the CSS shorthand. Padding below is written the same
    // way.
    if (p == "margin")
        return Len(s.margin.top) + " " + Len(s.margin.right) + " " + Len(s.margin.bottom) + " " +
               Len(s.margin.left);
    if (p == "padding")
        return Len(s.padding.top) + " " + Len(s.padding.right) + " " + Len(s.padding.bottom) + " " +
               Len(s.padding.left);
    if (p == "border-top")
        return Border(s.border_top);
    if (p == "border-left")
        return Border(s.border_left);
    if (p == "float")
        return std::to_string(int(s.float_));
    if (p == "position")
        return std::to_string(int(s.position));
    if (p == "top")
        return Len(s.offset.top);
    if (p == "text-align")
        return std::to_string(int(s.text_align));
    if (p == "text-indent")
        return Len(s.text_indent);
    if (p == "letter-spacing")
        return Px(s.letter_spacing);
    if (p == "white-space")
        return std::to_string(int(s.white_space));
    // One digit each: "120" is overflow-wrap 1 (break-word), word-break 2 (keep-all), hyphens 0
    // (none).
    if (p == "word-breaking") // overflow-wrap, word-break, hyphens
        return std::to_string(int(s.overflow_wrap)) + std::to_string(int(s.word_break)) +
               std::to_string(int(s.hyphens));
    if (p == "list-style-type")
        return kLists[int(s.list_style_type)];
    // Keywords print with a zero length, such as "2:0px" for sup; kind 8 is the one whose length
    // counts, as in "8:-2px".
    if (p == "vertical-align")
        return std::to_string(int(s.vertical_align)) + ":" + Len(s.vertical_align_length);
    // Printed as a number: 1 for an underline, 0 where no decoration reaches the element.
    if (p == "decorations")
        return std::to_string(s.text_decorations_in_effect);
    if (p == "z-index")
        return s.z_index_auto ? "auto" : std::to_string(s.z_index);
    if (p == "opacity")
        return Px(s.opacity);
    if (p == "flex")
        return Px(s.flex_grow) + " " + Px(s.flex_shrink) + " " + Len(s.flex_basis);
    if (p == "border-spacing")
        return Px(s.border_spacing_h) + " " + Px(s.border_spacing_v);
    // Horizontal axis first: "11" is hidden on both, "13" is hidden across and auto down.
    if (p == "overflow")
        return std::to_string(int(s.overflow_x)) + std::to_string(int(s.overflow_y));
    // Each counter is followed by a space, the last one too, so an expected text ends in a space:
    // "item=3 other=0 ".
    if (p == "counter-reset") {
        std::string out;
        for (const auto& c : s.counter_reset)
            out += c.name + "=" + std::to_string(c.value) + " ";
        return out;
    }
    // A property name not handled above comes back with a question mark, so a misspelt name in a
    // case fails the comparison and shows itself in the message.
    return "?" + p;
}

// Searches in node order, so with a repeated id the lowest node number wins. The kNoAtom test
// keeps an id that has no atom in this document from matching elements whose own id_atom is
// kNoAtom; the result is then kNoNode.
NodeId ById(const Document& doc, std::string_view id) {
    AtomId atom = doc.find_atom(id);
    for (NodeId n = 0; n < doc.size(); ++n)
        if (doc.is_element(n) && doc.node(n).id_atom == atom && atom != kNoAtom)
            return n;
    return kNoNode;
}

// Keeps the document, its sheet and the result together, since node ids from doc are what styles
// is asked with. Members are destroyed in reverse order, so styles goes before the sheet and
// document it was made from.
struct Styled {
    Document doc;
    StyleSheet sheet;
    DocumentStyles styles;
};

// Styles a page: its <style> elements are its sheets.
std::unique_ptr<Styled> Style(const std::string& html, StyleOptions options = {}) {
    // Allocated on the heap so that the address of the sheet passed to StyleDocument stays the
    // same when the object is handed to the caller.
    auto s = std::make_unique<Styled>();
    s->doc = Document::Parse(html);
    // The texts are joined in page order into one sheet, so rules from a later <style> come later
    // in the cascade. The newline separates the last token of one from the first of the next.
    // Neither a media attribute nor a link's href is looked at here; the tests that need those
    // build their sheets themselves.
    std::string css;
    for (const auto& sheet : FindPageSheets(s->doc))
        css += std::string(sheet.text) + "\n";
    s->sheet = StyleSheet::Parse(css);
    // The fields after the sheet are its media, its URL and the media of the @import that brought
    // it in, null for a sheet that was not imported.
    s->styles = StyleDocument(s->doc, {{&s->sheet, "", "", nullptr, {}}}, options);
    return s;
}

// Parses and styles the page anew for each call, so cases cannot influence one another. The answer
// is returned as text because the styles it was read from are freed on return. A missing element
// gives a message instead of a null dereference, and the comparison then fails with it.
std::string Value(const std::string& html, const std::string& id, const std::string& property,
                  StyleOptions options = {}) {
    auto s = Style(html, options);
    NodeId n = ById(s->doc, id);
    if (n == kNoNode)
        return "no element #" + id;
    return Describe(*s->styles.style(n), property);
}

// One row of a table test: the page, the element and property to read, the text Describe should
// give, and the rule being guarded, which is printed on failure.
struct Case {
    const char* html;
    const char* id;
    const char* property;
    const char* expected;
    const char* guards;
};

// Uses EXPECT, so a failing row does not hide the rows after it. The row's page is printed too,
// which makes it possible to repeat the case alone.
void Check(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Value(c.html, c.id, c.property), c.expected) << c.guards << "\n  " << c.html;
    }
}

} // namespace

// Each row lets two or more declarations compete for one property. Importance is decided first,
// then style="" against rules, then specificity, and order in the sheet last. In the :is() row the
// rule counts as an id although .y is also listed, so it beats .z; in the :where() row it counts
// as nothing and loses even to a bare p.
TEST(EngineCascade, OrderAndSpecificity) {
    // The pages leave out html, head, body and most end tags and rely on the parser to supply
    // them. "#000000" is the text colour when nothing sets it, so rows about rules that must not
    // apply expect it; the rule's own colour must therefore differ from black.
    const Case cases[] = {
        {"<style>#z{color:red} [id=z]{color:blue}</style><p id=z>", "z", "color", "#ff0000",
         "a later [id=z] does not beat #z"},
        {"<style>.a{color:red} p{color:blue}</style><p id=x class=a>", "x", "color", "#ff0000",
         "a class beats a tag whatever the order"},
        {"<style>p{color:red} p{color:blue}</style><p id=x>", "x", "color", "#0000ff",
         "the later of equal rules wins"},
        {"<style>p{color:red!important} #x{color:blue}</style><p id=x>", "x", "color", "#ff0000",
         "!important beats specificity"},
        {"<style>#x{color:blue}</style><p id=x style='color:green'>", "x", "color", "#008000",
         "style=\"\" beats an id"},
        {"<style>#x{color:blue!important}</style><p id=x style='color:green'>", "x", "color",
         "#0000ff", "an !important rule beats style=\"\""},
        {"<style>p{color:red}</style><p id=x style='color:lime!important'>", "x", "color",
         "#00ff00", "an !important style=\"\" beats everything"},
        {"<style>td{background-color:red}</style><table><tr><td id=x bgcolor=blue>", "x",
         "background-color", "#ff0000", "a sheet rule beats a presentational attribute"},
        {"<table><tr><td id=x bgcolor=00f>", "x", "background-color", "#0000ff",
         "bare hex digits in bgcolor"},
        {"<style>p{margin-left:5px; margin:1px 2px}</style><p id=x>", "x", "margin",
         "1px 2px 1px 2px", "a later shorthand resets the longhand"},
        {"<style>p{margin:1px; margin-left:5px}</style><p id=x>", "x", "margin", "1px 1px 1px 5px",
         "a later longhand beats the shorthand"},
        {"<style>p{color:blue; color:bogus}</style><p id=x>", "x", "color", "#0000ff",
         "an invalid declaration is dropped, not applied"},
        {"<style>@media print{p{color:red}} @media screen{p{font-weight:bold}}</style><p id=x>",
         "x", "color", "#000000", "print rules are not applied"},
        {"<style>@media (prefers-color-scheme: dark){p{color:white}}</style><p id=x>", "x", "color",
         "#000000", "dark-scheme rules are not applied: no black on black"},
        {"<style>:is(#x, .y) {color:red} .z{color:blue}</style><p id=x class=z>", "x", "color",
         "#ff0000", ":is() takes its most specific argument"},
        {"<style>:where(#x) {color:red} p{color:blue}</style><p id=x>", "x", "color", "#0000ff",
         ":where() counts nothing"},
    };
    // std::size counts the rows, so a new case needs no other change.
    Check(cases, std::size(cases));
}

// Covers the ways a value gets from parent to child: by inheritance, by the keywords inherit,
// initial and unset, and by propagation. Text decorations belong to the last kind: the span has no
// decoration of its own, but the underline in effect on its parent reaches it, unless the span
// floats.
TEST(EngineCascade, Inheritance) {
    // In the "211" row the bogus word-wrap on p leaves the inherited anywhere (2) and break-all
    // (1) in place; the last digit is the hyphens value of a page that sets none. The row for
    // unset on width expects "auto", not the parent's 50%, because width is not an inherited
    // property.
    const Case cases[] = {
        {"<style>div{color:red;border:1px solid}</style><div><p id=x>", "x", "color", "#ff0000",
         "color inherits"},
        {"<style>div{border:1px solid}</style><div><p id=x>", "x", "border-top", "0 none #000000",
         "borders do not inherit"},
        {"<style>div{border:2px solid}p{border:inherit}</style><div><p id=x>", "x", "border-top",
         "2 solid #000000", "inherit takes the parent's value"},
        {"<style>p{color:red} span{color:initial}</style><p><span id=x>", "x", "color", "#000000",
         "initial is the initial value"},
        {"<style>div{width:50%} p{width:unset}</style><div><p id=x>", "x", "width", "auto",
         "unset on a property that does not inherit is initial"},
        {"<style>p{font-size:20px} span{font-size:unset}</style><p><span id=x>", "x", "font-size",
         "20", "unset on an inherited property inherits"},
        {"<style>html{--fg:#123456} body{color:var(--fg)}</style><p id=x>", "x", "color", "#123456",
         "a colour from var() set high up is inherited"},
        {"<style>p{text-decoration:underline}</style><p><span id=x>", "x", "decorations", "1",
         "decorations reach the text inside"},
        {"<style>p{text-decoration:underline} span{float:left}</style><p><span id=x>", "x",
         "decorations", "0", "not into floats"},
        {"<style>ol{list-style-type:decimal}</style><ol><li id=x>a</ol>", "x", "list-style-type",
         "decimal", "items inherit the list's marker style"},
        {"<style>div{word-wrap:break-word;word-break:keep-all;hyphens:none}</style><div><p id=x>",
         "x", "word-breaking", "120", "word breaking inherits, word-wrap sets overflow-wrap"},
        {"<style>div{overflow-wrap:anywhere;word-break:break-all} p{word-wrap:bogus}</style>"
         "<div><p id=x>",
         "x", "word-breaking", "211", "a bad value keeps the inherited one"},
    };
    Check(cases, std::size(cases));
}

// Relative units are resolved against different sizes: em against the element's own font, except
// in font-size, where it is the parent's; rem against the root's; vw and vh against the default
// viewport. Percentages of width stay unresolved, since the containing block is not known until
// layout.
TEST(EngineCascade, Units) {
    // Worked values: calc((2em + 4px) * 2) at 10px is (20 + 4) * 2 = 48; max(10px, 2em) at the
    // 14px default is 28; 50vw of 800 is 400 and 10vh of 600 is 60. In the letter-spacing row
    // font-size stands after the em value, yet 0.1em is 2, so the font size has to be settled
    // before other lengths. Where a value is invalid the row expects the property's initial value,
    // such as "auto" or "0px".
    const Case cases[] = {
        {"<style>p{font-size:20px;width:2em}</style><p id=x>", "x", "width", "40px",
         "em is the element's font size"},
        {"<style>p{font-size:20px} span{font-size:2em}</style><p><span id=x>", "x", "font-size",
         "40", "em in font-size is the parent's size"},
        {"<style>html{font-size:10px} p{font-size:30px;width:2rem}</style><p id=x>", "x", "width",
         "20px", "rem is the root's size"},
        {"<style>p{font-size:20px;width:2ex}</style><p id=x>", "x", "width", "20px",
         "ex is half an em without font metrics, not about 1px"},
        {"<style>p{font-size:20px;width:4ch}</style><p id=x>", "x", "width", "40px", "ch"},
        {"<style>p{width:12pt}</style><p id=x>", "x", "width", "16px", "pt is 4/3 px"},
        {"<style>p{width:1in;height:2.54cm}</style><p id=x>", "x", "height", "96px", "cm"},
        {"<style>p{width:50vw;height:10vh}</style><p id=x>", "x", "width", "400px",
         "vw against an 800px viewport"},
        {"<style>p{width:50vw;height:10vh}</style><p id=x>", "x", "height", "60px",
         "vh against a 600px viewport"},
        {"<style>p{width:30%}</style><p id=x>", "x", "width", "30%", "percentages stay for layout"},
        {"<style>p{width:calc(100% - 20px)}</style><p id=x>", "x", "width", "-20px+100%",
         "calc of a percentage and a length"},
        {"<style>p{font-size:10px;width:calc((2em + 4px) * 2)}</style><p id=x>", "x", "width",
         "48px", "calc with nesting and a factor"},
        {"<style>p{width:calc(10px * 3 / 2)}</style><p id=x>", "x", "width", "15px",
         "calc divides by numbers"},
        {"<style>p{width:calc(10px * 3px)}</style><p id=x>", "x", "width", "auto",
         "a length times a length is invalid"},
        {"<style>p{width:max(10px, 2em)}</style><p id=x>", "x", "width", "28px",
         "max() of lengths (default 14px font)"},
        {"<style>p{width:10}</style><p id=x>", "x", "width", "auto", "a bare number is no length"},
        {"<style>p{margin:0 auto}</style><p id=x>", "x", "margin", "0px auto 0px auto",
         "auto margins"},
        {"<style>p{margin:-10px -100%}</style><p id=x>", "x", "margin", "-10px -100% -10px -100%",
         "negative margins are kept"},
        {"<style>p{padding:-1px}</style><p id=x>", "x", "padding", "0px 0px 0px 0px",
         "negative padding is invalid"},
        {"<style>p{max-height:40px}</style><p id=x>", "x", "max-height", "40px", "max-height"},
        {"<p id=x>", "x", "max-height", "none", "max-height is none by default"},
        {"<style>p{letter-spacing:0.1em;font-size:20px}</style><p id=x>", "x", "letter-spacing",
         "2", "letter-spacing in em"},
        {"<style>p{font-size:20px;line-height:1.5}</style><p id=x>", "x", "line-height", "1:1.5",
         "a number line-height stays a number"},
        {"<style>p{font-size:20px;line-height:150%}</style><p id=x>", "x", "line-height", "2:30",
         "a percentage line-height becomes px"},
    };
    Check(cases, std::size(cases));
}

// Checks colour notations and the values that borders and backgrounds derive from others. A border
// without a colour takes the element's text colour, even when color is declared after it, so it
// can be filled in only once the colour is known. A border whose style is none computes to width 0
// whatever width was given.
TEST(EngineCascade, ColoursAndBorders) {
    // Fractions round to the nearest byte: an alpha of 0.5 is 127.5 of 255 and becomes 128, hex
    // 80; hsl(120, 100%, 25%) has green at half strength and gives the same 80. The background
    // shorthand sets its longhands as a group, so those it does not mention go back to their
    // initial values: "background:none" clears an earlier colour to "#00000000".
    const Case cases[] = {
        {"<style>p{color:#abc}</style><p id=x>", "x", "color", "#aabbcc", "#rgb"},
        {"<style>p{color:#a0b0c080}</style><p id=x>", "x", "color", "#a0b0c080", "#rrggbbaa"},
        {"<style>p{color:RebeccaPurple}</style><p id=x>", "x", "color", "#663399",
         "names ignore case"},
        {"<style>p{color:rgb(255, 0, 128)}</style><p id=x>", "x", "color", "#ff0080", "rgb()"},
        {"<style>p{color:rgb(100% 0% 0% / 50%)}</style><p id=x>", "x", "color", "#ff000080",
         "rgb() in the space form"},
        {"<style>p{color:rgba(0,0,255,0.5)}</style><p id=x>", "x", "color", "#0000ff80", "rgba()"},
        {"<style>p{color:hsl(120, 100%, 25%)}</style><p id=x>", "x", "color", "#008000", "hsl()"},
        {"<style>p{color:hsla(240deg 100% 50% / 1)}</style><p id=x>", "x", "color", "#0000ff",
         "hsla() with deg"},
        {"<style>p{color:#12345}</style><p id=x>", "x", "color", "#000000",
         "five hex digits are invalid"},
        {"<style>p{border:thin solid red}</style><p id=x>", "x", "border-top", "1 solid #ff0000",
         "thin borders have a width"},
        {"<style>p{border-style:solid;border-width:medium}</style><p id=x>", "x", "border-top",
         "3 solid #000000", "medium is 3px"},
        {"<style>p{border:solid;color:green}</style><p id=x>", "x", "border-top", "3 solid #008000",
         "a border takes the text colour"},
        {"<style>p{border-width:4px}</style><p id=x>", "x", "border-top", "0 none #000000",
         "no style, no border width"},
        {"<style>p{border:1px solid;border-left:2px dashed blue}</style><p id=x>", "x",
         "border-left", "2 dashed #0000ff", "one side's shorthand"},
        {"<style>p{background:url(a.png) no-repeat right top #eee}</style><p id=x>", "x",
         "background-color", "#eeeeee", "background shorthand colour"},
        {"<style>p{background:url(a.png) no-repeat right top #eee}</style><p id=x>", "x",
         "background-image", "a.png", "background shorthand image"},
        {"<style>p{background:url(a.png) no-repeat right top #eee}</style><p id=x>", "x",
         "background-position", "100% 0px", "background shorthand position"},
        {"<style>p{background-color:red;background:none}</style><p id=x>", "x", "background-color",
         "#00000000", "the shorthand resets the colour"},
        {"<style>p{background-clip:padding-box}</style><p id=x>", "x", "background-clip",
         "padding-box", "background-clip was dropped: the colour ran under the border"},
        {"<style>p{background:content-box #eee}</style><p id=x>", "x", "background-clip",
         "content-box", "a box keyword of the shorthand sets the clip"},
        {"<style>p{background-clip:content-box;background:red}</style><p id=x>", "x",
         "background-clip", "border-box", "the shorthand resets the clip"},
        {"<style>hr{}</style><hr id=x>", "x", "border-top", "1 inset #808080",
         "the default rule gives hr an inset border"},
    };
    Check(cases, std::size(cases));
}

// Mixes values taken from sheets, from the default styles and from HTML attributes. Several rows
// test adjustments made after the cascade, where one property changes another: float and a flex
// parent turn an inline display into block, absolute positioning cancels float, and hidden on one
// overflow axis turns visible on the other into auto.
TEST(EngineCascade, FontsBoxesAndFlex) {
    // Lengths start from the 14px default: larger is 14 * 1.2 = 16.8, h1 is 2 * 14 = 28, and a
    // flex-basis of 10em is 140px. Font families are expected without quotes and without a space
    // after the comma. The bare numbers are enum values: text-align 2 is center, vertical-align 5
    // is middle, float 0 is none.
    const Case cases[] = {
        {"<style>p{font-weight:600}</style><p id=x>", "x", "font-weight", "600",
         "600 is kept for the font"},
        {"<b id=x>", "x", "font-weight", "700", "b is bold"},
        {"<style>p{font-weight:bold} span{font-weight:bolder}</style><p><span id=x>", "x",
         "font-weight", "900", "bolder than bold"},
        {"<style>p{font:italic bold 12px/30px Georgia, 'Times New Roman', serif}</style><p id=x>",
         "x", "font-family", "Georgia,Times New Roman,serif", "font shorthand family"},
        {"<style>p{font:italic bold 12px/30px Georgia, serif}</style><p id=x>", "x", "line-height",
         "2:30", "font shorthand line height"},
        {"<style>p{font:12px serif;font-weight:bold}</style><p id=x>", "x", "font-size", "12",
         "font shorthand size"},
        {"<style>p{font-size:larger}</style><p id=x>", "x", "font-size", "16.8", "larger"},
        {"<h1 id=x>", "x", "font-size", "28", "h1 is 2em of the 14px default"},
        {"<style>span{float:left}</style><span id=x>", "x", "display", "block",
         "a float is block-level"},
        {"<style>span{position:absolute;float:left}</style><span id=x>", "x", "float", "0",
         "an absolute box does not float"},
        {"<style>div{display:flex} span{}</style><div><span id=x>", "x", "display", "block",
         "flex items are blockified"},
        {"<style>p{flex:1}</style><p id=x>", "x", "flex", "1 1 0px", "flex: 1"},
        {"<style>p{flex:2 3 10em}</style><p id=x>", "x", "flex", "2 3 140px", "flex: 2 3 10em"},
        {"<style>p{flex:none}</style><p id=x>", "x", "flex", "0 0 auto", "flex: none"},
        {"<style>p{position:fixed;top:auto}</style><p id=x>", "x", "top", "auto",
         "auto offsets stay auto"},
        {"<style>p{z-index:5}</style><p id=x>", "x", "z-index", "5", "z-index"},
        {"<style>p{opacity:1.5}</style><p id=x>", "x", "opacity", "1", "opacity is clamped"},
        {"<style>p{overflow:hidden}</style><p id=x>", "x", "overflow", "11", "overflow both"},
        {"<style>p{overflow-x:hidden}</style><p id=x>", "x", "overflow", "13",
         "one hidden axis makes the other auto"},
        {"<style>ol{counter-reset:item 3 other}</style><ol id=x>", "x", "counter-reset",
         "item=3 other=0 ", "counter-reset"},
        {"<table id=x cellspacing=5>", "x", "border-spacing", "5 5", "cellspacing"},
        {"<table><tr><td id=x>", "x", "display", "table-cell", "cells"},
        {"<table><thead><tr><td id=x>", "x", "display", "table-cell", "header cells"},
        {"<style>li{display:list-item}</style><ul><li id=x>", "x", "display", "list-item", "items"},
        {"<p id=x hidden>", "x", "display", "none", "hidden attribute"},
        {"<table cellpadding=7><tr><td id=x>", "x", "padding", "7px 7px 7px 7px",
         "cellpadding reaches the cells"},
        {"<div id=x align=center>", "x", "text-align", "2", "align on div"},
        {"<font id=x size=5 color=red>", "x", "font-size", "24", "font size=5"},
        {"<style>p{vertical-align:-2px}</style><p id=x>", "x", "vertical-align", "8:-2px",
         "vertical-align length"},
        {"<sup id=x>", "x", "vertical-align", "2:0px", "sup"},
        {"<table><tr><td id=x>a</table>", "x", "vertical-align", "5:0px",
         "cells inherit middle from the row group"},
    };
    Check(cases, std::size(cases));
}

// Custom properties hold their value unresolved, and var() puts it in where it is used. So --a:2em
// inherited from the div becomes 20px on a p with a 10px font, whatever the div's own font size
// is.
TEST(EngineCascade, CustomProperties) {
    // Two rows fix what a failed var() does. It is noticed after the cascade has picked the
    // winner, so the earlier "width:5px" is already gone and the property becomes unset: "auto"
    // for width, the parent's blue for color. Custom properties are taken in the order they are
    // declared, so --a cannot see a --b that follows it.
    const Case cases[] = {
        {"<style>p{--w:10px;width:var(--w)}</style><p id=x>", "x", "width", "10px", "var()"},
        {"<style>p{width:var(--missing, 7px)}</style><p id=x>", "x", "width", "7px", "fallback"},
        {"<style>p{width:var(--missing, var(--also, 8px))}</style><p id=x>", "x", "width", "8px",
         "nested fallback"},
        {"<style>div{--a:2em} p{font-size:10px;width:var(--a)}</style><div><p id=x>", "x", "width",
         "20px", "the element's em resolves an inherited custom value"},
        {"<style>p{--a:var(--b);--b:5px;width:var(--a)}</style><p id=x>", "x", "width", "auto",
         "a reference to a later custom property is not yet defined"},
        {"<style>:root{--s:1px solid red} p{border:var(--s)}</style><p id=x>", "x", "border-top",
         "1 solid #ff0000", "var() in a shorthand"},
        {"<style>div{color:blue} p{color:var(--nope)}</style><div><p id=x>", "x", "color",
         "#0000ff", "an unresolved var() makes the property unset (inherited)"},
        {"<style>p{width:5px;width:var(--nope)}</style><p id=x>", "x", "width", "auto",
         "unset beats the earlier valid value"},
        {"<style>p{--pad:3px; padding:var(--pad) calc(var(--pad) * 2)}</style><p id=x>", "x",
         "padding", "3px 6px 3px 6px", "var() inside calc()"},
        {"<style>html{--x:red} body{--x:initial} p{color:var(--x, green)}</style><p id=x>", "x",
         "color", "#008000", "initial makes a custom property empty"},
    };
    Check(cases, std::size(cases));
}

// Compares pointers, not values: elements with equal computed styles must get the same
// ComputedStyle object. Code that changes a style after it was handed out would change it for
// every element that shares it.
TEST(EngineCascade, EqualStylesAreShared) {
    std::string html = "<style>p{color:#333} .n{color:red}</style>";
    // i = 0, 50, ..., 450 gives ten notes, which leaves 490 plain paragraphs, the number counted
    // below.
    for (int i = 0; i < 500; ++i)
        html += i % 50 == 0 ? "<p class=n>note</p>" : "<p>text <b>bold</b> more</p>";
    auto s = Style(html);
    const ComputedStyle* first_p = nullptr;
    const ComputedStyle* first_b = nullptr;
    int ps = 0;
    for (NodeId n = 0; n < s->doc.size(); ++n) {
        if (!s->doc.is_element(n))
            continue;
        const ComputedStyle* st = s->styles.style(n);
        if (s->doc.tag(n) == Tag::p && !s->doc.has_attr(n, Attr::class_)) {
            // The first plain paragraph becomes the reference, and each later one must have the
            // very same object. The <b> elements are handled the same way.
            first_p = first_p ? first_p : st;
            EXPECT_EQ(st, first_p);
            ++ps;
        } else if (s->doc.tag(n) == Tag::b) {
            first_b = first_b ? first_b : st;
            EXPECT_EQ(st, first_b);
        }
    }
    EXPECT_EQ(ps, 490);
    ASSERT_NE(first_p, nullptr);
    EXPECT_NE(first_p, first_b);
    // html, head, body, p, .n, b, the hidden head children (style): a handful in all.
    EXPECT_LT(s->styles.distinct_styles(), 12u);
    // Text nodes carry their parent's style.
    NodeId p = kNoNode;
    // Stops at the first p, which is a note because i = 0 is a multiple of 50. Its first child is
    // its text node.
    for (NodeId n = 0; n < s->doc.size() && p == kNoNode; ++n)
        if (s->doc.is_element(n) && s->doc.tag(n) == Tag::p)
            p = n;
    EXPECT_EQ(s->styles.style(s->doc.node(p).first_child), s->styles.style(p));
}

// A pseudo-element's style exists only where it makes a box; otherwise pseudo() gives null. The
// pointers are therefore checked with ASSERT before they are read, while ::after, which has no
// rule, and ::before with content:none must be null.
TEST(EngineCascade, PseudoElements) {
    // After C++ has read the literal, CSS sees \2192 and two spaces. The first space ends the hex
    // escape and the second is content, so the text expected below is the arrow in UTF-8 followed
    // by a single space.
    auto s =
        Style("<style>p::before{content:'\\2192  ' counter(c) attr(title); color:red}"
              "p.no::before{content:none} p::first-letter{font-size:2em}"
              "li::marker{color:green}</style>"
              "<p id=a title=t>x</p><p id=b class=no>y</p><ul><li id=c>z</ul><ol><li id=d>w</ol>"
              "<q id=q>quote</q>");
    NodeId a = ById(s->doc, "a"), b = ById(s->doc, "b"), c = ById(s->doc, "c"),
           d = ById(s->doc, "d"), q = ById(s->doc, "q");
    const ComputedStyle* before = s->styles.pseudo(a, Pseudo::Before);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(Describe(*before, "color"), "#ff0000");
    // The content list is split into its parts: the string, the counter and the attribute. The
    // size is asserted first because the lines below index into it.
    ASSERT_EQ(before->content.size(), 3u);
    EXPECT_EQ(before->content[0].text, "\xE2\x86\x92 ");
    EXPECT_EQ(before->content[1].kind, ContentItem::kCounter);
    EXPECT_EQ(before->content[1].text, "c");
    EXPECT_EQ(before->content[2].kind, ContentItem::kAttr);
    EXPECT_EQ(s->styles.pseudo(a, Pseudo::After), nullptr);
    EXPECT_EQ(s->styles.pseudo(b, Pseudo::Before), nullptr) << "content:none makes no box";
    const ComputedStyle* letter = s->styles.pseudo(a, Pseudo::FirstLetter);
    ASSERT_NE(letter, nullptr);
    // 2em of the paragraph's 14px, as the pseudo-element takes its parent size from the element it
    // belongs to.
    EXPECT_EQ(Describe(*letter, "font-size"), "28");
    const ComputedStyle* marker = s->styles.pseudo(c, Pseudo::Marker);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(Describe(*marker, "color"), "#008000");
    ASSERT_NE(s->styles.pseudo(d, Pseudo::Marker), nullptr) << "every list item has a marker";
    // The page sets no list style, so decimal comes from the default styles for ol and reaches the
    // li by inheritance.
    EXPECT_EQ(s->styles.style(d)->list_style_type, ListStyleType::Decimal);
    const ComputedStyle* open = s->styles.pseudo(q, Pseudo::Before);
    ASSERT_NE(open, nullptr);
    // The page has no rule for q either: the default styles supply the opening quote. at(0) throws
    // on an empty list, which fails the test without reading past the end.
    EXPECT_EQ(open->content.at(0).kind, ContentItem::kOpenQuote);
}

// Six elements could name a sheet and four do: the alternate stylesheet and the icon are left out.
// rel is compared without regard to case, and the spaces around an href are removed.
TEST(EngineCascade, FindsThePageSheetsInOrder) {
    Document doc = Document::Parse(
        "<head><link rel=stylesheet href=a.css><style media=print>p{}</style>"
        "<link rel='alternate stylesheet' href=alt.css><link rel=icon href=i.png>"
        "<link rel=StyleSheet href=' b.css ' media=screen></head><body><style>q{}</style>");
    auto sheets = FindPageSheets(doc);
    // The print sheet is listed as well: media is reported here, not judged. Deciding whether a
    // sheet applies is left to StyleDocument.
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_TRUE(sheets[0].is_link);
    EXPECT_EQ(sheets[0].href, "a.css");
    EXPECT_FALSE(sheets[1].is_link);
    EXPECT_EQ(sheets[1].text, "p{}");
    EXPECT_EQ(sheets[1].media, "print");
    EXPECT_EQ(sheets[2].href, "b.css");
    EXPECT_EQ(sheets[2].media, "screen");
    EXPECT_EQ(sheets[3].text, "q{}");
}

// The sheet is parsed once and styled under several options, so media queries have to be evaluated
// during styling and not while parsing. The default viewport is 800px wide, beyond the 500px
// limit, and gives red; 400px is within it and gives blue.
TEST(EngineCascade, AuthorSheetMediaAndViewport) {
    Document doc = Document::Parse("<p id=x>");
    StyleSheet sheet = StyleSheet::Parse("p{color:red} @media (max-width:500px){p{color:blue}}");
    NodeId x = ById(doc, "x");
    StyleOptions wide, narrow;
    narrow.viewport_width = 400;
    // The DocumentStyles made here is a temporary that lives to the end of the full expression;
    // Col copies the colour into a string before it goes.
    EXPECT_EQ(Col(StyleDocument(doc, {{&sheet, "", "", nullptr, {}}}, wide).style(x)->color),
              "#ff0000");
    EXPECT_EQ(Col(StyleDocument(doc, {{&sheet, "", "", nullptr, {}}}, narrow).style(x)->color),
              "#0000ff");
    // Here the media belongs to the sheet as a whole, as from a media attribute, and not to a rule
    // inside it. Nothing else colours the text, so it stays black.
    EXPECT_EQ(Col(StyleDocument(doc, {{&sheet, "print", "", nullptr, {}}}, wide).style(x)->color),
              "#000000")
        << "a sheet for print is not applied";
    StyleOptions zoomed;
    // Zoom multiplies absolute lengths and the font size alike: 10px becomes 20px, and 12pt is
    // 16px and becomes 32px.
    zoomed.zoom = 2;
    StyleSheet sized = StyleSheet::Parse("p{width:10px;font-size:12pt}");
    auto st = StyleDocument(doc, {{&sized, "", "", nullptr, {}}}, zoomed);
    EXPECT_EQ(Describe(*st.style(x), "width"), "20px");
    EXPECT_EQ(Describe(*st.style(x), "font-size"), "32");
}

// The one result checked is that #x still gets a style; what the broken rules amount to is left
// open. A stack overflow or an endless loop would show as a crash or a hang of the test program.
TEST(EngineCascade, HostileSheetsNeitherCrashNorHang) {
    // Five thousand open brackets after calc, and below three thousand @media blocks that are
    // never closed: a parser that recurses for each level without a limit could run out of stack.
    std::string deep(5000, '(');
    std::string nested;
    for (int i = 0; i < 3000; ++i)
        nested += "@media screen{";
    // Each custom property doubles the one before: 2^40 tokens unless substitution is capped.
    std::string vars = "p{--v0:1px;";
    // The first round writes --v1 as two references to --v0, the next --v2 as two to --v1, and so
    // on up to --v40, which the width then uses. The text itself stays short; the size appears
    // only when the references are replaced.
    for (int i = 0; i < 40; ++i)
        vars += "--v" + std::to_string(i + 1) + ":var(--v" + std::to_string(i) + ") var(--v" +
                std::to_string(i) + ");";
    vars += "width:var(--v40)}";
    // The remaining entries stress other parts: a colour function with thousands of empty
    // arguments, blocks that are opened and not closed, a string made of escapes, and nested
    // :not() selectors.
    const std::string sheets[] = {
        "p{width:calc" + deep + "}",
        nested + "p{color:red}",
        vars,
        "p{color:rgb(" + std::string(2000, ',') + ")}",
        std::string(10000, '{'),
        std::string("p{content:'") + std::string(3000, '\\') + "'}",
        ":not(:not(:not(:not(:not(:not(p))))))){}",
    };
    for (const auto& css : sheets) {
        auto s = Style("<style>" + css + "</style><p id=x>text</p>");
        // ASSERT leaves the test at the first sheet that gives no style, so the sheets after it
        // are not tried.
        ASSERT_NE(s->styles.style(ById(s->doc, "x")), nullptr);
    }
}

// The computed style keeps the image's address as written and carries the base to join it with in
// base_url. With the linked sheet's base bg.png means /css/bg.png; with the page's it would be
// /doc/bg.png. The base has to follow the sheet whose rule won, not the document.
TEST(EngineCascade, ImagesResolveAgainstTheSheetTheyCameFrom) {
    Document doc = Document::Parse("<p id=a>x</p><p id=b>y</p><ul><li id=c>z</ul>");
    StyleSheet linked =
        StyleSheet::Parse("#a{background:url(bg.png)} li{list-style-image:url(m.png)}");
    StyleSheet page = StyleSheet::Parse("#b{background-image:url(own.png)}");
    StyleOptions options;
    options.base_url = "http://127.0.0.1/doc/page.html";
    // #a and the li get their images from the first sheet, #b from the second, which stands for a
    // sheet in the page itself and uses options.base_url.
    auto styles = StyleDocument(doc,
                                {{&linked, "", "http://127.0.0.1/css/theme.css", nullptr, {}},
                                 {&page, "", "", nullptr, {}}},
                                options);
    const ComputedStyle* a = styles.style(ById(doc, "a"));
    EXPECT_EQ(a->background_image, "bg.png");
    EXPECT_EQ(a->base_url, "http://127.0.0.1/css/theme.css");
    const ComputedStyle* b = styles.style(ById(doc, "b"));
    EXPECT_EQ(b->background_image, "own.png");
    EXPECT_EQ(b->base_url, "http://127.0.0.1/doc/page.html");
    // list-style-image carries its sheet's base in the same way as a background does.
    EXPECT_EQ(styles.style(ById(doc, "c"))->base_url, "http://127.0.0.1/css/theme.css");
}

// cellpadding and border stand on the table but change its cells. The cells carry no attributes of
// their own, so a shortcut that skips elements without attributes would miss them.
TEST(EngineCascade, CellsWithoutAttributesTakeTheTablesPaddingAndBorder) {
    auto s = Style("<table cellpadding=6 border=2><tr><td>a<td>b</table>"
                   "<table><tr><td>c</table>");
    std::vector<const ComputedStyle*> cells;
    for (NodeId n = 0; n < s->doc.size(); ++n)
        if (s->doc.is_element(n) && s->doc.tag(n) == Tag::td)
            cells.push_back(s->styles.style(n));
    // Cells 0 and 1 belong to the first table, cell 2 to the second. The count is asserted before
    // they are indexed.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(Describe(*cells[0], "padding"), "6px 6px 6px 6px");
    // The table's border=2 is its own width; the cells get a 1px inset border whatever that number
    // is.
    EXPECT_EQ(Describe(*cells[0], "border-top"), "1 inset #808080");
    EXPECT_EQ(cells[0], cells[1]) << "like cells share one style";
    // The second table has neither attribute, so its cell shows the defaults and proves that the
    // first table's values do not leak into it.
    EXPECT_EQ(Describe(*cells[2], "padding"), "1px 1px 1px 1px");
    EXPECT_EQ(Describe(*cells[2], "border-top"), "0 none #000000");
}

// The link attribute on body colours elements further down that are links, so it cannot work by
// plain inheritance: the anchor with a name but no href stays black. In the last row even a rule
// with the lowest specificity, a bare tag, overrides it.
TEST(EngineCascade, BodyLinkColourReachesLinksBelowTheSheets) {
    const Case cases[] = {
        {"<body link=#00aa00><a id=x href=/>l</a>", "x", "color", "#00aa00",
         "body link= colours links"},
        {"<body link=#00aa00><a id=x name=n>l</a>", "x", "color", "#000000",
         "an anchor without href is no link"},
        {"<style>a{color:red}</style><body link=#00aa00><a id=x href=/>l</a>", "x", "color",
         "#ff0000", "a sheet rule beats the attribute"},
    };
    Check(cases, std::size(cases));
}

// StyleDocument does not load or order imports itself: the caller passes the imported sheets ahead
// of the importer, each with the media of its @import.
TEST(EngineCascade, ImportedSheetsComeBeforeTheImporterUnderTheirMedia) {
    Document doc = Document::Parse("<p id=x>t</p>");
    StyleSheet main_sheet = StyleSheet::Parse("@import 'base.css'; @import 'print.css' print;"
                                              "p{font-weight:bold}");
    // Asserted first because imports[0] and imports[1] are used below.
    ASSERT_EQ(main_sheet.imports.size(), 2u);
    StyleSheet base = StyleSheet::Parse("p{color:green;font-weight:normal}");
    StyleSheet print = StyleSheet::Parse("p{color:red}");
    // The media pointers lead into main_sheet.imports, so main_sheet must outlive this list and
    // its imports must not change while it is used. All three sheets style p with equal
    // specificity, so their order in the list decides: the print sheet would turn the text red if
    // its media were ignored, and the main sheet's bold has to override the normal from base.css.
    std::vector<AuthorSheet> sheets = {
        {&base, "", "http://127.0.0.1/base.css", &main_sheet.imports[0].media, {}},
        {&print, "", "http://127.0.0.1/print.css", &main_sheet.imports[1].media, {}},
        {&main_sheet, "", "http://127.0.0.1/main.css", nullptr, {}},
    };
    auto styles = StyleDocument(doc, sheets, {});
    const ComputedStyle* s = styles.style(ById(doc, "x"));
    EXPECT_EQ(Col(s->color), "#008000") << "the print import is not applied";
    EXPECT_EQ(s->font_weight, 700) << "the importing sheet comes after what it imports";
}

TEST(EngineCascade, RulesThroughAncestorsMatchWholeAndInParts) {
    // Each page's #x is red where the rule matches, black where not. The pages are styled
    // whole and in two parts, the second part appended under elements left open.
    const struct {
        // The html and body tags are put before first, which ends with elements still open; rest
        // continues inside them. The sheet must match #x the same way whether its ancestors
        // arrived together with it or earlier.
        const char* sheet;
        const char* first;
        const char* rest;
        const char* colour;
        const char* guards;
    } cases[] = {
        {".a .b{color:red}", "<div class=a><div>", "<p id=x class=b>t</p></div></div>", "#ff0000",
         "an ancestor two levels up, named in the first part"},
        {".a .b{color:red}", "<div class=a></div><div>", "<p id=x class=b>t</p></div>", "#000000",
         "a sibling of the parent is no ancestor"},
        {"#w > p + p{color:red}", "<div id=w><p>one</p>", "<p id=x>two</p></div>", "#ff0000",
         "the previous sibling's parent is the element's own"},
        {".a ~ .c .d{color:red}", "<div><span class=a></span><div class=c>",
         "<p id=x class=d>t</p></div></div>", "#ff0000",
         "a sibling of an ancestor is matched, not looked for among the ancestors"},
        {".a ~ .c .d{color:red}", "<div class=a><div class=c>", "<p id=x class=d>t</p></div></div>",
         "#000000", "the ancestor is not the sibling asked for"},
        {"div#w.k ul li p{color:red}", "<div id=w class=k><ul><li>",
         "<p id=x>t</p></li></ul></div>", "#ff0000",
         "tag, id and class of one ancestor, and two more ancestors"},
        {"#w li > p{color:red}", "<div id=w><ul><li>", "<div><p id=x>t</p></div></li></ul></div>",
         "#000000", "the parent must be the li"},
    };
    for (const auto& c : cases) {
        // Names the case in a failure of either half, since both compare the same colour.
        SCOPED_TRACE(c.guards);
        const std::string first = std::string("<html><body>") + c.first;
        StyleSheet sheet = StyleSheet::Parse(c.sheet);
        Document whole = Document::Parse(first + c.rest);
        auto styles = StyleDocument(whole, {{&sheet, "", "", nullptr, {}}}, {});
        EXPECT_EQ(Col(styles.style(ById(whole, "x"))->color), c.colour) << "whole";

        // ParseFirst fills open with the elements left unclosed, and AppendPart uses it to know
        // where the rest belongs.
        std::vector<NodeId> open;
        Document parts = Document::ParseFirst(first, open);
        // The order matters: the styler is made while the document holds the first part, the rest
        // is appended to that same document, and Continue then styles the new nodes. The styler
        // gets no document in that call, so parts has to stay alive and in place until the styles
        // have been read. The result must equal the one for the whole page.
        DocumentStyler styler(parts, {{&sheet, "", "", nullptr, {}}}, {});
        ASSERT_TRUE(parts.AppendPart(c.rest, open));
        styler.Continue();
        EXPECT_EQ(Col(styler.styles().style(ById(parts, "x"))->color), c.colour) << "in parts";
    }
}

namespace {

// The x-height is a third of the font size and "0" is 0.6em wide; each question counted.
class CountingMetrics : public FontMetricsQuery {
  public:
    // A third of the size differs from the half em used without metrics, so the result tells which
    // was used: at 30px, 3ex is 30px here and would be 45px otherwise.
    float XHeight(const ComputedStyle& s) const override {
        ++asked;
        return s.font_size / 3;
    }
    // At 30px this is 18px, so 2ch is 36px; the half em used without metrics would give 30px.
    float ZeroWidth(const ComputedStyle& s) const override {
        ++asked;
        return s.font_size * 0.6f;
    }
    // Mutable because both questions are const in the interface but have to be counted.
    mutable int asked = 0;
};

} // namespace

// ex and ch come from the font metrics, of the element's font (of the parent's in
// font-size); the metrics, which open a font, are asked only when a value uses them.
TEST(EngineCascade, FontMetricsAreAskedOnlyForExAndCh) {
    // In the font-size row the parent's 30px gives an x-height of 10, so 3ex is 30. The last row
    // uses em, px and percent, which need no metrics, and expects no question at all.
    struct MetricsCase {
        const char* html;
        const char* property;
        const char* expected;
        bool asks;
    } cases[] = {
        {"<p id=t style='font-size:30px; width:3ex'>x</p>", "width", "30px", true},
        {"<p id=t style='font-size:30px; height:2ch'>x</p>", "height", "36px", true},
        {"<div style='font-size:30px'><p id=t style='font-size:3ex'>x</p></div>", "font-size", "30",
         true},
        {"<p id=t style='font-size:30px; width:2em; padding:1px 2%'>x</p>", "width", "60px", false},
    };
    for (const MetricsCase& c : cases) {
        // A new object for each case, so the count starts at zero. The options hold just its
        // address, so it has to live through the call to Value.
        CountingMetrics metrics;
        StyleOptions options;
        options.metrics = &metrics;
        EXPECT_EQ(Value(c.html, "t", c.property, options), c.expected) << c.html;
        // Tests whether there was a question, not how many, so the styler is free to ask once or
        // several times for a value.
        EXPECT_EQ(metrics.asked > 0, c.asks) << c.html;
    }
}
