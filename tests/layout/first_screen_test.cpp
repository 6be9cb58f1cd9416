// A long page laid out by its beginning first, then whole: the whole is laid out as it
// is without the early first screen, and images keep the cookies they were reported by.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/html/pane_document.h"

namespace {
std::string LongPage() {
    std::string page = "<html><head><title>long</title></head><body><img src=first.png>";
    for (int i = 0; page.size() < 600 * 1024; ++i) {
        page += "<h2 id=s" + std::to_string(i) + ">Section " + std::to_string(i) + "</h2>";
        page += "<p>Words <b>in bold</b> and <i>italic</i> that wrap over lines of the page, "
                "with a <a href='#s1'>link</a> and <code>code</code> in them.</p>";
        page += "<table border=1><tr><td>cell</td><td>" + std::string(i % 40, 'x') +
                "</td></tr></table><pre>  pre\ttext</pre><ul><li>item</li></ul>";
    }
    return page + "<img src=last.png><form><input name=q></form></body></html>";
}

std::string Boxes(const PaneDocument& doc) {
    std::ostringstream out;
    out << doc.ContentWidth() << 'x' << doc.ContentHeight() << '\n';
    std::vector<litehtml::element::ptr> stack{doc.Document()->root()};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        auto p = el->get_placement();
        out << el->get_tagName() << ' ' << p.x << ',' << p.y << ' ' << p.width << 'x' << p.height
            << '\n';
        for (int i = static_cast<int>(el->get_children_count()) - 1; i >= 0; --i)
            stack.push_back(el->get_child(i));
    }
    return out.str();
}

TEST(FirstScreenTest, BeginningFirstThenTheWholePageAsItIsLaidOutAtOnce) {
    std::string page = LongPage();
    PaneDocument whole;
    whole.AddText(page);
    whole.End(640);
    ASSERT_FALSE(whole.WholePending());

    PaneDocument early;
    early.SetFirstScreenEarly(true);
    early.AddText(page);
    early.End(640);
    ASSERT_TRUE(early.WholePending());
    EXPECT_GT(early.ContentHeight(), 480); // more than a screen to show at once
    EXPECT_LT(early.ContentHeight(), whole.ContentHeight() / 4);
    EXPECT_EQ(early.Title(), "long");
    EXPECT_EQ(early.AnchorY("s1"), whole.AnchorY("s1"));
    std::vector<PaneImage> first = early.TakeImageRequests();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].src, "first.png");

    early.FinishLayout(640);
    EXPECT_FALSE(early.WholePending());
    EXPECT_EQ(Boxes(early), Boxes(whole));
    EXPECT_EQ(early.Forms().size(), whole.Forms().size());
    // The first picture keeps its cookie; only the one further down is new.
    std::vector<PaneImage> rest = early.TakeImageRequests();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].src, "last.png");
    EXPECT_TRUE(early.SetImage(first[0].cookie, nullptr));
    early.FinishLayout(640); // nothing waits any more: nothing changes
    EXPECT_EQ(Boxes(early), Boxes(whole));
}

TEST(FirstScreenTest, ShortPagesAreLaidOutWholeAtOnce) {
    PaneDocument doc;
    doc.SetFirstScreenEarly(true);
    doc.AddText("<p>short page</p>");
    doc.End(640);
    EXPECT_FALSE(doc.WholePending());
    EXPECT_TRUE(doc.HasDocument());
}
} // namespace
