// The laid-out boxes of the fixture pages against a recording: every box and every line
// piece of text, at two widths. Work on the engine's speed and memory must leave them as
// they are. After a deliberate change of layout, look at the pages in the window, then
// record them again with
//   WAVELARK_RECORD_BOXES=1 build/tests/test_layout --gtest_filter='*Recorded*'
#include <cmath>
#include <cstdlib>
#include <map>

#include "layout_fixture.h"

namespace {
const char* KindName(engine::BoxKind kind) {
    switch (kind) {
    case engine::BoxKind::Block:
        return "block";
    case engine::BoxKind::Inline:
        return "inline";
    case engine::BoxKind::Text:
        return "text";
    case engine::BoxKind::LineBreak:
        return "br";
    case engine::BoxKind::InlineBlock:
        return "inline-block";
    case engine::BoxKind::Replaced:
        return "replaced";
    case engine::BoxKind::Table:
        return "table";
    case engine::BoxKind::TableRowGroup:
        return "row-group";
    case engine::BoxKind::TableRow:
        return "row";
    case engine::BoxKind::TableCell:
        return "cell";
    case engine::BoxKind::Flex:
        return "flex";
    case engine::BoxKind::Grid:
        return "grid";
    case engine::BoxKind::Marker:
        return "marker";
    }
    return "?";
}

// A coordinate to a hundredth of a pixel, without trailing zeros.
std::string Num(float v) {
    long hundredths = std::lround(v * 100);
    std::string out = std::to_string(hundredths / 100);
    if (hundredths < 0 && hundredths > -100)
        out = "-0";
    if (long frac = std::labs(hundredths % 100)) {
        out += '.' + std::to_string(frac / 10);
        if (frac % 10)
            out += std::to_string(frac % 10);
    }
    return out;
}

std::string Rect(float x, float y, float w, float h) {
    return Num(x) + ',' + Num(y) + ' ' + Num(w) + 'x' + Num(h);
}

// One line per box in tree order: depth, kind, the element's tag and the border box;
// below a box that holds text or an inline box, one line per piece of it on a line, with
// its words.
std::string DescribeBoxes(const EnginePaneDocument& pane) {
    const engine::BoxTree& tree = *pane.Tree();
    const engine::Document& doc = *pane.Doc();
    std::map<engine::BoxId, std::vector<const engine::Fragment*>> pieces;
    for (const engine::Fragment& f : tree.fragments())
        pieces[f.box].push_back(&f);
    std::ostringstream out;
    std::vector<std::pair<engine::BoxId, int>> stack{{tree.root(), 0}};
    while (!stack.empty() && stack.back().first != engine::kNoBox) {
        auto [id, depth] = stack.back();
        stack.pop_back();
        const engine::Box& b = tree.box(id);
        out << depth << ' ' << KindName(b.kind);
        if (b.anonymous())
            out << " anonymous";
        else if (b.node != engine::kNoNode && doc.is_element(b.node))
            out << ' ' << doc.tag_name(doc.tag(b.node));
        out << ' ' << Rect(b.x, b.y, b.width, b.height) << '\n';
        for (const engine::Fragment* f : pieces[id]) {
            out << depth + 1 << " piece " << Rect(f->x, f->y, f->width, f->height);
            if (f->kind == engine::Fragment::kText && b.run != 0xffffffffu) {
                const engine::TextRun& run = tree.runs().run(b.run);
                out << " \"";
                for (uint32_t w = f->word_begin; w < f->word_end; ++w)
                    out << (w > f->word_begin ? " " : "")
                        << tree.runs().word_text(run, tree.runs().word(w));
                out << '"';
            }
            out << '\n';
        }
        std::vector<engine::BoxId> children;
        for (engine::BoxId c = b.first_child; c != engine::kNoBox; c = tree.box(c).next_sibling)
            children.push_back(c);
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            stack.push_back({*c, depth + 1});
    }
    return out.str();
}

class RecordedBoxesTest : public LayoutTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordedBoxesTest, PageLaysOutAsRecorded) {
    std::string name = GetParam();
    LoadInto(EngineWindow(), name);
    ASSERT_TRUE(Engine().Tree() && Engine().Tree()->size() > 0);
    std::string now;
    for (int width : {640, 320}) {
        Engine().Layout(width);
        now += "width " + std::to_string(width) + " content " +
               std::to_string(Engine().ContentWidth()) + 'x' +
               std::to_string(Engine().ContentHeight()) + '\n' + DescribeBoxes(Engine());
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
