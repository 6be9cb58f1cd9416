// Times the page engine's layout of the paragraphs pages of bench/compare.sh (the same
// words, 60 to a paragraph) and prints the bytes its box tree, runs, lines and
// fragments hold. The tree is built box by box with one shared paragraph style, so the
// figures are those of layout alone, without parsing or the cascade; text is measured
// with fixed metrics (8px glyphs), so font work is not in them either.
//
//   cmake --build build --target bench_engine_layout && build/tests/bench_engine_layout
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/layout.h"
#include "platform/engine/paint_list.h"
#include "platform/engine/text_run.h"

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

const char* kWords[] = {"lorem",  "ipsum",      "dolor", "sit",     "amet",   "consectetur",
                        "adipiscing", "elit",   "sed",   "do",      "eiusmod", "tempor",
                        "incididunt", "ut",     "labore", "et",     "dolore", "magna",
                        "aliqua"};

std::vector<std::string> Paragraphs(size_t size) {
    std::vector<std::string> out;
    size_t n = 0;
    const size_t count = sizeof(kWords) / sizeof(kWords[0]);
    for (size_t i = 0; n < size; ++i) {
        std::string p = std::to_string(i) + ".";
        for (size_t k = 0; k < 60; ++k) {
            p += ' ';
            p += kWords[(i + k) % count];
        }
        p += '.';
        n += p.size() + 8; // <p></p>\n
        out.push_back(std::move(p));
    }
    return out;
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

} // namespace

int main() {
    engine::ComputedStyle html, body, para;
    html.display = body.display = para.display = engine::Display::Block;
    body.margin = {engine::Length::Px(8), engine::Length::Px(8), engine::Length::Px(8),
                   engine::Length::Px(8)};
    para.margin.top = para.margin.bottom = engine::Length::Px(16);
    FixedMeasurer measurer;
    std::printf("%-10s %10s %10s %10s %12s %10s\n", "page", "build ms", "layout ms", "paint ms",
                "bytes", "bytes/byte");
    for (size_t size : {size_t(100) << 10, size_t(2) << 20, size_t(8) << 20, size_t(32) << 20}) {
        std::vector<std::string> paragraphs = Paragraphs(size);
        double build = 1e30, layout = 1e30, paint = 1e30;
        size_t bytes = 0;
        for (int round = 0; round < 3; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            engine::BoxTree tree;
            engine::BoxId root = tree.Add(engine::kNoBox, engine::BoxKind::Block, &html);
            engine::BoxId b = tree.Add(root, engine::BoxKind::Block, &body);
            for (const std::string& p : paragraphs)
                tree.AddText(tree.Add(b, engine::BoxKind::Block, &para), &para, p);
            engine::NormalizeBoxTree(tree);
            build = std::min(build, Ms(t0));
            auto t1 = std::chrono::steady_clock::now();
            engine::LayoutOptions o;
            o.viewport_width = 1000;
            o.viewport_height = 740;
            o.measurer = &measurer;
            engine::LayoutTree(tree, o);
            layout = std::min(layout, Ms(t1));
            auto t2 = std::chrono::steady_clock::now();
            engine::PaintOptions po;
            po.region = {0, tree.box(root).height / 2, 1000, 740};
            engine::PaintList list = engine::BuildPaintList(tree, po);
            paint = std::min(paint, Ms(t2));
            bytes = tree.memory_bytes();
        }
        std::printf("%-10s %10.1f %10.1f %10.2f %12zu %10.2f\n",
                    (std::to_string(size >> 10) + "K").c_str(), build, layout, paint, bytes,
                    double(bytes) / double(size));
    }
    return 0;
}
