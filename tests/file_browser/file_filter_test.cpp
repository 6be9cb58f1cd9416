// The filter text and the name rules of the file browser.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "ui/file_filter.h"

namespace {
// Checks the pure text functions behind the file browser, with no dialog or window system.
// ParseFileFilter turns a filter string into description and extension pairs, which Flatten joins
// into "description=extension" strings so that a whole result compares in one step. The remaining
// tests cover matching a name against such an extension and judging or extracting a plain file
// name.
std::vector<std::string> Flatten(const std::vector<FileFilterType>& types) {
    std::vector<std::string> out;
    for (const FileFilterType& t : types)
        out.push_back(WideToAnsi(t.description) + "=" + WideToAnsi(t.extension));
    return out;
}
} // namespace

TEST(FileFilter, SplitsPairsUntilTheDoubleBar) {
    using S = std::vector<std::string>;
    // Descriptions are kept as written, even when they contain a pattern; the extension comes from
    // the text after the bar, so "*.*" becomes "*" and "*.tar.gz" becomes "tar.gz".
    struct Case {
        const char16_t* filter;
        S types;
    } cases[] = {
        {u"HTML Files (*.html)|*.html|All Files (*.*)|*.*||",
         S{"HTML Files (*.html)=html", "All Files (*.*)=*"}},
        {u"All Files (*.*)|*.*||", S{"All Files (*.*)=*"}},
        {u"All Files (*.html)|*.html||", S{"All Files (*.html)=html"}},
        {u"Archives|*.tar.gz||", S{"Archives=tar.gz"}}, // after the first '.'
        // Damaged filters end where the text ends, without reading past it.
        {u"", S{}},
        {u"||", S{}},
        {u"No pattern", S{}},
        {u"Open end|*.txt", S{"Open end=txt"}},
        {u"A|*.a|B", S{"A=a"}},
        {u"Any|*||", S{"Any=*"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flatten(ParseFileFilter(c.filter)), c.types) << WideToAnsi(c.filter);
}

TEST(FileFilter, MatchesTheTextAfterTheLastDotIgnoringCase) {
    // The extension needs a dot before it: ".html" matches "html" but the bare name "html" does
    // not. "*" also takes names without a dot.
    struct Case {
        const char16_t* name;
        const char16_t* extension;
        bool matches;
    } cases[] = {
        {u"Page.HTML", u"html", true}, {u"page.htm", u"html", false},
        {u"page.htm", u"*", true},     {u"README", u"*", true},
        {u"README", u"html", false},   {u"x.html.bak", u"html", false},
        {u"a.b.html", u"html", true},  {u".html", u"html", true},
        {u"html", u"html", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameMatchesExtension(c.name, c.extension), c.matches)
            << WideToAnsi(c.name) << " / " << WideToAnsi(c.extension);
}

TEST(FileFilter, PlainNamesAndLastComponents) {
    EXPECT_TRUE(IsPlainFileName(u"new.html"));
    EXPECT_TRUE(IsPlainFileName(u"..hidden"));
    // "..hidden" above passes because only the exact names "." and ".." are refused, not names
    // that begin with dots.
    for (const char16_t* bad : {u"", u".", u"..", u"a\\b", u"a/b", u"\\root"})
        EXPECT_FALSE(IsPlainFileName(bad)) << WideToAnsi(bad);

    EXPECT_EQ(WideToAnsi(PlainFileNameOf(u"file.zip")), "file.zip");
    EXPECT_EQ(WideToAnsi(PlainFileNameOf(u"..\\..\\evil.zip")), "evil.zip");
    EXPECT_EQ(WideToAnsi(PlainFileNameOf(u"a/b\\c.txt")), "c.txt");
    // A last component that names no file gives an empty result, be it ".." or the nothing after a
    // trailing separator.
    EXPECT_EQ(WideToAnsi(PlainFileNameOf(u"dir\\..")), "");
    EXPECT_EQ(WideToAnsi(PlainFileNameOf(u"dir\\")), "");
}
