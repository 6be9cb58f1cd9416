// Times the page engine's grid layout (styles and box tree built once, layout timed):
// a card grid of auto-fill minmax() columns holding N cards of text, the same cards
// nested one grid inside another's areas, and the hostile pages (a huge repeat count,
// a huge line number, many items in one column). Fixed metrics (8px glyphs).
//
//   cmake --build build --target bench_grid_layout && build/tests/bench_grid_layout
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/cascade.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"
#include "platform/engine/layout.h"
#include "platform/engine/text_run.h"

namespace {

// LayoutMs prepares a page once and then lays out the same box tree again and again, so rounds
// after the first run on a tree that already holds a result. main passes it generated pages, first
// card grids of growing size and then single grids that each strain one thing: track count, row
// count or spanning items. FixedMeasurer makes text width a plain multiplication, which keeps font
// work out of the figures.
class FixedMeasurer : public engine::TextMeasurer {
  public:
    // At 16px this gives 12, 4, 0 and 8.
    engine::FontMetrics Metrics(const engine::FontDesc& f) override {
        return {f.size * 0.75f, f.size * 0.25f, 0, f.size * 0.5f};
    }
    // Counts code points, not bytes: five letters at 16px are 40 wide.
    float Width(const engine::FontDesc& f, std::string_view s) override {
        return float(engine::CodePoints(s)) * f.size / 2;
    }
};

// In a width of 1000 the outer grid fits six columns: six of 140 with five gaps of 8 need 880, a
// seventh would need 1028. With nested set, each card is itself a grid with its title across both
// columns and two cells below, so the number of grids grows with n.
std::string Cards(int n, bool nested) {
    std::string out =
        "<style>.g{display:grid;grid-template-columns:repeat(auto-fill,minmax(140px,1fr));"
        "gap:8px}.c{display:grid;grid-template-areas:'t t' 'i b';"
        "grid-template-columns:40px 1fr}.t{grid-area:t}.i{grid-area:i}.b{grid-area:b}"
        "</style><div class=g>";
    for (int i = 0; i < n; ++i) {
        if (nested)
            out += "<div class=c><div class=t>Card " + std::to_string(i) +
                   "</div><div class=i>x</div><div class=b>some words about the card</div></div>";
        else
            out += "<div>Card " + std::to_string(i) + " with some words about it</div>";
    }
    return out + "</div>";
}

// Returns the quickest of runs layouts; parsing, styling and box building are done before the
// clock starts.
double LayoutMs(const std::string& html, int runs) {
    engine::Document doc = engine::Document::Parse(html);
    // Owns the sheets that the list below points to, each allocated on its own so that its address
    // holds while the vector grows. Both must last until styling is done.
    std::vector<std::unique_ptr<engine::StyleSheet>> parsed;
    std::vector<engine::AuthorSheet> sheets;
    // Only the text of each sheet is used and no file is read, which suits pages that carry their
    // rules in a style element or in style attributes.
    for (const engine::PageSheet& ps : engine::FindPageSheets(doc)) {
        parsed.push_back(std::make_unique<engine::StyleSheet>(engine::StyleSheet::Parse(ps.text)));
        sheets.push_back({parsed.back().get(), ps.media, {}, nullptr});
    }
    engine::StyleOptions so;
    engine::DocumentStyles styles = engine::StyleDocument(doc, sheets, so);
    engine::BoxTree tree = engine::BuildBoxTree(doc, styles);
    FixedMeasurer measurer;
    engine::LayoutOptions lo;
    lo.viewport_width = 1000;
    lo.measurer = &measurer;
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        engine::LayoutTree(tree, lo);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main() {
    std::printf("page                                   layout ms (best of 5)\n");
    for (int n : {100, 1000, 5000}) {
        std::printf("card grid, %5d cards                 %8.2f\n", n,
                    LayoutMs(Cards(n, false), 5));
        std::printf("card grid, %5d cards of grids        %8.2f\n", n, LayoutMs(Cards(n, true), 5));
    }
    // One item in the last of 100000 columns: the time reflects the number of tracks, not of
    // items.
    std::printf("repeat(100000, 10px), 1 item          %8.2f\n",
                LayoutMs("<div style='display:grid;grid-template-columns:repeat(100000,10px)'>"
                         "<div style='grid-column:100000'></div></div>",
                         5));
    // With a single column each item takes a row of its own, so the grid has to create 20000 rows
    // that the page never declared.
    std::string many = "<div style='display:grid;grid-template-columns:1px;grid-auto-rows:1px'>";
    for (int i = 0; i < 20000; ++i)
        many += "<div></div>";
    std::printf("20000 items in one 1px column         %8.2f\n", LayoutMs(many + "</div>", 5));
    // Spans run from 1 to 999 and start over: item 998 spans 999 columns, item 999 spans 1. The
    // widest still fits the 1000 declared columns.
    std::string spans = "<div style='display:grid;grid-template-columns:repeat(1000,1px)'>";
    for (int i = 0; i < 2000; ++i)
        spans += "<div style='grid-column:span " + std::to_string(1 + i % 999) + "'></div>";
    std::printf("2000 items of spans up to 999         %8.2f\n", LayoutMs(spans + "</div>", 5));
    return 0;
}
