// Fuzz target: the page engine's CSS side. The input is a style sheet; when it holds a
// NUL byte, what follows is the page it styles, else it styles a fixed page with a bit of
// everything (tables, lists, forms, links, ids, classes, attributes, deep nesting). The
// sheet goes through the tokenizer, the rule parser, the selector and media query
// parsers and the cascade; the same text is also read as a style="" attribute, as one
// selector list and as one media query list.
//
// Nothing may crash or hang; tokens end with exactly one End, every rule points at a
// block and a media list that exist, every selector has a compound, and every element
// gets a style with finite sizes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/cascade.h"
#include "platform/engine/computed_style.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/css_tokenizer.h"
#include "platform/engine/document.h"
#include "platform/engine/media_query.h"
#include "platform/engine/selectors.h"

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::string FixedPage() {
    std::string page =
        "<!doctype html><html lang=en><head><title>t</title></head>"
        "<body class='home wide' id=top bgcolor=#fff text=black>"
        "<div id=main class='a b c' data-x='one two' title='en-US'>"
        "<h1 class=title>Head <em>line</em></h1>"
        "<p id=p1 class=lead>First <a href='/x'>link</a> and <a name=n>anchor</a>.</p>"
        "<p></p><p lang=fr-CA dir=rtl>Second <b>bold <i>both</i></b><br>after</p>"
        "<ul><li>one<li class=odd>two<li>three<ol start=3><li>a<li>b</ol></ul>"
        "<table border=1 cellpadding=2 width=80%><caption>c</caption>"
        "<thead><tr><th colspan=2>h</th></tr></thead><tbody>"
        "<tr><td rowspan=2 align=right>1</td><td valign=top>2</td></tr>"
        "<tr><td bgcolor=red>3</td></tr></tbody></table>"
        "<form action=/f><input type=text name=q value=v><input type=checkbox checked>"
        "<input disabled><select><option selected>o</select><textarea>t</textarea>"
        "<button>b</button></form>"
        "<img src=i.png alt=i width=10 height=10><hr size=3 noshade>"
        "<font face=serif size=+2 color=blue>f</font><center>c</center><pre>  pre\n x</pre>"
        "<span style='color: red; --v: 3px'>s</span><blockquote><q>q</q></blockquote>"
        "</div><section><article><aside><nav>";
    for (int i = 0; i < 40; ++i)
        page += "<div class=d" + std::to_string(i % 4) + ">";
    page += "deep";
    for (int i = 0; i < 40; ++i)
        page += "</div>";
    page += "</nav></aside></article></section></body></html>";
    return page;
}

bool Finite(float v) {
    return std::isfinite(v);
}

void CheckTokens(const std::vector<engine::Token>& tokens) {
    Check(!tokens.empty() && tokens.back().Is(engine::TokenType::End));
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        Check(!tokens[i].Is(engine::TokenType::End));
}

void CheckSheet(const engine::StyleSheet& sheet) {
    Check(!sheet.media.empty());
    for (const engine::StyleRule& r : sheet.rules) {
        Check(r.block < sheet.blocks.size());
        Check(r.media < sheet.media.size());
        Check(!r.selectors.empty());
        for (const engine::ComplexSelector& s : r.selectors)
            Check(!s.compounds.empty());
    }
    for (const auto& block : sheet.blocks)
        for (const engine::Declaration& d : block)
            for (const engine::Token& t : d.value)
                Check(!t.Is(engine::TokenType::End));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::Document fixed = engine::Document::Parse(FixedPage());
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string_view css = input.substr(0, nul);

    CheckTokens(engine::TokenizeCss(css));
    engine::StyleSheet sheet = engine::StyleSheet::Parse(css);
    CheckSheet(sheet);

    // The same text in the other places CSS is read.
    for (const engine::Declaration& d : engine::ParseDeclarations(css))
        for (const engine::Token& t : d.value)
            Check(!t.Is(engine::TokenType::End));
    for (const engine::ComplexSelector& s : engine::ParseSelectorList(css))
        Check(!s.compounds.empty());
    engine::MediaQueryList media = engine::ParseMediaQueryList(css);
    for (float w : {0.0f, 320.0f, 1e9f}) {
        engine::MediaEnvironment env;
        env.width = w;
        media.Matches(env);
    }

    engine::Document own;
    const engine::Document* doc = &fixed;
    if (nul != std::string_view::npos) {
        own = engine::Document::Parse(input.substr(nul + 1));
        doc = &own;
    }
    std::vector<engine::AuthorSheet> sheets{{&sheet, "", "", nullptr, {}}};
    // The page's own <style> sheets come after the input's.
    std::vector<engine::StyleSheet> page_sheets;
    std::vector<engine::PageSheet> found = engine::FindPageSheets(*doc);
    page_sheets.reserve(found.size());
    for (const engine::PageSheet& ps : found) {
        if (ps.is_link)
            continue;
        page_sheets.push_back(engine::StyleSheet::Parse(ps.text));
        CheckSheet(page_sheets.back());
        sheets.push_back({&page_sheets.back(), ps.media, "", nullptr, {}});
    }

    // The cascade at a narrow and a wide viewport (the input's @media blocks differ).
    for (float width : {300.0f, 1200.0f}) {
        engine::StyleOptions options;
        options.viewport_width = width;
        options.zoom = width > 1000 ? 1.5f : 1;
        engine::DocumentStyles styles = engine::StyleDocument(*doc, sheets, options);
        for (engine::NodeId n = 0; n < doc->size(); ++n) {
            const engine::ComputedStyle* s = styles.style(n);
            Check(s != nullptr);
            Check(Finite(s->font_size) && s->font_size >= 0);
            if (!doc->is_element(n))
                continue;
            for (engine::Pseudo p :
                 {engine::Pseudo::Before, engine::Pseudo::After, engine::Pseudo::Marker,
                  engine::Pseudo::FirstLine, engine::Pseudo::FirstLetter}) {
                const engine::ComputedStyle* ps = styles.pseudo(n, p);
                Check(ps == nullptr || Finite(ps->font_size));
            }
        }
    }
    return 0;
}
