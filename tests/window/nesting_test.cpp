// The nesting cap in front of the parser: flat structures with implied end tags pass
// untouched, deep ones are cut at the cap, raw text keeps its tags.
#include <gtest/gtest.h>

#include "platform/html/engine_pane_document.h"
#include "platform/html/page_text.h"

namespace {
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(NestingLimitTest, FlatPagesWithImpliedEndTagsPassUntouched) {
    const std::string pages[] = {
        "<table>" + Repeat("<tr><td>a<td>b", 500) + "</table>",
        "<ul>" + Repeat("<li>item", 500) + "</ul>",
        Repeat("<p>para", 500),
        "<dl>" + Repeat("<dt>t<dd>d", 500) + "</dl>",
        "<select>" + Repeat("<option>o", 500) + "</select>",
        Repeat("<div>x</div>", 500),
        Repeat("<b>x</b><br><img src=a>", 500),
        "<script>" + Repeat("<div>", 500) + "</script><p>after",
        "<textarea>" + Repeat("<b>", 500) + "</TEXTAREA>",
        "<!--" + Repeat("<div>", 500) + "-->",
    };
    for (const std::string& page : pages)
        EXPECT_EQ(LimitNesting(page, 50), page) << page.substr(0, 40);
}

TEST(NestingLimitTest, DeepNestingIsCutAtTheCap) {
    struct Case {
        std::string unit;
        bool impliedCloses; // cells and items reopen at the cap instead of nesting deeper
    } cases[] = {
        {"<div>", false}, {"<b><i>", false}, {"<table><tr><td>", true}, {"<ul><li>", true}};
    for (const Case& c : cases) {
        std::string out = LimitNesting(Repeat(c.unit, 1000) + "x", 60);
        size_t escaped = 0, kept = 0;
        for (size_t p = out.find("&lt;"); p != std::string::npos; p = out.find("&lt;", p + 1))
            ++escaped;
        for (size_t p = out.find('<'); p != std::string::npos; p = out.find('<', p + 1))
            ++kept;
        EXPECT_GT(escaped, 0u) << c.unit;
        if (!c.impliedCloses) {
            EXPECT_EQ(kept, 60u) << c.unit;
        }
        EXPECT_EQ(out.substr(out.size() - 1), "x");
        // The page that results lays out (its time is measured in bench/layout_bench.cpp),
        // and the text below the cut is still there.
        EnginePaneDocument doc;
        doc.AddText(Repeat(c.unit, 20000) + "bottom");
        doc.End(600);
        EXPECT_NE(doc.PlainText().find("bottom"), std::string::npos) << c.unit;
    }
    // Closed elements free their depth again.
    std::string balanced = Repeat(Repeat("<div>", 40) + Repeat("</div>", 40), 10);
    EXPECT_EQ(LimitNesting(balanced, 50), balanced);
}

TEST(NestingLimitTest, TablesNestedByTagsOrStylesKeepWhatTheyHold) {
    for (const std::string unit : {"<table><tr><td>", "<div style='display:table-cell'>",
                                   "<span style='display:inline-table'>"}) {
        EnginePaneDocument doc;
        doc.AddText(Repeat(unit, 40) + "<p id=deep>deep</p>");
        doc.End(600); // its time is measured in bench/layout_bench.cpp
        EXPECT_GE(doc.AnchorY("deep"), 0) << unit;
        EXPECT_NE(doc.PlainText().find("deep"), std::string::npos) << unit;
    }
}
} // namespace
