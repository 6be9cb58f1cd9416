// The compact document: the tree gumbo builds, copied into arrays.
#include "platform/engine/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The tree in a short bracketed form: elements as tag[children], text quoted.
std::string Dump(const Document& doc, NodeId n) {
    // The recursion ends at text nodes and at elements without children, which print without
    // brackets. Attributes are not printed, so comparisons see only structure and text. The root
    // has no tag of its own and gets the fixed name "#doc".
    if (doc.is_text(n))
        return "'" + std::string(doc.text(n)) + "'";
    std::string out = n == doc.root() ? "#doc" : std::string(doc.tag_name(doc.tag(n)));
    if (doc.node(n).first_child == kNoNode)
        return out;
    out += "[";
    bool first = true;
    for (NodeId c : doc.children(n)) {
        out += first ? "" : " ";
        first = false;
        out += Dump(doc, c);
    }
    return out + "]";
}

// Scans the nodes by id and returns the first match, or kNoNode when the tag is absent. Callers
// should check the result before using it as an index.
NodeId FirstOfTag(const Document& doc, TagId tag) {
    for (NodeId i = 0; i < doc.size(); ++i)
        if (doc.is_element(i) && doc.tag(i) == tag)
            return i;
    return kNoNode;
}

} // namespace

TEST(EngineDocument, ParsesTheTreeTheHtmlParserBuilds) {
    // In the misnested row, </b> closes the inner i along with b, and a second i is opened for
    // "z", hence two i elements. The expected text with the no-break space is split into two
    // literals because a hex escape takes every hex digit that follows, and the "c" would be read
    // as one.
    struct Case {
        const char* html;
        const char* body; // the body as Dump prints it
        const char* guards;
    } cases[] = {
        {"<p>one<p>two", "body[p['one'] p['two']]", "implied end tags close a paragraph"},
        {"<table><tr><td>a</table>", "body[table[tbody[tr[td['a']]]]]", "tbody is implied"},
        {"<b>x<i>y</b>z</i>", "body[b['x' i['y']] i['z']]", "misnested formatting is rebuilt"},
        {"<p>a &amp; b&nbsp;c</p>",
         "body[p['a & b\xC2\xA0"
         "c']]",
         "character references are decoded once"},
        {"<p>a<!-- gone -->b</p>", "body[p['ab']]", "a comment leaves one text node"},
        {"<div><x-widget data-q=1>t</x-widget></div>", "body[div[x-widget['t']]]",
         "unknown tags keep their name"},
        {"<table>\n <tr> <td> a </td>\n</tr>\n</table>", "body[table[tbody[tr[td[' a ']]]]]",
         "spaces between table parts make no nodes; inside a cell they stay"},
        {"<ul> <li>a</li> <li>b</li> </ul>", "body[ul[' ' li['a'] ' ' li['b'] ' ']]",
         "spaces between list items stay (items may be inline)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Document doc = Document::Parse(cases[i].html);
        // Checked before Dump, which needs a real node to start from.
        ASSERT_NE(doc.body(), kNoNode) << cases[i].guards;
        EXPECT_EQ(Dump(doc, doc.body()), cases[i].body) << cases[i].guards;
    }
}

TEST(EngineDocument, LongTextComesOutAsTheParserReadsIt) {
    // Long runs of text take a short way through the parser: what it makes of them must
    // not change, whatever surrounds them.
    const std::string L = "a long run of plain text, longer than thirty-two bytes";
    // The fields are std::string because the rows are joined with L at run time. L is 54
    // characters long, so each copy of it passes the thirty-two bytes its own words mention. As
    // above, literals are split where a digit follows a hex escape.
    struct Case {
        std::string html, body;
        const char* guards;
    } cases[] = {
        {"<p>" + L + "<p>" + L, "body[p['" + L + "'] p['" + L + "']]", "runs in paragraphs"},
        {"<table><tr><td>x</td></tr>" + L + "</table>",
         "body['" + L + "' table[tbody[tr[td['x']]]]]", "text in a table goes before it"},
        {"<p>" + L + "\r\n" + L + "\r" + L + "</p>", "body[p['" + L + "\n" + L + "\n" + L + "']]",
         "carriage returns become line feeds"},
        {"<pre>\n" + L + "</pre>", "body[pre['" + L + "']]", "the newline after <pre> goes"},
        {"<textarea>" + L + "</p></textarea><script>" + L + " if (a<b) x();</script>",
         "body[textarea['" + L + "</p>'] script['" + L + " if (a<b) x();']]", "raw text stays raw"},
        {"<p>  " + L + "  <b>" + L + "</b> \t" + L + "\n</p>",
         "body[p['  " + L + "  ' b['" + L + "'] ' \t" + L + "\n']]", "white space around runs"},
        {L + "<p>x", "body['" + L + "' p['x']]", "text before any tag starts the body"},
        {"<p title=\"a > b <i>\">" + L + "</p>", "body[p['" + L + "']]",
         "a tag's quoted values hide their brackets"},
        {"<p>\xEE\x80\x80"
         "0\xEE\x80\x81 " +
             L + "</p>",
         "body[p['\xEE\x80\x80"
         "0\xEE\x80\x81 " +
             L + "']]",
         "a page that writes the stand-in marks itself"},
        {"<p>" + L + " &amp; " + L + "</p>", "body[p['" + L + " & " + L + "']]",
         "references in a run are decoded"},
    };
    for (const Case& c : cases) {
        Document doc = Document::Parse(c.html);
        ASSERT_NE(doc.body(), kNoNode) << c.guards;
        EXPECT_EQ(Dump(doc, doc.body()), c.body) << c.guards;
    }
}

TEST(EngineDocument, APageParsedInPartsIsTheTreeParsedWhole) {
    std::string page = "<html><head><title>t</title></head><body><div id=w><ol>";
    // cuts[i] is the offset where item i starts, for i from 0 to 39. cuts[40] is the end of the
    // last item and cuts[41] the point just after the wrapper's end tag.
    std::vector<size_t> cuts;
    for (int i = 0; i < 40; ++i) {
        cuts.push_back(page.size());
        page += "<li>item " + std::to_string(i) + " with a line of text long enough\n";
    }
    cuts.push_back(page.size());
    page += "</ol><p>after the list, <b>bold and long enough to stand in</b></p></div>";
    cuts.push_back(page.size());
    page += "<p>after the wrapper with more words than thirty-two</p></body></html>";
    // The elements still open at the end of a part. ParseFirst fills the list and each AppendPart
    // continues from it, so the same vector must go through all the calls, and the parts must
    // follow each other without gaps.
    std::vector<NodeId> open;
    Document parts = Document::ParseFirst(std::string_view(page).substr(0, cuts[3]), open);
    size_t at = cuts[3];
    // The first part held items 0 to 2. These steps add items 3 to 9, 10 to 24 and 25 to 39, then
    // the piece from cuts[40] to cuts[41], whose end tags close a list and a wrapper opened in the
    // very first part.
    for (size_t k : {size_t(10), size_t(25), size_t(40), size_t(41)}) {
        ASSERT_TRUE(parts.AppendPart(std::string_view(page).substr(at, cuts[k] - at), open));
        at = cuts[k];
    }
    // What remains is the last paragraph and the end tags of body and html.
    ASSERT_TRUE(parts.AppendPart(std::string_view(page).substr(at), open));
    Document whole = Document::Parse(page);
    // Starting at the root brings the head into the comparison as well. Only shape and text are
    // compared, not the node ids.
    EXPECT_EQ(Dump(parts, parts.root()), Dump(whole, whole.root()));
    // At the end only html and body are left open; in a list item, the list and its
    // wrapper are.
    EXPECT_EQ(open.size(), 2u);
    // Cutting at the start of item 5 leaves item 4 open, since the items have no end tags. The
    // list then reads html, body, div, ol, li, outermost first. It held two entries before the
    // call, so a count of five also shows that ParseFirst replaces old contents.
    Document first = Document::ParseFirst(std::string_view(page).substr(0, cuts[5]), open);
    ASSERT_EQ(open.size(), 5u);
    EXPECT_EQ(first.tag(open[2]), Tag::div);
    EXPECT_EQ(first.tag(open[3]), Tag::ol);
    EXPECT_EQ(first.tag(open[4]), Tag::li);
}

TEST(EngineDocument, LinksParentsSiblingsAndDepth) {
    Document doc = Document::Parse("<ul><li>a</li><li>b</li><li>c</li></ul>");
    NodeId ul = FirstOfTag(doc, Tag::ul);
    ASSERT_NE(ul, kNoNode);
    EXPECT_EQ(doc.node(ul).parent, doc.body());
    EXPECT_EQ(doc.node(doc.body()).parent, doc.html());
    EXPECT_EQ(doc.node(doc.html()).parent, doc.root());
    // Depth grows by one per element: html is at 1, body at 2 and the list at 3.
    EXPECT_EQ(doc.node(doc.html()).depth, 1);
    EXPECT_EQ(doc.node(ul).depth, 3);
    // The markup has no spaces between the items, so the list's children are exactly the three li
    // elements and the middle one is a single step from either end.
    NodeId first = doc.node(ul).first_child, last = doc.node(ul).last_child;
    EXPECT_EQ(doc.node(first).prev_sibling, kNoNode);
    EXPECT_EQ(doc.node(last).next_sibling, kNoNode);
    NodeId middle = doc.node(first).next_sibling;
    EXPECT_EQ(doc.node(middle).prev_sibling, first);
    EXPECT_EQ(doc.node(middle).next_sibling, last);
    EXPECT_EQ(doc.text(doc.node(middle).first_child), "b");
    // Text nodes sit at their parent's depth and share its element depth.
    EXPECT_EQ(doc.node(doc.node(middle).first_child).depth, doc.node(middle).depth);
}

TEST(EngineDocument, AttributesIdsAndClassesAreInterned) {
    Document doc =
        Document::Parse("<div id=main class='  note\twide note ' data-x=\"1\" ALIGN=center>t</div>"
                        "<span class=wide></span>");
    NodeId div = FirstOfTag(doc, Tag::div), span = FirstOfTag(doc, Tag::span);
    // The page writes ALIGN in capitals, and the attribute is found under its lower-case name.
    EXPECT_EQ(doc.attr(div, Attr::align).value_or("?"), "center");
    EXPECT_FALSE(doc.attr(div, Attr::href).has_value());
    // A name the page brings along gets an id in the document when it is parsed, and that id then
    // works for attr like a predefined one.
    AttrId data_x = doc.find_attr("data-x");
    ASSERT_NE(data_x, Attr::kUnknown);
    EXPECT_EQ(doc.attr_name(data_x), "data-x");
    EXPECT_EQ(doc.attr(div, data_x).value_or("?"), "1");
    EXPECT_EQ(doc.find_attr("never-used"), Attr::kUnknown);

    // The node stores the atom, not the string, so matching an id is a comparison of two numbers.
    EXPECT_EQ(doc.node(div).id_atom, doc.find_atom("main"));
    EXPECT_EQ(doc.atom_name(doc.node(div).id_atom), "main");
    AtomId wide = doc.find_atom("wide"), note = doc.find_atom("note");
    EXPECT_TRUE(doc.has_class(div, wide));
    EXPECT_TRUE(doc.has_class(div, note));
    EXPECT_TRUE(doc.has_class(span, wide));
    EXPECT_FALSE(doc.has_class(span, note));
    EXPECT_EQ(doc.find_atom("Wide"), kNoAtom) << "class names are case-sensitive";
    // The class value is split at spaces and tabs, and repeats are kept: note, wide, note makes
    // three entries, not two.
    EXPECT_EQ(doc.classes_end(div) - doc.classes_begin(div), 3);
    EXPECT_EQ(doc.node(span).id_atom, kNoAtom);
}

TEST(EngineDocument, TagNamesRoundTrip) {
    Document doc = Document::Parse("<my-tag></my-tag>");
    // Each predefined tag must come back from its own name, so two entries spelled alike would
    // fail here. Names first met in a page are numbered from kCount upwards, which keeps the two
    // ranges apart.
    for (TagId t = 1; t < Tag::kCount; ++t)
        EXPECT_EQ(doc.find_tag(doc.tag_name(t)), t) << doc.tag_name(t);
    EXPECT_EQ(doc.find_tag("table"), Tag::table);
    // The constant carries an underscore because template is a C++ keyword; the tag's name does
    // not.
    EXPECT_EQ(doc.find_tag("template"), Tag::template_);
    TagId mine = doc.find_tag("my-tag");
    EXPECT_GE(mine, Tag::kCount);
    EXPECT_EQ(doc.tag_name(mine), "my-tag");
}

TEST(EngineDocument, ALongParagraphIsOneTextNode) {
    std::string words;
    // Adds up to 188,890 bytes: five per word for "word" and the space, plus 88,890 digits.
    for (int i = 0; i < 20000; ++i)
        words += "word" + std::to_string(i) + " ";
    Document doc = Document::Parse("<p>" + words + "</p>");
    NodeId p = FirstOfTag(doc, Tag::p);
    ASSERT_NE(p, kNoNode);
    // The first and last child being the same node means the paragraph has exactly one.
    EXPECT_EQ(doc.node(p).first_child, doc.node(p).last_child);
    EXPECT_EQ(doc.text(doc.node(p).first_child), words);
    // html, head, body, p and one text node, plus the document itself.
    EXPECT_EQ(doc.size(), 6u);
    // The limit is the text plus 4,096 bytes for everything else, so the document cannot count a
    // second copy of the text and still pass.
    EXPECT_LT(doc.memory_bytes(), words.size() + 4096);
}

TEST(EngineDocument, DeepNestingIsFlattenedAtTheCap) {
    std::string html;
    // The spans alone go 300 levels past the cap, before html and body are counted.
    const int depth = Document::kMaxDepth + 300;
    for (int i = 0; i < depth; ++i)
        html += "<span>";
    html += "deep";
    Document doc = Document::Parse(html);
    int max_depth = 0;
    NodeId text = kNoNode;
    for (NodeId i = 0; i < doc.size(); ++i) {
        // The template argument is given so that both operands are taken as int, whatever integer
        // type the node uses for its depth.
        max_depth = std::max<int>(max_depth, doc.node(i).depth);
        if (doc.is_text(i))
            text = i;
    }
    // Elements past the cap are expected to sit higher in the tree, not to disappear, so this
    // check and the count of spans below belong together.
    EXPECT_LE(max_depth, Document::kMaxDepth);
    ASSERT_NE(text, kNoNode);
    EXPECT_EQ(doc.text(text), "deep");
    // Every span survives, none is lost by the flattening.
    int spans = 0;
    for (NodeId i = 0; i < doc.size(); ++i)
        spans += doc.is_element(i) && doc.tag(i) == Tag::span;
    EXPECT_EQ(spans, depth);
}

TEST(EngineDocument, BuildsByHand) {
    // A new document already has its root, so the first element can be added at once. Each
    // AddElement returns the id that serves as the parent for the next call.
    Document doc;
    NodeId html = doc.AddElement(doc.root(), "html");
    NodeId body = doc.AddElement(html, "body");
    NodeId p = doc.AddElement(body, "p");
    doc.AddAttribute(p, "class", "a b");
    doc.AddAttribute(p, "class", "c"); // a repeated attribute: the first wins
    doc.AddText(p, "one ");
    // Text added right after text joins the node before it, so the paragraph's first child reads
    // "one two" and not just "one ".
    doc.AddText(p, "two");
    // html() and body() are known here without the parser; adding the elements by name is enough.
    EXPECT_EQ(doc.html(), html);
    EXPECT_EQ(doc.body(), body);
    EXPECT_EQ(doc.attr(p, Attr::class_).value_or("?"), "a b");
    // The ignored second attribute must not reach the class list either: "a b" gives two entries,
    // and a leaked "c" would make three.
    EXPECT_EQ(doc.classes_end(p) - doc.classes_begin(p), 2);
    EXPECT_EQ(doc.text(doc.node(p).first_child), "one two");
}
