// Times the page engine's document and style stages on the pages of bench/compare.sh
// (paragraphs of the same 60 words; a 2000-row bordered table) and prints the bytes the
// document and the computed styles hold. Each page is styled twice: with the default
// sheet alone, and with a documentation theme of custom properties, media queries and a
// few hundred rules, the kind most real pages bring.
//
//   cmake --build build --target bench_engine_style && build/tests/bench_engine_style
//
// Each time is the best of three rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/cascade.h"
#include "platform/engine/computed_style.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"

namespace {

// Generates its pages in memory, then times parsing and styling on each and prints one row per
// page and sheet set. main parses the theme once and hands each page to Measure twice, without and
// with it; Measure runs both stages through BestMs and reads the sizes from the results left by
// the last round. The text comes from counters rather than random numbers, so each run works on
// the same input and its figures can be compared with earlier ones.
const char* kWords[] = {"lorem",       "ipsum",      "dolor",      "sit",   "amet",
                        "consectetur", "adipiscing", "elit",       "sed",   "do",
                        "eiusmod",     "tempor",     "incididunt", "ut",    "labore",
                        "et",          "dolore",     "magna",      "aliqua"};

// Adds whole paragraphs until their bytes reach size, so the page ends up slightly larger than
// asked; the head and closing tags are not counted. The starting word moves on by one each time:
// paragraph 0 opens with "lorem", paragraph 1 with "ipsum", and the list wraps after its last
// word.
std::string Paragraphs(size_t size) {
    std::string out = "<html><head><title>Paragraphs</title></head><body>\n";
    size_t n = 0;
    for (int i = 0; n < size; ++i) {
        std::string p = "<p>" + std::to_string(i) + ".";
        for (int k = 0; k < 60; ++k)
            p += std::string(" ") + kWords[(i + k) % std::size(kWords)];
        p += ".</p>\n";
        n += p.size();
        out += p;
    }
    return out + "</body></html>\n";
}

// The third cell varies its digits with the row: row 150 gives 1050 % 1000, which is 50.
std::string Table(int rows) {
    std::string out = "<html><head><title>Table</title></head><body><table border=1>\n";
    for (int r = 0; r < rows; ++r)
        out += "<tr><td>" + std::to_string(r) + "</td><td>row " + std::to_string(r) +
               " name</td><td>" + std::to_string(r * 7 % 1000) + "</td><td>" +
               kWords[r % std::size(kWords)] + "</td></tr>\n";
    return out + "</table></body></html>\n";
}

// Only a few rules, such as those for body and p, apply to the generated pages. The pages carry no
// classes or ids, so the 300 numbered rules match nothing and show what a large sheet costs by its
// mere presence.
std::string Theme() {
    std::string css = ":root{--fg:#222;--bg:#fff;--link:#2a6db0;--pad:0.5em;--mono:monospace}\n"
                      "@media (prefers-color-scheme: dark){:root{--fg:#ddd;--bg:#111}}\n"
                      "body{color:var(--fg);background:var(--bg);font:15px/1.5 sans-serif}\n"
                      "p{margin:0 0 1em} a{color:var(--link)} code{font-family:var(--mono)}\n"
                      ".sidebar{float:left;margin-left:-100%;width:230px}\n"
                      "@media (max-width: 700px){.sidebar{float:none;margin-left:0}}\n";
    // The padding factor cycles from 1 to 4: rule 5 gets 5 % 4 + 1, which is 2.
    for (int i = 0; i < 300; ++i)
        css += ".c" + std::to_string(i) + " > .d" + std::to_string(i) + ":not(.e), #id" +
               std::to_string(i) + " li:nth-child(2n+1) { padding: calc(var(--pad) * " +
               std::to_string(i % 4 + 1) + "); border-bottom: 1px solid #ccc }\n";
    return css;
}

// Takes the minimum, the round least disturbed by other work on the machine. f runs three times,
// so it must be repeatable, and whatever it assigns last is what the caller keeps.
template <typename F> double BestMs(F f) {
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// A null theme means the default sheet alone. The theme is held by pointer and must outlive the
// call.
void Measure(const char* name, const std::string& page, const engine::StyleSheet* theme) {
    engine::Document doc;
    // doc is declared outside the lambda so that the last parsed document remains for the style
    // rounds and the size figures.
    double parse_ms = BestMs([&] { doc = engine::Document::Parse(page); });
    std::vector<engine::AuthorSheet> sheets;
    if (theme)
        sheets.push_back({theme, ""});
    engine::DocumentStyles styles;
    double style_ms = BestMs([&] { styles = engine::StyleDocument(doc, sheets, {}); });
    // The last figure adds document and styles together and divides by the page's bytes.
    std::printf("%-22s %-7s %8.0f KB  parse %7.1f ms  style %7.1f ms  nodes %7zu  "
                "document %7.0f KB  styles %6.0f KB (%zu distinct)  %.1f bytes/page byte\n",
                name, theme ? "theme" : "default", page.size() / 1024.0, parse_ms, style_ms,
                doc.size(), doc.memory_bytes() / 1024.0, styles.memory_bytes() / 1024.0,
                styles.distinct_styles(),
                double(doc.memory_bytes() + styles.memory_bytes()) / double(page.size()));
}

} // namespace

// All pages are built before the first measurement and stay in memory until the end, so generating
// them never falls inside a timed stretch.
int main() {
    engine::StyleSheet theme = engine::StyleSheet::Parse(Theme());
    struct Page {
        const char* name;
        std::string html;
    } pages[] = {
        {"paragraphs 100K", Paragraphs(100 << 10)}, {"paragraphs 500K", Paragraphs(500 << 10)},
        {"paragraphs 2M", Paragraphs(2 << 20)},     {"paragraphs 8M", Paragraphs(8 << 20)},
        {"paragraphs 32M", Paragraphs(32 << 20)},   {"table 2000 rows", Table(2000)},
    };
    for (const auto& p : pages) {
        Measure(p.name, p.html, nullptr);
        Measure(p.name, p.html, &theme);
    }
    return 0;
}
