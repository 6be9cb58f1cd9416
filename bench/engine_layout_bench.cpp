// Times the page engine on the paragraphs pages of bench/compare.sh (the same words, 60
// to a paragraph): parsing into the document, styling, building the box tree, layout,
// and the paint list of one screen, and prints the bytes each holds per page byte. Text
// is measured with fixed metrics (8px glyphs), so font work is not in the figures.
// With --fonts (under an X display) the layout of the 2 MB page is timed again with the
// window's real fonts: Latin at the fonts' plain advances, shaped as pages are measured
// (words the fonts' rules leave alone summed), and every word shaped.
//
//   cmake --build build --target bench_engine_layout && build/tests/bench_engine_layout
//   xvfb-run -a build/tests/bench_engine_layout --fonts
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/document.h"
#include "platform/engine/layout.h"
#include "platform/engine/paint_list.h"
#include "platform/engine/text_run.h"
#include "platform/fltk/fltk_draw.h"
#include "platform/fltk/fltk_glyph_layout.h"
#include "platform/fltk/fltk_text_metrics.h"

#include <FL/Fl.H>

namespace {

class FixedMeasurer : public engine::TextMeasurer {
  public:
    engine::FontMetrics Metrics(const engine::FontDesc& f) override {
        return {f.size * 0.75f, f.size * 0.25f, 0, f.size * 0.5f};
    }
    float Width(const engine::FontDesc& f, std::string_view s) override {
        return float(engine::CodePoints(s)) * f.size / 2;
    }
};

const char* kWords[] = {"lorem",       "ipsum",      "dolor",      "sit",   "amet",
                        "consectetur", "adipiscing", "elit",       "sed",   "do",
                        "eiusmod",     "tempor",     "incididunt", "ut",    "labore",
                        "et",          "dolore",     "magna",      "aliqua"};

std::string ParagraphsPage(size_t size) {
    std::string out = "<html><head><title>Paragraphs</title></head><body>\n";
    const size_t count = sizeof(kWords) / sizeof(kWords[0]);
    for (size_t i = 0; out.size() < size; ++i) {
        out += "<p>" + std::to_string(i) + ".";
        for (size_t k = 0; k < 60; ++k) {
            out += k ? " " : " ";
            out += kWords[(i + k) % count];
        }
        out += ".</p>\n";
    }
    return out + "</body></html>\n";
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// The same paragraphs, but hardly a word twice (a letter pattern counted up): the worst
// case for the cache of shaped words.
std::string DistinctWordsPage(size_t size) {
    std::string out = "<html><head><title>Words</title></head><body>\n";
    uint32_t n = 12345;
    for (size_t i = 0; out.size() < size; ++i) {
        out += "<p>";
        for (size_t k = 0; k < 60; ++k) {
            out += ' ';
            uint32_t v = n++ * 2654435761u;
            for (int c = 0; c < 3 + int(v % 7); ++c, v /= 26)
                out += char('a' + v % 26);
        }
        out += ".</p>\n";
    }
    return out + "</body></html>\n";
}

double LayoutMs(const std::string& page, engine::TextMeasurer& measurer) {
    engine::Document doc = engine::Document::Parse(page);
    engine::StyleOptions so;
    so.viewport_width = 1000;
    so.viewport_height = 740;
    engine::DocumentStyles styles = engine::StyleDocument(doc, {}, so);
    engine::BoxTree tree = engine::BuildBoxTree(doc, styles);
    engine::LayoutOptions o;
    o.viewport_width = 1000;
    o.viewport_height = 740;
    o.measurer = &measurer;
    auto t = std::chrono::steady_clock::now();
    engine::LayoutTree(tree, o);
    return Ms(t);
}

// The 2 MB page laid out with the window's fonts, unshaped Latin and everything shaped.
int RealFonts() {
    fl_open_display();
    if (!fl_display) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    FixedMeasurer fixed;
    FltkTextMeasurer fonts;
    for (int kind = 0; kind < 2; ++kind) {
        const std::string page =
            kind ? DistinctWordsPage(size_t(2) << 20) : ParagraphsPage(size_t(2) << 20);
        std::printf("%-28s %9s\n", kind ? "2M distinct words, with" : "2M paragraphs, with",
                    "layout ms");
        struct Mode {
            const char* name;
            engine::TextMeasurer* measurer;
            FltkLatinShaping shaping;
        };
        for (const Mode& m :
             {Mode{"fixed metrics", &fixed, FltkLatinShaping::kDefault},
              Mode{"fonts, Latin unshaped", &fonts, FltkLatinShaping::kOff},
              Mode{"fonts, Latin shaped", &fonts, FltkLatinShaping::kDefault},
              Mode{"fonts, every word shaped", &fonts, FltkLatinShaping::kAlways}}) {
            FltkSetLatinShaping(m.shaping);
            double best = 1e30;
            for (int round = 0; round < 3; ++round)
                best = std::min(best, LayoutMs(page, *m.measurer));
            std::printf("%-28s %9.1f\n", m.name, best);
        }
    }
    FltkSetLatinShaping(FltkLatinShaping::kDefault);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--fonts")
        return RealFonts();
    FixedMeasurer measurer;
    std::printf("%-8s %9s %9s %9s %9s %9s %11s %11s %11s\n", "page", "parse ms", "style ms",
                "boxes ms", "layout ms", "paint ms", "doc B/B", "style B/B", "layout B/B");
    for (size_t size : {size_t(100) << 10, size_t(2) << 20, size_t(8) << 20, size_t(32) << 20}) {
        const std::string page = ParagraphsPage(size);
        double parse = 1e30, style = 1e30, boxes = 1e30, layout = 1e30, paint = 1e30;
        size_t doc_bytes = 0, style_bytes = 0, tree_bytes = 0;
        for (int round = 0; round < 3; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            engine::Document doc = engine::Document::Parse(page);
            parse = std::min(parse, Ms(t0));
            auto t1 = std::chrono::steady_clock::now();
            engine::StyleOptions so;
            so.viewport_width = 1000;
            so.viewport_height = 740;
            engine::DocumentStyles styles = engine::StyleDocument(doc, {}, so);
            style = std::min(style, Ms(t1));
            auto t2 = std::chrono::steady_clock::now();
            engine::BoxTree tree = engine::BuildBoxTree(doc, styles);
            boxes = std::min(boxes, Ms(t2));
            auto t3 = std::chrono::steady_clock::now();
            engine::LayoutOptions o;
            o.viewport_width = 1000;
            o.viewport_height = 740;
            o.measurer = &measurer;
            engine::LayoutTree(tree, o);
            layout = std::min(layout, Ms(t3));
            auto t4 = std::chrono::steady_clock::now();
            engine::PaintOptions po;
            po.region = {0, tree.box(0).height / 2, 1000, 740};
            engine::PaintList list = engine::BuildPaintList(tree, po);
            paint = std::min(paint, Ms(t4));
            doc_bytes = doc.memory_bytes();
            style_bytes = styles.memory_bytes();
            tree_bytes = tree.memory_bytes();
        }
        const double n = double(page.size());
        std::printf("%-8s %9.1f %9.1f %9.1f %9.1f %9.2f %11.2f %11.2f %11.2f\n",
                    (std::to_string(size >> 10) + "K").c_str(), parse, style, boxes, layout, paint,
                    doc_bytes / n, style_bytes / n, tree_bytes / n);
    }
    return 0;
}
