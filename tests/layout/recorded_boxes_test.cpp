// The laid-out boxes of the fixture pages against a recording: every element's box and
// every word's, at two widths. Work on the engine's speed and memory must leave them as
// they are. After a deliberate change of layout, record them again with
//   WAVELARK_RECORD_BOXES=1 build/tests/test_layout --gtest_filter='*Recorded*'
#include <cstdlib>

#include "layout_fixture.h"

namespace {
// One line per element in document order: depth, what it is and its box; words carry
// their text. Spaces are left out: they show only through the words around them, and
// how many elements hold them is the engine's business.
std::string DescribeBoxes(const litehtml::element::ptr& root) {
    std::ostringstream out;
    struct Item {
        litehtml::element::ptr el;
        int depth;
    };
    std::vector<Item> stack{{root, 0}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const auto& el = item.el;
        if (el->is_space())
            continue;
        litehtml::position p = el->get_placement();
        out << item.depth << ' ';
        if (el->get_children_count() == 0 && !el->get_tagName()[0]) {
            litehtml::tstring text;
            el->get_text(text);
            out << '"' << text << '"';
        } else {
            out << el->get_tagName();
        }
        out << ' ' << p.x << ',' << p.y << ' ' << p.width << 'x' << p.height << '\n';
        for (int i = static_cast<int>(el->get_children_count()) - 1; i >= 0; --i)
            stack.push_back(Item{el->get_child(i), item.depth + 1});
    }
    return out.str();
}

class RecordedBoxesTest : public LayoutTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordedBoxesTest, PageLaysOutAsRecorded) {
    std::string name = GetParam();
    Load(name);
    auto doc = Doc().Document();
    ASSERT_TRUE(doc && doc->root());
    std::string now;
    for (int width : {640, 320}) {
        Doc().Layout(width);
        now += "width " + std::to_string(width) + " content " +
               std::to_string(Doc().ContentWidth()) + 'x' + std::to_string(Doc().ContentHeight()) +
               '\n' + DescribeBoxes(doc->root());
    }
    std::string file = std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/pages/boxes/" +
                       name.substr(0, name.rfind('.')) + ".boxes";
    if (std::getenv("WAVELARK_RECORD_BOXES")) {
        std::ofstream(file, std::ios::binary) << now;
        GTEST_SKIP() << "recorded " << file;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "no recording " << file;
    std::stringstream was;
    was << in.rdbuf();
    ExpectSameLines(was.str(), now, name);
}

INSTANTIATE_TEST_SUITE_P(FixturePages, RecordedBoxesTest,
                         ::testing::Values("text.html", "tables.html", "attributes.html",
                                           "headings.html", "overflow.html", "forms.html",
                                           "images.html", "sheets.html"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             return n.substr(0, n.rfind('.'));
                         });
} // namespace
