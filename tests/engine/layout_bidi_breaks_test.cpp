// Bidirectional lines: words of right-to-left text placed right to left, in the block's
// direction from its start edge, numbers left to right, dir and bdo, and the rectangles
// of text ranges where the characters are drawn; and lines of CJK text broken between
// characters by the line breaking rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/cascade.h"
#include "platform/engine/document.h"
#include "platform/engine/hit_test.h"
#include "platform/engine/layout.h"
#include "platform/engine/paint_list.h"
#include "tests/engine/layout_fixture.h"

namespace engine::test {
namespace {

// A page laid out with fixed metrics (16px text, 8px glyphs) in a 400px wide body at 0.
struct Page {
    explicit Page(const std::string& body) {
        doc = Document::Parse("<style>html{font-size:16px;line-height:normal} body{margin:0;"
                              "width:400px} p{margin:0}</style><body>" +
                              body);
        std::vector<PageSheet> found = FindPageSheets(doc);
        sheet = StyleSheet::Parse(found.at(0).text);
        StyleOptions so;
        so.viewport_width = 800;
        styles = StyleDocument(doc, {{&sheet, found[0].media, "", nullptr, {}}}, so);
        tree = BuildBoxTree(doc, styles);
        LayoutOptions lo;
        lo.viewport_width = 800;
        lo.measurer = &measurer;
        LayoutTree(tree, lo);
    }
    // Each text fragment's words, left to right as placed, joined by spaces, one line each.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const LineBox& line : tree.lines()) {
            std::vector<std::pair<float, std::string>> words;
            for (uint32_t i = 0; i < line.fragment_count; ++i) {
                const Fragment& f = tree.fragments()[line.first_fragment + i];
                if (f.kind != Fragment::kText)
                    continue;
                const TextRun& run = tree.runs().run(tree.box(f.box).run);
                // A right-to-left fragment's words run from its right end.
                const bool rtl = f.edges & Fragment::kRtl;
                std::string w;
                for (uint32_t k = f.word_begin; k < f.word_end; ++k) {
                    const std::string word(tree.runs().word_text(run, tree.runs().word(k)));
                    w = rtl ? word + (w.empty() ? "" : " ") + w : w + (w.empty() ? "" : " ") + word;
                }
                if (f.cut_end) // a piece of its word
                    w = w.substr(f.cut_begin, f.cut_end - f.cut_begin);
                words.push_back({f.x, w});
            }
            std::sort(words.begin(), words.end());
            std::string s;
            for (auto& [x, w] : words)
                s += (s.empty() ? "" : " ") + w;
            out.push_back(s);
        }
        return out;
    }
    // Where `word` (the first text word that is it) is drawn, through the rectangles of
    // its text range.
    NodeRect WordRect(const std::string& word) {
        for (BoxId b = 0; b < tree.size(); ++b) {
            if (tree.box(b).kind != BoxKind::Text || tree.box(b).run == 0xffffffffu)
                continue;
            const TextRun& run = tree.runs().run(tree.box(b).run);
            for (uint32_t k = run.first_word; k < run.first_word + run.word_count; ++k) {
                const Word& w = tree.runs().word(k);
                if (tree.runs().word_text(run, w) != word)
                    continue;
                auto rects = TextRangeRects(tree, b, w.offset, w.offset + w.length, measurer);
                return rects.size() == 1 ? rects[0] : NodeRect{};
            }
        }
        return {};
    }
    const Fragment* FragmentOf(const std::string& word) const {
        for (const Fragment& f : tree.fragments())
            if (f.kind == Fragment::kText && f.word_end == f.word_begin + 1) {
                const TextRun& run = tree.runs().run(tree.box(f.box).run);
                if (tree.runs().word_text(run, tree.runs().word(f.word_begin)) == word)
                    return &f;
            }
        return nullptr;
    }

    FixedMeasurer measurer;
    Document doc;
    StyleSheet sheet;
    DocumentStyles styles;
    BoxTree tree;
};

// Hebrew letters by name, to keep the cases readable.
const std::string A = "\u05D0", B = "\u05D1", G = "\u05D2", D = "\u05D3";

TEST(LayoutBidiTest, WordsGoInVisualOrder) {
    struct Case {
        std::string body;
        std::vector<std::string> lines; // the words of each line from left to right
    };
    const Case cases[] = {
        // A right-to-left paragraph: the first word rightmost.
        {"<p dir=rtl>" + A + B + " " + G + D + " " + A + "</p>", {A + " " + G + D + " " + A + B}},
        // Hebrew inside a left-to-right line turns round; the Latin around it does not.
        {"<p>ab " + A + " " + B + " cd</p>", {"ab " + B + " " + A + " cd"}},
        // Numbers keep their order inside right-to-left text, split over elements or not.
        {"<p dir=rtl>" + A + " 12<b>34</b> " + B + "</p>", {B + " 12 34 " + A}},
        // Latin in a right-to-left paragraph keeps its own order as a group.
        {"<p dir=rtl>" + A + " one two " + B + "</p>", {B + " one two " + A}},
        // A word whose end goes the other way is cut: the full stop after Latin words
        // at the end of a right-to-left sentence goes to the far left.
        {"<p dir=rtl>" + A + " one two.</p>", {". one two " + A}},
        {"<p dir=rtl>" + A + B + " (" + G + ") end</p>", {"end (" + G + ") " + A + B}},
        // bdo overrides: Latin words forced right to left, Hebrew forced left to right.
        {"<p>x <bdo dir=rtl>ab cd</bdo> y</p>", {"x cd ab y"}},
        {"<p><bdo dir=ltr>" + A + " " + B + "</bdo></p>", {A + " " + B}},
        // A comma at a line's end between two Hebrew words is Hebrew: its level comes from
        // the paragraph, not from the line alone (where the end of the line would make it
        // Latin in a left-to-right paragraph, and cut it from its word).
        {"<p style='width:64px'>ab " + A + A + A + ", " + B + B + B + " cd</p>",
         {"ab " + A + A + A + ",", B + B + B + " cd"}},
        // The same the other way round: a comma between Latin words in a right-to-left
        // paragraph stays with them at the end of a line.
        {"<p dir=rtl style='width:64px'>" + A + A + A + " ab, cd " + B + B + B + "</p>",
         {"ab, " + A + A + A, B + B + B + " cd"}},
        // A preserved newline ends the paragraph: the comma before it is at the end.
        {"<p style='white-space:pre'>ab " + A + A + ",\n" + B + B + "</p>",
         {"ab " + A + A + " ,", B + B}},
        // Every line of a wrapped paragraph is ordered on its own.
        {"<p dir=rtl style='width:80px'>" + A + A + A + " " + B + B + B + " " + G + G + G + " " +
             D + D + D + "</p>",
         {B + B + B + " " + A + A + A, D + D + D + " " + G + G + G}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Page page(c.body);
        EXPECT_EQ(page.Lines(), c.lines);
    }
}

TEST(LayoutBidiTest, RightToLeftBlocksStartAtTheRight) {
    struct Case {
        std::string body;
        float left; // the line's first fragment from the left
    };
    const Case cases[] = {
        {"<p dir=rtl>" + A + B + "</p>", 400 - 16},
        {"<p dir=rtl>ab</p>", 400 - 16}, // start is right even for Latin text
        {"<p dir=rtl style='text-align:end'>" + A + B + "</p>", 0},
        {"<p dir=rtl style='text-align:left'>" + A + B + "</p>", 0},
        {"<p style='text-align:end'>ab</p>", 400 - 16},
        {"<p dir=rtl style='text-indent:20px'>" + A + B + "</p>", 400 - 16 - 20},
        {"<div style='direction:rtl'><p>" + A + B + "</p></div>", 400 - 16}, // inherited
        {"<p dir=auto>" + A + B + " ab</p>", 400 - 40},                      // first strong
        // A list's indent is on its start side: the right for right-to-left.
        {"<ul dir=rtl style='margin:0'><li>" + A + B + "</li></ul>", 400 - 40 - 16},
        {"<ul style='margin:0'><li>ab</li></ul>", 40},
        {"<ul dir=rtl style='margin:0; padding-right:0'><li>" + A + B + "</li></ul>", 400 - 16},
        {"<div dir=rtl><dl><dd style='margin-top:0'>" + A + B + "</dd></dl></div>", 400 - 40 - 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Page page(c.body);
        ASSERT_FALSE(page.tree.lines().empty());
        float left = 1e9f;
        const LineBox& line = page.tree.lines()[0];
        for (uint32_t i = 0; i < line.fragment_count; ++i)
            left = std::min(left, page.tree.fragments()[line.first_fragment + i].x);
        EXPECT_FLOAT_EQ(left, c.left);
    }
}

TEST(LayoutBidiTest, ARightToLeftListHasItsMarkersOnTheRight) {
    Page page("<ul dir=rtl style='margin:0'><li>" + A + B + "</li></ul>");
    const Box* marker = nullptr;
    for (BoxId b = 0; b < page.tree.size(); ++b)
        if (page.tree.box(b).kind == BoxKind::Marker)
            marker = &page.tree.box(b);
    ASSERT_TRUE(marker);
    EXPECT_FLOAT_EQ(marker->x, 360); // right of the item's content, in the list's padding
    // A number marker is drawn in the list's direction (its full stop on the left).
    Page numbered("<ol dir=rtl><li>" + A + "</li></ol>");
    PaintOptions po;
    po.region = {0, 0, 800, 600};
    PaintList list = BuildPaintList(numbered.tree, po);
    bool found = false;
    for (const PaintItem& it : list.items)
        if (it.kind == PaintItem::kText && list.text(it) == "1.") {
            found = true;
            EXPECT_TRUE(it.rtl);
        }
    EXPECT_TRUE(found);
}

TEST(LayoutBidiTest, SpacesStayOutsideIsolatesAndRunsShareAFragment) {
    // "x ", then "ab cd" right to left, then " y": cd sits after x and its space.
    Page page("<p>x <bdo dir=rtl>ab cd</bdo> y</p>");
    EXPECT_FLOAT_EQ(page.WordRect("cd").x, 16);
    EXPECT_FLOAT_EQ(page.WordRect("ab").x, 40);
    EXPECT_FLOAT_EQ(page.WordRect("y").x, 64);
    // Right-to-left words of one text are one fragment again, underlined across the
    // space between them; each word's range is where it is drawn.
    Page rtl("<p dir=rtl>" + A + B + " " + G + D + " " + A + "</p>");
    EXPECT_EQ(rtl.tree.fragments().size(), 1u);
    EXPECT_FLOAT_EQ(rtl.WordRect(A + B).x, 400 - 16);
    EXPECT_FLOAT_EQ(rtl.WordRect(G + D).x, 400 - 40);
    EXPECT_FLOAT_EQ(rtl.WordRect(A).x, 400 - 56);
}

TEST(LayoutBidiTest, RangesAndHitsFollowWhereCharactersAreDrawn) {
    // "אבג" right to left at the right edge: 24px wide from 376.
    Page page("<p dir=rtl>" + A + B + G + " <b>" + D + "</b></p>");
    const Fragment* f = page.FragmentOf(A + B + G);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->edges & Fragment::kRtl);
    EXPECT_FLOAT_EQ(f->x, 376);
    // Its first character (two bytes) is the rightmost 8px; the last two the leftmost.
    auto first = TextRangeRects(page.tree, f->box, 0, 2, page.measurer);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FLOAT_EQ(first[0].x, 392);
    EXPECT_FLOAT_EQ(first[0].width, 8);
    auto rest = TextRangeRects(page.tree, f->box, 2, 6, page.measurer);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_FLOAT_EQ(rest[0].x, 376);
    EXPECT_FLOAT_EQ(rest[0].width, 16);
    // The word on the left is the second one.
    HitResult hit = HitTest(page.tree, 364, 8);
    const Fragment* second = page.FragmentOf(D);
    ASSERT_TRUE(second);
    EXPECT_LT(second->x, f->x);
    EXPECT_EQ(hit.box, second->box);
}

// Text without spaces breaks where the line breaking rules allow: between ideographs and
// kana, but no line starts with closing punctuation or ends with opening punctuation.
TEST(LayoutLineBreakTest, IdeographsBreakAnywhereButBeforeClosingPunctuation) {
    struct Case {
        std::string text;
        int width; // px: 8 for each character
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"中文中文中文中文", 40, {"中文中文中", "文中文"}},
        {"日本語のかなと漢字", 32, {"日本語の", "かなと漢", "字"}},
        {"한국어문장", 24, {"한국어", "문장"}},         // Hangul syllables break as ideographs
        {"中文中文。中文", 32, {"中文中", "文。中文"}}, // 。 stays with its word
        {"中文中「文」中文", 32, {"中文中", "「文」中", "文"}}, // 「 with what follows
        {"中文中文、中文", 32, {"中文中", "文、中文"}},
        {"abc def 中文", 64, {"abc def", "中文"}}, // Latin breaks at its spaces only
        // Thai between its words ("Thai language" + "beautiful"), not inside them.
        {"ภาษาไทยสวยงาม", 64, {"ภาษาไทย", "สวยงาม"}},
        {"abcdefghij", 40, {"abcdefghij"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Page page("<p style='width:" + std::to_string(c.width) + "px'>" + c.text + "</p>");
        std::vector<std::string> lines;
        for (const LineBox& line : page.tree.lines()) {
            std::string text;
            for (uint32_t i = 0; i < line.fragment_count; ++i) {
                const Fragment& f = page.tree.fragments()[line.first_fragment + i];
                if (f.kind != Fragment::kText)
                    continue;
                const TextRun& run = page.tree.runs().run(page.tree.box(f.box).run);
                for (uint32_t k = f.word_begin; k < f.word_end; ++k) {
                    const Word& w = page.tree.runs().word(k);
                    text += page.tree.runs().word_text(run, w);
                    if (w.spaces && k + 1 < f.word_end)
                        text += ' ';
                }
            }
            lines.push_back(text);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace
} // namespace engine::test
