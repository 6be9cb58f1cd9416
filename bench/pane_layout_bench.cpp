// Layout time of the HTML pane's page engine: parse and lay out a page file (or a
// generated 1 MB page) at 1000 pixels, best of several runs. Not a test.
//   bench_pane_layout [FILE...]     (no file: the generated page)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/device_fs.h"
#include "platform/html/engine_pane_document.h"
#include "platform/text.h"

namespace {
// About 1 MB of the mixture real pages hold: headings, paragraphs with inline markup,
// lists, tables and preformatted text.
std::string GeneratedPage() {
    std::string page = "<html><head><title>generated</title><style>h2 { color: #004080 } "
                       "td { padding: 2px } .note { background: #eeeeee }</style></head><body>";
    for (int i = 0; page.size() < 1024 * 1024; ++i) {
        page += "<div class=sect><div><h2><a name=s" + std::to_string(i) + "></a>Section " +
                std::to_string(i) + "</h2></div>";
        page += "<p>Some <b>bold</b> and <i>italic</i> words, a <a href='#s1'>link</a> and "
                "<code>code()</code> in a paragraph long enough to wrap over a few lines of a "
                "window of ordinary width, as documentation pages do all the time.</p>";
        page += "<ul><li>first item</li><li>second item with <tt>mono</tt></li></ul>";
        page += "<table border=1 cellpadding=3><tr><th>name</th><th>value</th></tr>"
                "<tr><td>alpha</td><td>1</td></tr><tr><td>beta</td><td>2</td></tr></table>";
        page += "<pre class=note>int main() { return " + std::to_string(i) + "; }</pre></div>";
    }
    return page + "</body></html>";
}

double LayoutMs(const std::string& text, const std::string& base, int runs) {
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        EnginePaneDocument doc;
        doc.SetViewport(1000, 740);
        doc.SetBaseUrl(base);
        auto start = std::chrono::steady_clock::now();
        doc.AddText(text);
        doc.End(1000);
        auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::string page = GeneratedPage();
        std::printf("generated page, %zu bytes: %.1f ms\n", page.size(), LayoutMs(page, "", 5));
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string base = "file://" + WideToAnsi(HostToDevicePath(argv[i]));
        std::printf("%s, %zu bytes: %.1f ms\n", argv[i], text.str().size(),
                    LayoutMs(text.str(), base, 5));
    }
    return 0;
}
