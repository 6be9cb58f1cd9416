// Drawing with a clip draws everything a full drawing puts inside that clip, though
// elements wholly above or below it are skipped; the element under a point is the one
// a search through every element finds.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/html/pane_document.h"
#include "platform/html/visible_draw.h"

namespace {
using Call = std::tuple<std::string, int, int, int, int>; // what, x, y, width, height

// Records drawing calls instead of painting, so two passes over one laid-out page can be compared
// as plain values. Colours, fonts and images are not kept, only the kind of call, its text and its
// box.
class RecordingDocument : public PaneDocument {
  public:
    std::vector<Call> calls;
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr,
                   litehtml::web_color, const litehtml::position& p) override {
        calls.emplace_back(std::string("text ") + text, p.x, p.y, p.width, p.height);
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
        const auto& p = bg.border_box;
        calls.emplace_back("background", p.x, p.y, p.width, p.height);
    }
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position& p,
                      bool) override {
        calls.emplace_back("borders", p.x, p.y, p.width, p.height);
    }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& m) override {
        calls.emplace_back("marker", m.pos.x, m.pos.y, m.pos.width, m.pos.height);
    }
    std::vector<Call> Draw(int top, int height) {
        // Without this the returned copy would also hold the calls of earlier passes.
        calls.clear();
        // The clip has the same x range in each pass, so two passes can differ only through top
        // and height.
        litehtml::position clip(0, top, 640, height);
        Document()->draw(0, 0, 0, &clip);
        return calls;
    }
};

std::string ReadPage(const std::string& name) {
    // Binary mode hands the page over byte for byte, with no translation of line ends.
    std::ifstream in(std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/pages/" + name,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VisibleDrawTest, ClippedDrawingKeepsAllThatTheClipShows) {
    for (const char* name : {"text.html", "tables.html", "attributes.html", "overflow.html"}) {
        RecordingDocument doc;
        doc.SetViewport(640, 480);
        doc.AddText(ReadPage(name));
        doc.End(640);
        ASSERT_TRUE(doc.Document());
        int height = doc.ContentHeight();
        // The reference pass: a clip from the top to 100 px below the content, so nothing near the
        // bottom edge is skipped.
        std::vector<Call> all = doc.Draw(0, height + 100);
        ASSERT_FALSE(all.empty()) << name;
        // Steps of 173 px under a 240 px band make neighbouring bands overlap by 67 px, and let
        // the band edges cut the page's boxes at varying heights.
        for (int top = 0; top < height; top += 173) {
            std::vector<Call> part = doc.Draw(top, 240);
            std::multiset<Call> drawn(part.begin(), part.end());
            size_t expected = 0;
            for (const Call& c : all) {
                int y = std::get<2>(c), h = std::get<4>(c);
                // A box that only touches the band counts as outside. With top 173, a box at y 150
                // and 23 high ends at 173 and is not expected, nor is one that starts at 413.
                if (y + h <= top || y >= top + 240)
                    continue; // outside the clip
                ++expected;
                EXPECT_EQ(drawn.count(c) > 0, true)
                    << name << " clip at " << top << ": " << std::get<0>(c) << " at y " << y;
            }
            // Skipping is what the clip is for: a band of the page draws less than all.
            if (height > 2000)
                EXPECT_LT(part.size(), all.size()) << name;
            // The lookup above is content with one copy of a repeated call; this total counts the
            // repeats too. The band may draw more than expected, since a call outside the clip is
            // no error.
            EXPECT_GE(part.size(), expected);
        }
    }
}

// Links, floats, nested blocks and a long run of paragraphs: at every point of a grid
// the search with skipping names the element the full search names.
TEST(VisibleDrawTest, TheElementUnderAPointIsTheOneTheFullSearchFinds) {
    std::string longPage = "<html><body><div style='float:right;width:80px;height:300px'>"
                           "<a href=#f>float link</a></div>";
    for (int i = 0; i < 60; ++i)
        longPage += "<p>Paragraph " + std::to_string(i) + " with <a href=#l" +
                    std::to_string(i) + ">a link</a> and <b>bold <i>nested</i></b> words.</p>";
    longPage += "<ul><li>item <a href=#x>x</a></li></ul></body></html>";
    std::vector<std::string> pages = {ReadPage("text.html"), ReadPage("tables.html"),
                                      ReadPage("overflow.html"), longPage};
    for (size_t n = 0; n < pages.size(); ++n) {
        RecordingDocument doc;
        doc.SetViewport(640, 480);
        doc.AddText(pages[n]);
        doc.End(640);
        auto html = doc.Document();
        ASSERT_TRUE(html);
        int height = doc.ContentHeight();
        int found = 0;
        // The grid is 9 px by 37 px, with x running from 3 to 632, fine enough to land on text
        // lines, gaps, the float and the inline links.
        for (int y = 1; y < height; y += 9)
            for (int x = 3; x < 640; x += 37) {
                // The switch is global and not tied to this document. Each point ends with it
                // turned on again before anything is asserted, so a failure does not leave it off
                // for later tests.
                SetPointSearchShortcut(false);
                auto whole = html->root()->get_element_by_point(x, y, x, y);
                SetPointSearchShortcut(true);
                auto skipping = html->root()->get_element_by_point(x, y, x, y);
                auto describe = [](const litehtml::element::ptr& el) {
                    if (!el)
                        return std::string("nothing");
                    litehtml::position p = el->get_placement();
                    return std::string(el->get_tagName()) + " at " + std::to_string(p.x) + ',' +
                           std::to_string(p.y) + ' ' + std::to_string(p.width) + 'x' +
                           std::to_string(p.height);
                };
                // The pointers are compared, so two different elements with equal boxes still
                // count as a mismatch; the descriptions serve the message alone.
                ASSERT_EQ(whole, skipping) << "page " << n << " at " << x << ',' << y << ": "
                                           << describe(whole) << " against " << describe(skipping);
                found += whole && whole->get_tagName() == std::string("a");
            }
        // Checked on the last page, the generated one, whose many links the grid has to hit.
        // Otherwise the comparison could pass without ever having met a link.
        if (n + 1 == pages.size())
            EXPECT_GT(found, 0) << "no link was ever under the pointer";
    }
}
} // namespace
