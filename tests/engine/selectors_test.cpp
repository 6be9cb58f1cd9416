// Selector matching and specificity against a small fixture page.
#include "platform/engine/selectors.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

constexpr const char* kPage = R"html(
<div id=top class="box main" lang=en-US>
  <p id=p1 class=intro title="hello world">one</p>
  <p id=p2>two <a id=a1 href="/x.pdf">link</a> <a id=a2 name=n>anchor</a></p>
  <ul id=list>
    <li id=l1>a</li><li id=l2 class=item>b</li><li id=l3>c</li><li id=l4 class=item>d</li>
  </ul>
  <span id=empty></span>
  <input id=c1 type=CHECKBOX checked><input id=c2 type=text disabled>
</div>
<section id=s><h2 id=h>x</h2><p id=p3>y</p><p id=p4>z</p></section>
)html";

// The ids of the elements the selector matches, in document order.
std::string Matching(const Document& doc, const std::string& selector) {
    auto list = ParseSelectorList(selector);
    if (list.empty())
        return "invalid";
    for (auto& s : list)
        s.Bind(doc);
    std::string out;
    for (NodeId n = 0; n < doc.size(); ++n) {
        if (!doc.is_element(n))
            continue;
        bool any = false;
        for (const auto& s : list)
            any = any || s.Matches(doc, n);
        auto id = doc.attr(n, Attr::id);
        if (any && id)
            out += (out.empty() ? "" : " ") + std::string(*id);
    }
    return out;
}

} // namespace

TEST(EngineSelectors, MatchTheElementsTheyName) {
    Document doc = Document::Parse(kPage);
    struct Case {
        const char* selector;
        const char* ids;
    } cases[] = {
        {"#p1", "p1"},
        {"p.intro", "p1"},
        {".box.main", "top"},
        {".box.nothere", ""},
        {"P", "p1 p2 p3 p4"}, // tag names ignore case
        {"div p", "p1 p2"},
        {"div > a", ""},
        {"p > a", "a1 a2"},
        {"h2 + p", "p3"},
        {"h2 ~ p", "p3 p4"},
        {"li:first-child", "l1"},
        {"li:last-child", "l4"},
        {"li:nth-child(2n)", "l2 l4"},
        {"li:nth-child(odd)", "l1 l3"},
        {"li:nth-child(-n+2)", "l1 l2"},
        {"li:nth-last-child(1)", "l4"},
        {"section p:first-of-type", "p3"},
        {"section p:last-of-type", "p4"},
        {"h2:only-of-type", "h"},
        {"span:empty", "empty"},
        {"[title]", "p1"},
        {"[title='hello world']", "p1"},
        {"[title~=world]", "p1"},
        {"[title^=hel]", "p1"},
        {"[title$=rld]", "p1"},
        {"[title*='o w']", "p1"},
        {"[lang|=en]", "top"},
        {"[href$='.PDF' i]", "a1"},
        {"input[type=checkbox]", "c1"}, // type compares without case in HTML
        {"a:link", "a1"},
        {"a:visited", ""},
        {"a:hover", ""},
        {":checked", "c1"},
        {"input:disabled", "c2"},
        {"input:enabled", "c1"},
        {"li:not(.item)", "l1 l3"},
        {"li:not(.item):not(:first-child)", "l3"},
        {":is(h2, #p4)", "h p4"},
        {"section :where(p)", "p3 p4"},
        {"li:not(.unused-class)", "l1 l2 l3 l4"},
        {"blink", ""}, // a tag the page never uses
        {"p, li.item", "p1 p2 l2 l4 p3 p4"},
        {":root section", "s"},
        {":root > section", ""},
        {"div  >  p  ~  p", "p2"},
        {"*|p#p2", "p2"},
        {"p::before", "p1 p2 p3 p4"}, // the element part of a pseudo-element selector
        // Invalid: the whole list is dropped.
        {"p..x", "invalid"},
        {"p, [", "invalid"},
        {"a > > b", "invalid"},
        {"p::before span", "invalid"},
        {":nth-child(foo)", "invalid"},
        // Numbers too large for an+b, integers or not, and far outside any integer type.
        {":nth-child(99999999999)", "invalid"},
        {"li:nth-child(-5555555555555555555555555555555555555n+1)", "invalid"},
        {"li:nth-child(2n+1e40)", "invalid"},
        {"li:nth-child(123456789n+1)", "l1"},
        {":no-such-pseudo", "invalid"},
        {"#1bad", "invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matching(doc, c.selector), c.ids) << c.selector;
}

TEST(EngineSelectors, SpecificityCountsIdsClassesAndTypes) {
    struct Case {
        const char* selector;
        uint32_t ids, classes, types;
    } cases[] = {
        {"*", 0, 0, 0},
        {"li", 0, 0, 1},
        {"ul li", 0, 0, 2},
        {".a", 0, 1, 0},
        {"p:dir(rtl)", 0, 1, 1},
        {"#z", 1, 0, 0},
        // An attribute selector counts as a class, never as an id, even on id.
        {"[id=z]", 0, 1, 0},
        {"a:hover", 0, 1, 1},
        {"p::before", 0, 0, 2},
        {"#a .b c:first-child", 1, 2, 1},
        {":not(#a)", 1, 0, 0},
        {":is(.a, #b, c)", 1, 0, 0},
        {":where(#a, .b)", 0, 0, 0},
        {"li:nth-child(2n+1)", 0, 1, 1},
    };
    for (const auto& c : cases) {
        auto list = ParseSelectorList(c.selector);
        ASSERT_EQ(list.size(), 1u) << c.selector;
        EXPECT_EQ(list[0].specificity, Specificity(c.ids, c.classes, c.types)) << c.selector;
    }
}

TEST(EngineSelectors, DeepDescendantChainsStayBounded) {
    // 400 nested divs and a selector that fails only at the top: each element tries its
    // ancestors, which must not blow up with the number of compounds.
    std::string html;
    for (int i = 0; i < 400; ++i)
        html += "<div>";
    Document doc = Document::Parse(html);
    auto list = ParseSelectorList("section div div div div div div div div");
    ASSERT_EQ(list.size(), 1u);
    list[0].Bind(doc);
    int matches = 0;
    for (NodeId n = 0; n < doc.size(); ++n)
        matches += list[0].Matches(doc, n);
    EXPECT_EQ(matches, 0);
}

TEST(EngineSelectors, DirMatchesTheDirectionFromDirAttributes) {
    // dir=auto takes the first strong letter, skipping digits, scripts and children
    // with a dir of their own; no dir inherits; invalid values count as none.
    Document doc = Document::Parse(R"html(
<div id=r dir=RTL><p id=r1>a</p><p id=l1 dir=ltr>b<span id=l2>c</span></p></div>
<p id=a1 dir=auto>123 <b dir=ltr>skip</b> <script>x</script>שלום abc</p>
<p id=a2 dir=auto>42, <i id=a3>hello</i></p>
<p id=a4 dir=auto>123</p>
<p id=n1 dir=sideways>x</p>
)html");
    struct Case {
        const char* selector;
        const char* ids;
    } cases[] = {
        {":dir(rtl)", "r r1 a1"},
        {"p:dir(ltr)", "l1 a2 a4 n1"},
        {"span:dir(ltr), i:dir(ltr)", "l2 a3"},
        {":dir( rtl )", "r r1 a1"},
        {":dir(up)", ""},
        {":dir()", "invalid"},
        {":dir(ltr rtl)", "invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matching(doc, c.selector), c.ids) << c.selector;
}
