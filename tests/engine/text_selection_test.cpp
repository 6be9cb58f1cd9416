// Selecting text on a laid-out page: the place under a point, the word and the block
// around it, the text of a selection with the page's line breaks, and the rectangles
// highlighted. Pages are laid out with the fixed metrics (7 px a character at the default 14 px).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/hit_test.h"
#include "platform/engine/text_selection.h"
#include "platform/html/engine_pane_document.h"

namespace {

class TextSelectionTest : public ::testing::Test {
  protected:
    void Load(const std::string& html) {
        doc.Clear();
        doc.AddText(html);
        doc.End(600);
        ASSERT_TRUE(doc.Tree());
        sel = std::make_unique<engine::TextSelection>(*doc.Tree());
    }
    // The border box of the element with id `id`.
    engine::NodeRect Of(const std::string& id) {
        const engine::Document& d = *doc.Doc();
        for (engine::NodeId n = 0; n < d.size(); ++n)
            if (d.is_element(n) && d.attr(n, engine::Attr::id) == std::string_view(id))
                return engine::RectOfNode(*doc.Tree(), n);
        ADD_FAILURE() << "no element " << id;
        return {};
    }
    // The place at `chars` characters into element `id`'s first line (its middle height).
    engine::TextPoint At(const std::string& id, float chars) {
        engine::NodeRect r = Of(id);
        return sel->PointAt(r.x + chars * 7, r.y + r.height / 2, doc.Measurer());
    }
    std::string Text(engine::TextSpan r) { return sel->Text(r); }

    EnginePaneDocument doc;
    std::unique_ptr<engine::TextSelection> sel;
};

const char kPage[] = "<body style='margin:0'>"
                     "<p id=first>Hello, <b id=bold>bold</b> world!</p>"
                     "<p id=second>Second line<br>after   the break</p>"
                     "<pre id=pre>a  b\nc</pre>"
                     "<table><tr><td id=x>x one</td><td>y</td></tr><tr><td>z</td></tr></table>"
                     "<ul><li id=item>item <i id=with>with</i> words</li></ul>"
                     "<p style='display:none'>hidden</p><p id=last>Last</p></body>";

TEST_F(TextSelectionTest, TheWholePageReadsWithItsLineBreaks) {
    Load(kPage);
    EXPECT_EQ(Text(sel->All()), "Hello, bold world!\nSecond line\nafter the break\na  b\nc\n"
                                "x one\ty\nz\nitem with words\nLast");
}

TEST_F(TextSelectionTest, APointFindsItsWordAndItsBlock) {
    Load(kPage);
    struct Case {
        const char* id;
        float chars; // how far into the element's first line
        const char* word;
        const char* block;
    } cases[] = {
        {"first", 2.2f, "Hello", "Hello, bold world!"},
        {"first", 5.5f, ",", "Hello, bold world!"}, // a mark is a word of its own
        {"bold", 1.5f, "bold", "Hello, bold world!"},
        {"bold", 4.0f, "bold", "Hello, bold world!"}, // just after the word takes it
        {"second", 8.3f, "line", "Second line\nafter the break"},
        {"pre", 0.2f, "a", "a  b\nc"},
        {"x", 3.5f, "one", "x one"},
        {"with", 2.5f, "with", "item with words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.chars));
        engine::TextPoint p = At(c.id, c.chars);
        ASSERT_TRUE(p.valid());
        EXPECT_EQ(Text(sel->WordAt(p)), c.word);
        EXPECT_EQ(Text(sel->BlockAt(p)), c.block);
    }
}

TEST_F(TextSelectionTest, ADragSelectsBetweenItsEndsInEitherDirection) {
    Load(kPage);
    // From inside "Hello" to inside "Second", across a block edge.
    engine::TextPoint from = At("first", 2), to = At("second", 3);
    EXPECT_EQ(Text(sel->Between(from, to)), "llo, bold world!\nSec");
    EXPECT_EQ(Text(sel->Between(to, from)), "llo, bold world!\nSec");
    EXPECT_TRUE(sel->Between(from, from).empty());
    // Beside the text and below the page the nearest places count.
    engine::NodeRect last = Of("last");
    engine::TextPoint right = sel->PointAt(590, Of("first").y + 4, doc.Measurer());
    engine::TextPoint below = sel->PointAt(10, last.y + 500, doc.Measurer());
    engine::TextPoint above = sel->PointAt(300, -20, doc.Measurer());
    EXPECT_EQ(Text(sel->Between(At("bold", 0), right)), "bold world!");
    EXPECT_EQ(Text(sel->Between(At("with", 0), below)), "with words\nLast");
    EXPECT_EQ(Text(sel->Between(above, At("first", 5))), "Hello");
}

TEST_F(TextSelectionTest, TheHighlightCoversTheSelectedCharacters) {
    Load(kPage);
    const float left = Of("first").x;
    // "bold" alone: one rectangle exactly over the word, after "Hello, ".
    auto rects = sel->Rects(sel->WordAt(At("bold", 1)), 0, 1000, doc.Measurer());
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].x, left + 7 * 7);
    EXPECT_FLOAT_EQ(rects[0].width, 4 * 7);
    // "llo, bold wo": from two characters into the line to two into "world", the spaces
    // between included; one rectangle for each of the three text pieces of the line.
    rects = sel->Rects(sel->Between(At("first", 2), At("first", 14)), 0, 1000, doc.Measurer());
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FLOAT_EQ(rects.front().x, left + 2 * 7);
    EXPECT_FLOAT_EQ(rects.back().x + rects.back().width, left + 14 * 7);
    // Only the lines between top and bottom are looked at.
    rects = sel->Rects(sel->All(), Of("last").y, Of("last").y + 1, doc.Measurer());
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].width, 4 * 7);
}

TEST_F(TextSelectionTest, AFixedBoxsWordsAreWhereTheWindowShowsThem) {
    Load("<body style='margin:0'><div style='position:fixed; top:0; left:300px'>Pinned note"
         "</div><div style='height:2000px'>Long page</div></body>");
    // Scrolled down 500 px, the pinned box shows at the window's top: page y 500.
    engine::TextPoint p = sel->PointAt(302, 508, doc.Measurer(), 0, 500);
    EXPECT_EQ(Text(sel->WordAt(p)), "Pinned");
    auto rects = sel->Rects(sel->WordAt(p), 500, 520, doc.Measurer(), 0, 500);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].x, 300);
    EXPECT_NEAR(rects[0].y, 500, 1);
    EXPECT_TRUE(sel->Rects(sel->WordAt(p), 0, 20, doc.Measurer(), 0, 500).empty());
    // At the page's top the page's own words are under the window's left edge.
    EXPECT_EQ(Text(sel->WordAt(sel->PointAt(2, 8, doc.Measurer()))), "Long");
}

TEST_F(TextSelectionTest, AVeryLongWordIsSelectedCharacterByCharacter) {
    const std::string word(200000, 'w');
    Load("<body style='margin:0'><p id=long>" + word + " end</p></body>");
    engine::TextPoint p = At("long", 5000.3f), q = At("long", 5002.8f);
    EXPECT_EQ(p.offset, 5000u);
    EXPECT_EQ(Text(sel->Between(p, q)), "www");
    EXPECT_EQ(Text(sel->WordAt(p)).size(), word.size());
}

TEST_F(TextSelectionTest, WordsBrokenInsideAreSelectedWhereTheirPiecesAre) {
    // A word cut by overflow-wrap over three lines of five characters, and words
    // joined at soft hyphens: the points and rectangles follow the pieces as drawn.
    Load("<body style='margin:0'><p id=cut style='width:35px; overflow-wrap:break-word'>"
         "abcdefghijkl</p><p id=shy>ab\u00ADcd ef</p></body>");
    const engine::NodeRect cut = Of("cut");
    // Two characters into the first line, and into the second (the block's middle).
    const float line = cut.height / 3;
    engine::TextPoint a = sel->PointAt(cut.x + 2 * 7, cut.y + line / 2, doc.Measurer());
    engine::TextPoint p = sel->PointAt(cut.x + 2 * 7, cut.y + cut.height / 2, doc.Measurer());
    EXPECT_EQ(a.offset, 2u);
    EXPECT_EQ(p.offset, 7u);
    // "cdefg": the end of the first line and the start of the second.
    auto rects = sel->Rects(sel->Between(a, p), 0, 1000, doc.Measurer());
    EXPECT_EQ(Text(sel->Between(a, p)), "cdefg");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_FLOAT_EQ(rects[0].x, cut.x + 2 * 7);
    EXPECT_FLOAT_EQ(rects[0].width, 3 * 7);
    EXPECT_FLOAT_EQ(rects[1].x, cut.x);
    EXPECT_FLOAT_EQ(rects[1].width, 2 * 7);
    // "abcd ef" drawn whole: "ef" starts five characters in, no space after "ab".
    rects = sel->Rects(sel->WordAt(At("shy", 5.5f)), 0, 1000, doc.Measurer());
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].x, Of("shy").x + 5 * 7);
}

TEST_F(TextSelectionTest, APageWithoutTextSelectsNothing) {
    for (const char* html : {"", "<body></body>", "<div style='height:50px'></div>", "<br><br>"}) {
        SCOPED_TRACE(html);
        Load(html);
        engine::TextPoint p = sel->PointAt(10, 10, doc.Measurer());
        EXPECT_EQ(Text(sel->WordAt(p)), "");
        EXPECT_EQ(Text(sel->BlockAt(p)), "");
        EXPECT_EQ(Text(sel->All()), "");
        EXPECT_TRUE(sel->Rects(sel->All(), 0, 1000, doc.Measurer()).empty());
    }
}

} // namespace
