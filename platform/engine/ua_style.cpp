// The engine's default look of HTML: the user-agent sheet, and the presentational
// attributes of old-style pages mapped onto CSS.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/cascade.h"
#include "platform/engine/element_direction.h"

namespace engine {

// Returns a view of a string literal, which lasts as long as the program, so callers may keep it.
std::string_view UserAgentStyleText() {
    // Order and specificity both matter in this sheet. Nested lists drop the 1em margins because
    // "ol ol" is more specific than "ol", and a list three deep gets squares because its
    // three-part selector beats the two-part one for circles. Margins in em follow the element's
    // own font size: an h1 directly in body is 2 × 14 = 28px, so its 0.67em margin is about
    // 18.8px.
    return R"css(
html, address, blockquote, body, center, dialog, div, figure, figcaption, footer, form,
header, hr, legend, listing, main, p, plaintext, pre, search, xmp, article, aside, h1, h2,
h3, h4, h5, h6, hgroup, nav, section, dir, dd, dl, dt, menu, ol, ul, fieldset, details,
summary, optgroup, frameset, frame { display: block; }
head, script, style, title, meta, link, base, noscript, template, datalist, param, area,
map, [hidden], input[type=hidden], iframe, object, embed, applet, noembed, noframes
{ display: none; }
object[type^="image/"][data] { display: inline; }
html { color: #000000; font-family: sans-serif; font-size: 14px; line-height: 1.25; }
body { margin: 8px; }
li { display: list-item; }
p, blockquote, dl, ol, ul, pre, fieldset, figure, listing, xmp, plaintext, dir, menu
{ margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-inline-start: 40px; }
ol, ul, menu, dir { padding-inline-start: 40px; }
ol { list-style-type: decimal; }
ul, menu, dir { list-style-type: disc; }
ul ul, ol ul, ul menu, ol menu { list-style-type: circle; }
ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square; }
ol ol, ol ul, ul ol, ul ul { margin-top: 0; margin-bottom: 0; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
tt, code, kbd, samp, pre, listing, xmp, plaintext { font-family: monospace; }
pre, xmp, listing, plaintext { white-space: pre; }
textarea { white-space: pre-wrap; }
nobr { white-space: nowrap; }
big { font-size: larger; }
small { font-size: smaller; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
mark { background-color: yellow; color: black; }
q::before { content: open-quote; }
q::after { content: close-quote; }
center { text-align: center; }
bdo { unicode-bidi: bidi-override; }
bdi { unicode-bidi: isolate; }
hr { color: gray; border-style: inset; border-width: 1px; margin: 0.5em auto; }
a:link { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; box-sizing: border-box;
  text-indent: 0; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
input, select, textarea, button { display: inline-block; font-size: 13px;
  font-family: sans-serif; margin: 1px 2px; vertical-align: middle; }
input { width: 150px; height: 20px; border: 1px solid #808080; }
input[type=checkbox], input[type=radio] { width: 14px; height: 14px; border: none; }
input[type=submit], input[type=reset], input[type=button], input[type=image]
{ width: 80px; height: 22px; }
select { width: 140px; height: 22px; border: 1px solid #808080; overflow: hidden; }
textarea { width: 300px; height: 80px; border: 1px solid #808080; overflow: hidden; }
button { padding: 2px 6px; border: 1px outset #c0c0c0; background-color: #e0e0e0; }
option { display: block; }
fieldset { margin-left: 2px; margin-right: 2px; padding: 0.35em 0.75em 0.625em;
  border: 2px groove #c0c0c0; }
legend { padding-left: 2px; padding-right: 2px; }
)css";
}

// Parsed on the first call and kept for the rest of the program; later calls return the same
// object. Initialisation of a function's static is done once even when threads race for it.
const StyleSheet& UserAgentSheet() {
    static const StyleSheet sheet = StyleSheet::Parse(UserAgentStyleText());
    return sheet;
}

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, which a plain char holds for bytes beyond
    // ASCII, hence the cast.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Text made up of white space gives "", as the second loop stops where the first did. The result
// is an own string because strtod, strtol and atoi need the ending zero that a string_view does
// not promise.
std::string Trim(std::string_view v) {
    size_t b = 0, e = v.size();
    while (b < e && std::isspace(static_cast<unsigned char>(v[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(v[e - 1])))
        --e;
    return std::string(v.substr(b, e - b));
}

// Attribute values are pasted into CSS text as they are, so characters that could end the
// declaration or open a string, block or escape rule the value out. "red;float:left" would
// otherwise become two declarations.
bool Safe(const std::string& v) {
    return v.find_first_of(";{}:\\\"'") == std::string::npos;
}

// A length attribute ("6", "50%", "100px") as CSS; "" when it is no length. Only
// digits count, so "50foo" is 50px as the attribute rules read it.
std::string LengthAttr(std::optional<std::string_view> value, bool percent_ok = true) {
    if (!value)
        return {};
    std::string v = Trim(*value);
    char* end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    // `end` still at the start means no number was read. An empty result makes the caller's add()
    // write nothing, so the style sheet's value stays.
    if (end == v.c_str() || n < 0 || n > 100000)
        return {};
    // Lets "50 %" count as a percentage.
    while (*end == ' ')
        ++end;
    // The fraction is cut off, not rounded: "12.7" becomes 12px.
    std::string number = std::to_string(static_cast<long>(n));
    // Where a percentage is not accepted the attribute is dropped whole; "10%" does not turn into
    // 10px.
    if (*end == '%')
        return percent_ok ? number + "%" : std::string();
    return number + "px";
}

// Reads a leading integer and ignores what follows, so "2px" is 2. Missing, non-numeric, negative
// and over-large values give the fallback, which lets a caller choose what an attribute without a
// number means.
int Number(std::optional<std::string_view> value, int fallback) {
    if (!value)
        return fallback;
    std::string v = Trim(*value);
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    return end == v.c_str() || n < 0 || n > 10000 ? fallback : static_cast<int>(n);
}

// Colour attributes: names and #rgb pass; bare hex digits ("ff0000") get their '#'.
std::string ColourAttr(std::optional<std::string_view> value) {
    if (!value)
        return {};
    std::string v = Trim(*value);
    // Refusing spaces, brackets and commas leaves names and hex forms; a functional colour such as
    // rgb(1,2,3) is not taken from an attribute.
    if (v.empty() || !Safe(v) || v.find_first_of(" (),") != std::string::npos)
        return {};
    // "ff0000" and "fee" are wholly hex digits of a fitting length and gain a '#'. "red" has three
    // letters too, but 'r' is no hex digit, so it passes as a name; "#ff0000" has seven characters
    // and stays as it is.
    bool hex = v.size() == 6 || v.size() == 3;
    for (char c : v)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    return hex ? "#" + v : v;
}

// Attribute values are matched without regard to case, and "middle" is read as center. An unknown
// word gives "", so no declaration is written.
std::string AlignAttr(std::optional<std::string_view> value) {
    std::string a = Lower(value.value_or(""));
    if (a == "center" || a == "middle")
        return "center";
    if (a == "left" || a == "right" || a == "justify")
        return a;
    return {};
}

// Stops at the nearest table, so a cell in a nested table takes the inner table's attributes and
// not those of the outer one.
NodeId AncestorTable(const Document& doc, NodeId n) {
    for (NodeId p = doc.node(n).parent; p != kNoNode && doc.is_element(p); p = doc.node(p).parent)
        if (doc.tag(p) == Tag::table)
            return p;
    return kNoNode;
}

std::string Url(std::string_view v) {
    std::string u = Trim(v);
    std::string out = "url(\"";
    // The address goes between double quotes, so the characters that would end or escape that
    // string are left out. Brackets and semicolons can stay, as they have no meaning inside it.
    for (char c : u)
        if (c != '"' && c != '\\' && c != '\n')
            out += c;
    return out + "\")";
}

} // namespace

// Builds a string of "property:value;" declarations in three stages: the dir attribute, the tag's
// own attributes, then what a cell takes from its table. The stages append to one string, and by
// CSS rules a later declaration of the same property replaces an earlier one.
std::string PresentationalHints(const Document& doc, NodeId el) {
    const Node& node = doc.node(el);
    // Cells take their table's cellpadding and border without attributes of their own.
    if (node.count == 0 && node.tag != Tag::td && node.tag != Tag::th)
        return {};
    std::string css;
    auto attr = [&](AttrId a) { return doc.attr(el, a); };
    // Skipping empty values is what lets the helpers above return "" for an absent or unusable
    // attribute without a test at each call.
    auto add = [&css](const char* property, const std::string& value) {
        if (!value.empty())
            css += std::string(property) + ":" + value + ";";
    };
    TagId tag = node.tag;
    if (auto dir = attr(Attr::dir)) {
        // dir: the direction, and the element set apart in its line's bidirectional order.
        std::string d(*dir);
        for (char& c : d)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // For "auto" the element's text decides; a result other than Rtl counts as left to right.
        // Other values of dir fail the test that follows and add nothing.
        if (d == "auto")
            d = FirstStrongDirection(doc, el) == Direction::Rtl ? "rtl" : "ltr";
        if (d == "rtl" || d == "ltr") {
            add("direction", d);
            // This hint would replace the bidi-override that the default sheet gives bdo, so bdo
            // gets a value that isolates and still overrides.
            add("unicode-bidi", doc.tag_name(tag) == "bdo" ? "isolate-override" : "isolate");
        }
    }
    switch (tag) {
    case Tag::body:
        add("background-color", ColourAttr(attr(Attr::bgcolor)));
        add("color", ColourAttr(attr(Attr::text)));
        if (auto bg = attr(Attr::background))
            add("background-image", Url(*bg));
        // leftmargin and topmargin go before marginwidth and marginheight on their own side. With
        // leftmargin=0 and marginwidth=10 the left margin is 0px and the right one 10px.
        add("margin-left",
            LengthAttr(attr(Attr::leftmargin) ? attr(Attr::leftmargin) : attr(Attr::marginwidth)));
        add("margin-right", LengthAttr(attr(Attr::marginwidth)));
        add("margin-top",
            LengthAttr(attr(Attr::topmargin) ? attr(Attr::topmargin) : attr(Attr::marginheight)));
        add("margin-bottom", LengthAttr(attr(Attr::marginheight)));
        break;
    case Tag::h1:
    case Tag::h2:
    case Tag::h3:
    case Tag::h4:
    case Tag::h5:
    case Tag::h6:
    case Tag::p:
    case Tag::div:
    case Tag::caption:
    case Tag::thead:
    case Tag::tbody:
    case Tag::tfoot:
        add("text-align", AlignAttr(attr(Attr::align)));
        // Row groups share the align handling with headings and paragraphs, but valign is read for
        // them alone in this case.
        if (tag == Tag::thead || tag == Tag::tbody || tag == Tag::tfoot) {
            std::string valign = Lower(attr(Attr::valign).value_or(""));
            if (valign == "top" || valign == "middle" || valign == "bottom" || valign == "baseline")
                add("vertical-align", valign);
        }
        break;
    case Tag::table: {
        std::string align = Lower(attr(Attr::align).value_or(""));
        // Align on a table moves the table itself, not its text: automatic side margins centre it,
        // and left or right make it float.
        if (align == "center")
            css += "margin-left:auto;margin-right:auto;";
        else if (align == "left" || align == "right")
            add("float", align);
        add("width", LengthAttr(attr(Attr::width)));
        add("height", LengthAttr(attr(Attr::height)));
        add("background-color", ColourAttr(attr(Attr::bgcolor)));
        if (auto bg = attr(Attr::background))
            add("background-image", Url(*bg));
        // border-spacing takes no percentages in CSS, so a percentage here is dropped.
        if (auto spacing = attr(Attr::cellspacing))
            add("border-spacing", LengthAttr(spacing, false));
        // A border attribute without a usable number means 1, so a bare "border" draws 1px.
        // border="0" reads as 0 and draws nothing.
        int border = Number(attr(Attr::border), attr(Attr::border) ? 1 : 0);
        if (border > 0)
            css += "border:" + std::to_string(border) + "px outset #808080;";
        break;
    }
    case Tag::tr:
        add("background-color", ColourAttr(attr(Attr::bgcolor)));
        add("text-align", AlignAttr(attr(Attr::align)));
        // Rows go on to the valign handling of columns; the test on the tag further down keeps
        // them from taking a width as well.
        [[fallthrough]];
    case Tag::col:
    case Tag::colgroup: {
        std::string valign = Lower(attr(Attr::valign).value_or(""));
        if (valign == "top" || valign == "middle" || valign == "bottom" || valign == "baseline")
            add("vertical-align", valign);
        if (tag != Tag::tr)
            add("width", LengthAttr(attr(Attr::width)));
        break;
    }
    case Tag::td:
    case Tag::th: {
        add("width", LengthAttr(attr(Attr::width)));
        add("height", LengthAttr(attr(Attr::height)));
        add("background-color", ColourAttr(attr(Attr::bgcolor)));
        if (auto bg = attr(Attr::background))
            add("background-image", Url(*bg));
        add("text-align", AlignAttr(attr(Attr::align)));
        std::string valign = Lower(attr(Attr::valign).value_or(""));
        if (valign == "top" || valign == "middle" || valign == "bottom" || valign == "baseline")
            add("vertical-align", valign);
        // The attribute's presence is enough; its value is not looked at.
        if (attr(Attr::nowrap))
            css += "white-space:nowrap;";
        break;
    }
    case Tag::hr: {
        std::string align = Lower(attr(Attr::align).value_or(""));
        add("width", LengthAttr(attr(Attr::width)));
        // The default sheet centres a rule with automatic side margins. Setting one side to 0
        // pushes it to that edge, and "center" needs no hint.
        if (align == "left")
            css += "margin-left:0;margin-right:auto;";
        else if (align == "right")
            css += "margin-left:auto;margin-right:0;";
        int size = Number(attr(Attr::size), 0);
        std::string colour = ColourAttr(attr(Attr::color));
        // A colour or noshade swaps the sheet's inset border for a flat one and fills the inside
        // with the same colour, so the rule looks solid.
        if (attr(Attr::noshade) || !colour.empty()) {
            std::string c = colour.empty() ? "#808080" : colour;
            css += "border:1px solid " + c + ";background-color:" + c + ";";
        }
        // The 1px borders above and below are part of the size: size=5 gives a height of 3px, plus
        // 2px of border. For size=1 the height is held at 0 instead of turning negative.
        if (size > 0)
            css += "height:" + std::to_string(std::max(0, size - 2)) + "px;";
        break;
    }
    case Tag::ol:
    case Tag::ul:
    case Tag::li: {
        // The one-letter types differ by case ("a" and "A" are two numberings), so they are
        // compared as written; the bullet names use the lowercased copy.
        std::string t = Trim(attr(Attr::type).value_or(""));
        std::string lower = Lower(t);
        std::string style = t == "1"   ? "decimal"
                            : t == "a" ? "lower-alpha"
                            : t == "A" ? "upper-alpha"
                            : t == "i" ? "lower-roman"
                            : t == "I" ? "upper-roman"
                            : lower == "disc" || lower == "circle" || lower == "square" ? lower
                                                                                        : "";
        add("list-style-type", style);
        break;
    }
    case Tag::font: {
        if (auto face = attr(Attr::face)) {
            std::string f = Trim(*face);
            // The name list is written without adding quotes, so "Arial, Helvetica" works as a CSS
            // list, while a value that brings its own quotes is ignored.
            if (Safe(f) && !f.empty())
                add("font-family", f);
        }
        add("color", ColourAttr(attr(Attr::color)));
        if (auto size = attr(Attr::size)) {
            // 1..7, or relative to 3 with a sign.
            std::string v = Trim(*size);
            int n = std::atoi(v.c_str());
            // "+2" becomes 3 + 2 = 5 and picks "x-large"; "-1" becomes 2 and picks "small".
            if (!v.empty() && (v[0] == '+' || v[0] == '-'))
                n = 3 + n;
            // atoi returns 0 for text such as "big", which the clamp would turn into size 1. The
            // check on the first character makes such a value count as no size.
            if (!v.empty() &&
                (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '+' || v[0] == '-')) {
                static const char* kSizes[] = {"x-small", "small",    "medium",   "large",
                                               "x-large", "xx-large", "xxx-large"};
                // Keeps n - 1 within the seven names: "+9" gives 12, held to 7, and so
                // "xxx-large".
                n = std::max(1, std::min(7, n));
                add("font-size", kSizes[n - 1]);
            }
        }
        break;
    }
    case Tag::img:
    case Tag::object:
    case Tag::input:
    case Tag::embed:
    case Tag::iframe: {
        std::string align = Lower(attr(Attr::align).value_or(""));
        // Left and right take the element out of the line as a float; the other values place it
        // vertically within its line.
        if (align == "left" || align == "right")
            add("float", align);
        else if (align == "top" || align == "texttop")
            add("vertical-align", "top");
        else if (align == "middle" || align == "absmiddle" || align == "center")
            add("vertical-align", "middle");
        else if (align == "bottom" || align == "baseline" || align == "absbottom")
            add("vertical-align", "baseline");
        // One attribute sets two opposite margins: hspace=5 gives 5px on both the left and the
        // right. Percentages are refused.
        std::string h = LengthAttr(attr(Attr::hspace), false),
                    v = LengthAttr(attr(Attr::vspace), false);
        if (!h.empty())
            css += "margin-left:" + h + ";margin-right:" + h + ";";
        if (!v.empty())
            css += "margin-top:" + v + ";margin-bottom:" + v + ";";
        // For an input, width and height attributes are ignored, and the default sheet's sizes for
        // its type stay in force.
        if (tag != Tag::input) {
            add("width", LengthAttr(attr(Attr::width)));
            add("height", LengthAttr(attr(Attr::height)));
        }
        // An image border without a usable number becomes 0px, unlike a table's, where it means 1.
        if (tag == Tag::img && attr(Attr::border))
            css += "border:" + std::to_string(Number(attr(Attr::border), 0)) + "px solid;";
        break;
    }
    case Tag::select: {
        // A list box shows `size` rows (four for a multiple select without one).
        int rows = Number(attr(Attr::size), 0);
        if (rows <= 1 && attr(Attr::multiple))
            rows = 4;
        // Four rows come to 4 × 18 + 4 = 76px, and the cap of 50 rows holds the height to 904px. A
        // select with one row keeps the height from the default sheet.
        if (rows > 1)
            css += "height:" + std::to_string(std::min(rows, 50) * 18 + 4) + "px;";
        break;
    }
    // The link colour is written on the anchor because the attribute sits on body, while the
    // default sheet colours a:link directly and an inherited colour would lose to that. A document
    // may lack a body, hence the check before its attribute is read.
    case Tag::a:
        // <body link=...> colours the page's links (visited links are not told apart).
        if (attr(Attr::href) && doc.body() != kNoNode)
            add("color", ColourAttr(doc.attr(doc.body(), Attr::link)));
        break;
    case Tag::br: {
        std::string clear = Lower(attr(Attr::clear).value_or(""));
        // The attribute's "all" is spelled "both" in CSS.
        if (clear == "all" || clear == "both")
            css += "clear:both;";
        else if (clear == "left" || clear == "right")
            css += "clear:" + clear + ";";
        break;
    }
    default:
        break;
    }
    // Cells of a table with a border or cellpadding.
    if (tag == Tag::td || tag == Tag::th) {
        // Runs after the switch and also for cells with no attributes, which is why the early
        // return at the top lets td and th through.
        NodeId table = AncestorTable(doc, el);
        if (table != kNoNode) {
            std::string pad = LengthAttr(doc.attr(table, Attr::cellpadding), false);
            add("padding", pad);
            // Any positive table border gives the cells a 1px line, however thick the table's own:
            // border=5 draws 5px round the table and 1px round a cell. The fallback of 1 matches
            // the table case, so a bare "border" counts here too.
            if (Number(doc.attr(table, Attr::border), doc.attr(table, Attr::border) ? 1 : 0) > 0)
                css += "border:1px inset #808080;";
        }
    }
    return css;
}

// Collects embedded and linked sheets in one list by rising node id. Their relative order matters
// to whoever applies them, since in CSS a later sheet wins over an earlier one of equal weight.
std::vector<PageSheet> FindPageSheets(const Document& doc) {
    std::vector<PageSheet> out;
    for (NodeId n = 1; n < doc.size(); ++n) {
        if (!doc.is_element(n))
            continue;
        TagId tag = doc.tag(n);
        if (tag == Tag::style) {
            PageSheet s;
            s.element = n;
            s.media = std::string(doc.attr(n, Attr::media).value_or(""));
            // The parser leaves a style element one text child.
            NodeId text = doc.node(n).first_child;
            // A style element without text is still listed, with its text left empty.
            if (text != kNoNode && doc.is_text(text))
                s.text = doc.text(text);
            out.push_back(std::move(s));
        } else if (tag == Tag::link) {
            std::string rel = Lower(doc.attr(n, Attr::rel).value_or(""));
            auto href = doc.attr(n, Attr::href);
            // rel is a list of words: "stylesheet" among them, and not an alternate sheet.
            bool sheet = false, alternate = false;
            size_t i = 0;
            while (i < rel.size()) {
                while (i < rel.size() && std::isspace(static_cast<unsigned char>(rel[i])))
                    ++i;
                size_t start = i;
                while (i < rel.size() && !std::isspace(static_cast<unsigned char>(rel[i])))
                    ++i;
                // Words are compared whole, so "stylesheets" does not match. White space at the
                // end yields an empty last word, which matches neither name.
                std::string word = rel.substr(start, i - start);
                sheet = sheet || word == "stylesheet";
                alternate = alternate || word == "alternate";
            }
            // rel="alternate stylesheet" sets both flags and is passed over. A missing or blank
            // href is skipped as well, as there would be no address to load.
            if (sheet && !alternate && href && !Trim(*href).empty()) {
                PageSheet s;
                s.element = n;
                // Marks an entry whose text is not in the document: `href` is filled here and
                // `text` is left as it was constructed.
                s.is_link = true;
                s.href = Trim(*href);
                s.media = std::string(doc.attr(n, Attr::media).value_or(""));
                out.push_back(std::move(s));
            }
        }
    }
    return out;
}

} // namespace engine
