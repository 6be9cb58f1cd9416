// Restyle time of the page engine's pane document: a page with a large linked sheet is
// styled again at each zoom step, as Ctrl+plus and Ctrl+minus do; best of several runs.
// The sheets are parsed when they come and kept, so a restyle is the cascade, the box
// tree and the layout only. Not a test.
//   bench_engine_restyle [RULES]     (default 4000 rules in the sheet)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/html/engine_pane_document.h"

namespace {
std::string Sheet(int rules) {
    std::string css;
    for (int i = 0; i < rules; ++i)
        css += ".c" + std::to_string(i) + " > p a:hover, #x" + std::to_string(i) +
               " li { color: #" + std::to_string(100000 + i % 899999) +
               "; margin: 2px 4px; padding: 1px; border: 1px solid #ccc; font: 12px sans-serif }\n";
    return css;
}

std::string Page() {
    std::string page = "<html><head><link rel=stylesheet href=big.css></head><body>";
    for (int i = 0; i < 400; ++i)
        page += "<div class=c" + std::to_string(i) + "><p>Paragraph " + std::to_string(i) +
                " with <a href=#>a link</a> and words.</p><ul><li>one</li><li>two</li></ul></div>";
    return page + "</body></html>";
}
} // namespace

int main(int argc, char** argv) {
    const int rules = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4000;
    const std::string css = Sheet(rules);
    EnginePaneDocument doc;
    doc.SetBaseUrl("http://127.0.0.1:9/page.html");
    doc.SetViewport(1000, 740);
    doc.AddText(Page());
    doc.End(1000);
    for (const PaneSheet& sheet : doc.TakeSheetRequests())
        doc.SheetArrived(sheet.cookie, css);
    doc.Restyle(1000);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        for (int zoom : {110, 125, 110, 100}) {
            doc.SetZoom(zoom);
            doc.Rebuild(1000);
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count() /
            4;
        best = std::min(best, ms);
    }
    std::printf("sheet of %d rules (%zu KB): %.1f ms a restyle\n", rules, css.size() / 1024, best);
    return 0;
}
