// The generated pages: history grouped by host, favorites and frame links, with their
// exact markup, and when the list pane is rewritten.
#include "view_fixture.h"

namespace {
// Writes each generated page from small lists and compares the pieces the pane received, from the
// clear mark to the end mark, so a change in markup or in how it is split fails here. The last
// test comes in from the other side: change messages and view commands decide whether the list
// pane is rewritten, and its links tell which page it holds.
class PagesTest : public ViewFixture {
  protected:
    // The list owns the new entry.
    static void Add(CUrlList& list, const std::u16string& url, const std::u16string& title) {
        list.push_back(std::make_unique<CUrlEntry>(url, title));
    }
};

TEST_F(PagesTest, HistoryPageGroupsByHostWithLocalFiles) {
    CUrlList list;
    const std::u16string path25 = u"/abcdefghijklmnopqrst.htm"; // 25 characters
    // One character over the limit: the page shows three dots and the last 25 characters, which
    // drops the slash. The 25 character path is shown whole.
    const std::u16string path26 = u"/abcdefghijklmnopqrstu.htm";
    Add(list, u"http://one.example/a.html", u"");
    // Hosts are grouped without regard to case, so this falls under the one.example heading, while
    // its link keeps the capitals.
    Add(list, u"http://ONE.example" + path25, u"");
    Add(list, u"http://two.example" + path26, u"");
    Add(list, u"file://\\home\\me\\p.html", u"");
    view->WriteHistoryPage(list);
    auto heading = [](const std::string& host) {
        return "<p><b><font color=\"#FF0000\" size=\"2\">" + host + "</font></b></a>";
    };
    auto entry = [](const std::string& url, const std::string& shown) {
        return "<p><blockquote><a href = \"" + url + "\"><b><font size=\"2\">" + shown +
               "</font></b></a></blockquote>";
    };
    EXPECT_EQ(
        Texts(ListPane()),
        (std::vector<std::string>{
            "<clear>", "<html><body><b>Recent documents:</b>", heading("one.example"),
            entry("http://one.example/a.html", "/a.html"),
            entry("http://ONE.example/abcdefghijklmnopqrst.htm", WideToAnsi(path25)),
            heading("two.example"),
            entry("http://two.example/abcdefghijklmnopqrstu.htm", "...abcdefghijklmnopqrstu.htm"),
            heading("Local"), entry("file://\\home\\me\\p.html", "\\home\\me\\p.html"),
            "<p>...</body></html>", "<end>"}));
}

TEST_F(PagesTest, FavoritesAndFrameLinksPages) {
    CUrlList favorites;
    Add(favorites, u"http://a.example/", u"Alpha");
    view->ExecuteCommand(ID_VIEW_FAVORITES); // the list pane now holds favorites
    view->WriteFavoritesPage(favorites);
    EXPECT_EQ(Texts(ListPane()),
              (std::vector<std::string>{
                  "<clear>", "<html><body><b>Your favorites:</b>",
                  "<p><a href = \"http://a.example/\"><b><font size=\"2\">Alpha</font></b></a>",
                  "</body></html>", "<end>"}));

    view->m_nFrames = 0;
    view->m_frameUrls.clear();
    view->WriteFrameLinksPage();
    EXPECT_EQ(Texts(FramePane()),
              (std::vector<std::string>{"<clear>", "<html><body><b>Frame contains these links:</b>",
                                        "</body></html>", "<end>"}));
    view->m_nFrames = 1;
    view->m_frameUrls = {u"menu.html"};
    view->WriteFrameLinksPage();
    // Item 2 is the first row, after the clear mark and the title; frames are numbered from 1.
    EXPECT_EQ(Texts(FramePane())[2],
              "<p><b><font size=\"2\">1</b> <a href = \"menu.html\"><b>menu.html</b></font></a>");
}

TEST_F(PagesTest, AddressesCannotChangeTheMarkupAndLongRowsStayWhole) {
    CUrlList list;
    std::u16string longPath(3000, u'p');
    Add(list, u"http://h.example/\"><b>x</b>&" + longPath, u"");
    view->WriteHistoryPage(list);
    // Item 3 is the first link row, after the clear mark, the title and the host heading.
    const std::string row = Texts(ListPane())[3];
    EXPECT_NE(row.find("href = \"http://h.example/&quot;&gt;&lt;b&gt;x&lt;/b&gt;&amp;"),
              std::string::npos);
    EXPECT_NE(row.find(WideToAnsi(longPath.substr(0, 200))), std::string::npos);
    // 13 is the length of the closing tag, so a row that lost its end would fail.
    EXPECT_EQ(row.substr(row.size() - 13), "</blockquote>");
    // The pane sees one link with the address as it was.
    ASSERT_EQ(ListPane()->Links().size(), 1u);
    // The first 17 characters are scheme, host and slash, the other 7 raw markup: the escapes are
    // undone when the pane reads the link.
    EXPECT_EQ(ListPane()->Links()[0].substr(0, 24), "http://h.example/\"><b>x<");
}

TEST_F(PagesTest, ListChangesRewriteOnlyThePageTheListPaneHolds) {
    Add(doc->m_historyList, u"http://h.example/a.html", u"");
    Add(doc->m_favoritesList, u"http://f.example/", u"Fav");
    view->SendMessage(WM_HISTORY_CHANGED, 0, reinterpret_cast<LParam>(&doc->m_historyList));
    EXPECT_EQ(ListPane()->Links(), std::vector<std::string>{"http://h.example/a.html"});
    // The pane holds the history page, so a change of favorites leaves it alone. SendMessage
    // returns after the message is handled, so the check can follow at once.
    view->SendMessage(WM_FAVORITES_CHANGED, 0, reinterpret_cast<LParam>(&doc->m_favoritesList));
    EXPECT_EQ(ListPane()->Links(), std::vector<std::string>{"http://h.example/a.html"});

    view->ExecuteCommand(ID_VIEW_FAVORITES);
    EXPECT_EQ(ListPane()->Links(), std::vector<std::string>{"http://f.example/"});
    view->SendMessage(WM_HISTORY_CHANGED, 0, reinterpret_cast<LParam>(&doc->m_historyList));
    EXPECT_EQ(ListPane()->Links(), std::vector<std::string>{"http://f.example/"});
    view->ExecuteCommand(ID_VIEW_HISTORY);
    EXPECT_EQ(ListPane()->Links(), std::vector<std::string>{"http://h.example/a.html"});
}
} // namespace
