// Times the HTML pane's layout of hostile and large pages: deep nesting cut at the cap,
// tables nested forty deep, a page of two million attribute bytes, and a 10 MB page.
//
//   cmake --build build --target bench_layout && build/tests/bench_layout
//
// Each figure is the best of three rounds of AddText and End at a width of 600.
#include "platform/html/engine_pane_document.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

double LayoutMs(const std::string& page) {
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        EnginePaneDocument doc;
        doc.AddText(page);
        doc.End(600);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main() {
    std::string big = "<html><body>";
    while (big.size() < 10 * 1024 * 1024)
        big += "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit.</p>\n";
    const std::vector<std::pair<const char*, std::string>> pages = {
        {"20000 x <div>", Repeat("<div>", 20000)},
        {"20000 x <b><i>", Repeat("<b><i>", 20000)},
        {"20000 x <table><tr><td>", Repeat("<table><tr><td>", 20000)},
        {"20000 x <ul><li>", Repeat("<ul><li>", 20000)},
        {"100000 x <div><span>", Repeat("<div><span>", 100000) + "bottom"},
        {"40 nested tables", Repeat("<table><tr><td>", 40) + "<p id=deep>deep</p>"},
        {"40 display:table-cell", Repeat("<div style='display:table-cell'>", 40)},
        {"2 MB attribute", "<p title='" + std::string(2000000, 'x') + "'>attr</p>"},
        {"10 MB page", big},
    };
    for (const auto& [name, page] : pages)
        std::printf("%-26s %10.1f ms\n", name, LayoutMs(page));
    return 0;
}
