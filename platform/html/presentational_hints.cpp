// Presentational attributes of old-style pages (bgcolor, align, cellpadding, hr size,
// font face and the like) mapped onto CSS as browsers do. litehtml maps a few of them
// itself (table width/bgcolor/cellspacing, td width/bgcolor/align/valign, p and div align,
// font color/size); the elements made here add the rest to the element's own style
// before litehtml reads its attributes, so a style="" attribute still wins.
#include <litehtml/litehtml.h> // first: the element headers rely on it

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include "platform/html/style_index.h"
#include "platform/html/visible_draw.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/html/pane_document.h"

namespace {
// A null gives an empty string, so attributes that are absent can be passed straight in. The cast
// matters because std::tolower is undefined for negative char values.
std::string Lower(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A length attribute ("6", "50%", "100px") as CSS; "" when it is no length.
std::string Length(const char* value) {
    if (!value)
        return {};
    char* end = nullptr;
    double n = std::strtod(value, &end);
    // No leading number, a negative one or one above 100000 gives no length, and HintsFor then
    // writes no declaration.
    if (end == value || n < 0 || n > 100000)
        return {};
    while (*end == ' ')
        ++end;
    // The fraction is cut off, and any ending but a percent sign means pixels: "12.7" becomes
    // "12px", "50 %" becomes "50%" and "10em" becomes "10px".
    std::string number = std::to_string(static_cast<long>(n));
    return *end == '%' ? number + "%" : number + "px";
}

// Reads the leading digits, so "12px" is 12. The fallback stands in for a missing, unreadable or
// negative value and for one above 10000; a result is thus negative only if the fallback is.
int Number(const char* value, int fallback) {
    if (!value)
        return fallback;
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    return end == value || n < 0 || n > 10000 ? fallback : static_cast<int>(n);
}

// Colour attributes: names and #rgb pass; bare hex digits ("ff0000") get their '#'.
std::string Colour(const char* value) {
    std::string v = value ? value : "";
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    while (!v.empty() && v.front() == ' ')
        v.erase(0, 1);
    // These characters could end the declaration and begin another one, so a value holding any of
    // them is dropped whole.
    if (v.empty() || v.find_first_of(";{}:") != std::string::npos)
        return {};
    // Three or six characters, all of them hex digits, are taken as a bare colour: "fff" becomes
    // "#fff". "red" has three letters too, but r is no hex digit, so it passes as a name.
    bool hex = v.size() == 6 || v.size() == 3;
    for (char c : v)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    return hex ? "#" + v : v;
}

// An unknown value gives an empty string, which leaves the alignment to the style sheets.
std::string TextAlign(const char* value) {
    std::string a = Lower(value);
    if (a == "center" || a == "middle")
        return "center";
    if (a == "left" || a == "right" || a == "justify")
        return a;
    return {};
}

// Starts at the parent and stops at the first hit, so a cell of a nested table finds the inner
// table. Null when no ancestor has the tag.
litehtml::element::ptr AncestorTag(const litehtml::element* el, const char* tag) {
    for (auto p = el->parent(); p; p = p->parent()) {
        const char* name = p->get_tagName();
        if (name && std::strcmp(name, tag) == 0)
            return p;
    }
    return nullptr;
}

// The CSS for the attributes litehtml leaves alone, by tag.
std::string HintsFor(const std::string& tag, const litehtml::element* el) {
    std::string css;
    auto attr = [el](const char* name) { return el->get_attr(name); };
    // Drops empty values, so the helpers above can answer "" for a bad attribute and no half
    // declaration is written.
    auto add = [&css](const std::string& property, const std::string& value) {
        if (!value.empty())
            css += property + ":" + value + ";";
    };
    if (tag == "body") {
        add("background-color", Colour(attr("bgcolor")));
        add("color", Colour(attr("text")));
        if (const char* bg = attr("background"))
            add("background-image", std::string("url('") + bg + "')");
        // The side's own attribute goes before the shared one: leftmargin 0 with marginwidth 5
        // gives 0px on the left and 5px on the right. A leftmargin that is present but unreadable
        // does not fall back to marginwidth.
        add("margin-left", Length(attr("leftmargin") ? attr("leftmargin") : attr("marginwidth")));
        add("margin-right", Length(attr("marginwidth")));
        add("margin-top", Length(attr("topmargin") ? attr("topmargin") : attr("marginheight")));
        add("margin-bottom", Length(attr("marginheight")));
    } else if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
        add("text-align", TextAlign(attr("align")));
    } else if (tag == "caption") {
        add("text-align", TextAlign(attr("align")));
    } else if (tag == "table") {
        std::string align = Lower(attr("align"));
        if (align == "center")
            css += "margin-left:auto;margin-right:auto;";
        else if (align == "left" || align == "right")
            add("float", align);
        // The attribute alone asks for a border: an unreadable value such as "yes" counts as 1,
        // while a missing attribute or "0" gives none.
        int border = Number(attr("border"), attr("border") ? 1 : 0);
        if (border > 0)
            css += "border:" + std::to_string(border) + "px outset #808080;";
        if (const char* bg = attr("background"))
            add("background-image", std::string("url('") + bg + "')");
        add("height", Length(attr("height")));
    } else if (tag == "tr") {
        add("background-color", Colour(attr("bgcolor")));
        add("text-align", TextAlign(attr("align")));
        std::string valign = Lower(attr("valign"));
        if (valign == "top" || valign == "middle" || valign == "bottom" || valign == "baseline")
            add("vertical-align", valign);
    } else if (tag == "td" || tag == "th") {
        add("height", Length(attr("height")));
        if (attr("nowrap"))
            css += "white-space:nowrap;";
        // Padding and cell borders are set on the table but apply to its cells, so each cell looks
        // them up there.
        if (auto table = AncestorTag(el, "table")) {
            std::string pad = Length(table->get_attr("cellpadding"));
            // A percentage is not taken over: cellpadding "5%" adds no padding.
            if (!pad.empty() && pad.back() != '%')
                add("padding", pad);
            // Same reading of the attribute as for the table itself, so both agree on whether
            // there is a border. The cells' lines stay 1px however thick the outer one is.
            if (Number(table->get_attr("border"), table->get_attr("border") ? 1 : 0) > 0)
                css += "border:1px inset #808080;";
        }
    } else if (tag == "hr") {
        std::string align = Lower(attr("align"));
        add("width", Length(attr("width")));
        // Only left and right are written; any other value, or none, leaves the margins as the
        // style sheets have them.
        if (align == "left")
            css += "margin-left:0;margin-right:auto;";
        else if (align == "right")
            css += "margin-left:auto;margin-right:0;";
        int size = Number(attr("size"), 0);
        std::string colour = Colour(attr("color"));
        // A colour or noshade makes a flat bar, its border and background alike; grey stands in
        // when only noshade is given.
        if (attr("noshade") || !colour.empty()) {
            std::string c = colour.empty() ? "#808080" : colour;
            css += "border:1px solid " + c + ";background-color:" + c + ";";
        }
        // The size counts a 1px border above and below: size 5 gives a height of 3px, and 3 + 2 =
        // 5. Sizes 1 and 2 both come down to 0px between the borders.
        if (size > 0)
            css += "height:" + std::to_string(std::max(0, size - 2)) + "px;";
    } else if (tag == "ol" || tag == "ul" || tag == "li") {
        const char* type = attr("type");
        // The one-letter types are compared as written, since "a" and "A" mean different
        // numbering; only the bullet words are matched in any case.
        std::string t = type ? type : "";
        std::string lower = Lower(type);
        std::string style = t == "1"   ? "decimal"
                            : t == "a" ? "lower-alpha"
                            : t == "A" ? "upper-alpha"
                            : t == "i" ? "lower-roman"
                            : t == "I" ? "upper-roman"
                            : lower == "disc" || lower == "circle" || lower == "square" ? lower
                                                                                        : "";
        add("list-style-type", style);
    } else if (tag == "font") {
        if (const char* face = attr("face")) {
            std::string f = face;
            // Commas pass, so a list such as "Arial, sans-serif" stays whole; a value that could
            // break out of the declaration is dropped.
            if (f.find_first_of(";{}:") == std::string::npos)
                add("font-family", f);
        }
    } else if (tag == "img" || tag == "object" || tag == "input") {
        // One attribute covers two things: left and right take the image out of the line as a
        // float, the other values place it against the text of its line.
        std::string align = Lower(attr("align"));
        if (align == "left" || align == "right")
            add("float", align);
        else if (align == "top" || align == "texttop")
            add("vertical-align", "top");
        else if (align == "middle" || align == "absmiddle" || align == "center")
            add("vertical-align", "middle");
        else if (align == "bottom" || align == "baseline" || align == "absbottom")
            add("vertical-align", "baseline");
        std::string h = Length(attr("hspace")), v = Length(attr("vspace"));
        if (!h.empty())
            css += "margin-left:" + h + ";margin-right:" + h + ";";
        if (!v.empty())
            css += "margin-top:" + v + ";margin-bottom:" + v + ";";
        // Unlike the table's border, zero is written as well: border "0" gives "0px solid".
        if (tag == "img" && attr("border"))
            css += "border:" + std::to_string(Number(attr("border"), 0)) + "px solid;";
    } else if (tag == "select") {
        // A list box shows `size` rows (four for a multiple select without one).
        int rows = Number(attr("size"), 0);
        // Runs when the size is missing, 0 or 1. A select without multiple then keeps its rows at
        // 0 or 1 and gets no height here.
        if (rows <= 1 && attr("multiple"))
            rows = 4;
        // Four rows give 4 * 18 + 4 = 76px; from 50 rows on the height stays at 904px.
        if (rows > 1)
            css += "height:" + std::to_string(std::min(rows, 50) * 18 + 4) + "px;";
    }
    return css;
}

// The number of a list item: its list's start (ol start=), counted on, or its own value=.
int ListItemNumber(const litehtml::element* item) {
    auto list = item->parent();
    if (!list)
        return 1;
    int number = Number(list->get_attr("start"), 1);
    for (size_t i = 0; i < list->get_children_count(); ++i) {
        auto child = list->get_child(static_cast<int>(i));
        const char* name = child->get_tagName();
        // Text, white space and other elements between the items must not advance the count.
        if (!name || std::strcmp(name, "li") != 0)
            continue;
        // An unreadable value falls back to the running number, so the item is counted as if it
        // had none.
        if (const char* value = child->get_attr("value"))
            number = Number(value, number);
        if (child.get() == item)
            return number;
        ++number;
    }
    // Reached when the item is not an li child of its parent, such as another tag shown as a list
    // item; it gets the number after the last li.
    return number;
}

// The elements the pane makes: matched through the style index, drawn where seen.
template <class Base> using Made = VisibleDraw<IndexedStyles<Base>>;

// Adds two things to a litehtml element class: the hints when its attributes are read, and the
// item number while it is drawn. Matching and visible drawing come from the Made layer beneath.
template <class Base> class Hinted : public Made<Base> {
  public:
    explicit Hinted(const std::shared_ptr<litehtml::document>& doc) : Made<Base>(doc) {}
    void parse_attributes() override {
        const char* name = this->get_tagName();
        std::string css = HintsFor(name ? name : "", this);
        if (!css.empty()) {
            // Many cells of a table get the same hints: parsed once through the index.
            StyleIndex* index = StyleIndex::Current();
            // Without a current index, or when it has no parsed form to give, the string is parsed
            // for this element alone.
            const litehtml::style* parsed = index ? index->Parsed(css, nullptr) : nullptr;
            if (parsed)
                this->m_style.combine(*parsed);
            else
                this->m_style.add(css.c_str(), nullptr, this);
        }
        Base::parse_attributes();
    }
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        // litehtml gives list markers no number: the container draws this item's.
        auto doc = this->get_document();
        // Null without a document or when the container is of another class; drawing then goes on
        // without a number.
        auto* pane = doc ? dynamic_cast<PaneDocument*>(doc->container()) : nullptr;
        if (pane && this->get_display() == litehtml::display_list_item) {
            // Counted at the first draw and kept for the element's life. ListItemNumber never
            // answers below 0, so -1 can mean not counted yet.
            if (m_number < 0)
                m_number = ListItemNumber(this);
            pane->SetListItemNumber(m_number);
        }
        Made<Base>::draw(hdc, x, y, clip);
        // Taken back after each draw, so that a marker drawn later for another element cannot pick
        // up this item's number.
        if (pane)
            pane->SetListItemNumber(-1);
    }

  private:
    int m_number = -1;
};
} // namespace

// Picks the class by the lowered name, so "TD" and "td" give the same kind. HintsFor runs only for
// elements made as Hinted, so a tag that is to get hints needs a place in the first group as well
// as a branch there.
litehtml::element::ptr CreateHintedElement(const char* tagName,
                                           const std::shared_ptr<litehtml::document>& doc) {
    std::string tag = Lower(tagName);
    if (tag == "body")
        return std::make_shared<Hinted<litehtml::el_body>>(doc);
    if (tag == "table")
        return std::make_shared<Hinted<litehtml::el_table>>(doc);
    if (tag == "tr")
        return std::make_shared<Hinted<litehtml::el_tr>>(doc);
    if (tag == "td" || tag == "th")
        return std::make_shared<Hinted<litehtml::el_td>>(doc);
    if (tag == "font")
        return std::make_shared<Hinted<litehtml::el_font>>(doc);
    if (tag == "img")
        return std::make_shared<Hinted<litehtml::el_image>>(doc);
    // These use the general html_tag as their base. The li must be Hinted even without attributes,
    // since its draw passes on the item number.
    if ((tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') || tag == "hr" ||
        tag == "ol" || tag == "ul" || tag == "li" || tag == "caption" || tag == "select")
        return std::make_shared<Hinted<litehtml::html_tag>>(doc);
    // The elements litehtml would make, drawn only where a repaint shows them; those
    // that hold no drawn content are litehtml's own kinds, still matched through the
    // index (script and style match no sheet at all).
    if (tag == "p")
        return std::make_shared<Made<litehtml::el_para>>(doc);
    if (tag == "div")
        return std::make_shared<Made<litehtml::el_div>>(doc);
    if (tag == "a")
        return std::make_shared<Made<litehtml::el_anchor>>(doc);
    if (tag == "br")
        return std::make_shared<IndexedStyles<litehtml::el_break>>(doc);
    if (tag == "title")
        return std::make_shared<IndexedStyles<litehtml::el_title>>(doc);
    if (tag == "base")
        return std::make_shared<IndexedStyles<litehtml::el_base>>(doc);
    // Null makes no element here and leaves the choice to litehtml, which then creates its own
    // kind.
    if (tag == "script" || tag == "style")
        return nullptr;
    // Only tags not handled above get here: "SPAN" becomes a general element without the
    // visible-draw layer, while "span" goes on to the last line and has it.
    if (tag != tagName) // litehtml names its kinds in lower case only
        return std::make_shared<IndexedStyles<litehtml::html_tag>>(doc);
    return std::make_shared<Made<litehtml::html_tag>>(doc);
}
