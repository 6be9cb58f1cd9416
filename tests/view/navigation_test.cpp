// Navigate and the panes' hotspots: about: pages, fragments, same-page anchors, links
// in the list pane, forms, and clicks while a load runs.
#include "view_fixture.h"

namespace {
// Drives the view through Navigate, activated links and submitted forms, then checks the pane's
// text, the address box and the requests a loopback server saw. Loads finish only while messages
// are pumped, so a test waits with WaitIdle after an action that fetches, and pumps once where no
// fetch is expected. An unchanged request count proves that a click was handled locally or
// ignored. LaunchTest differs in naming its first page before the fixture is set up.
class NavigationTest : public ViewFixture {};

TEST_F(NavigationTest, AboutAddressesAreAnsweredFromTheTable) {
    struct {
        const char16_t* url;
        unsigned id;
    } cases[] = {
        {u"ABOUT:blank", IDS_ABOUT_BLANK_PAGE},
        {u"about:Blank", IDS_ABOUT_UNKNOWN_PAGE},
        {u"about:informed", IDS_ABOUT_INFO_PAGE},
        {u"about:startpage", IDS_ABOUT_UNKNOWN_PAGE},
        {u"about:blank#x", IDS_ABOUT_BLANK_PAGE},
        {u"about:vorna", IDS_ABOUT_MAKER_PAGE},
        {u"about:credits", IDS_ABOUT_CREDITS_PAGE},
        {u"about:navigation cancelled", IDS_ABOUT_CANCELLED_PAGE},
    };
    // The scheme matches in any case but the name does not: "ABOUT:blank" is found, "about:Blank"
    // is unknown. A fragment behind the name does not prevent the match.
    for (const auto& c : cases) {
        view->Navigate(c.url, false, false, nullptr);
        // Checked without waiting, because the page is written before Navigate returns.
        EXPECT_EQ(Texts(DocPane()), (std::vector<std::string>{
                                        "<clear>", WideToAnsi(LoadStringResource(c.id)), "<end>"}))
            << WideToAnsi(c.url);
        EXPECT_EQ(urlBox.GetText(), c.url);
    }
    // Nothing was fetched or recorded, and no fragment was split off.
    EXPECT_TRUE(doc->m_strUrl.empty());
    EXPECT_TRUE(doc->m_navList.empty());
    EXPECT_TRUE(view->m_strAnchor.empty());
    EXPECT_FALSE(doc->m_bBusy);
}

TEST_F(NavigationTest, TheLastFragmentIsKeptAndTheRestRequested) {
    LoopbackServer server(LoopbackServer::Answer(200, "<html><body>p</body></html>"));
    view->Navigate(server.WideUrl("/p.html#a#b"), false, false, nullptr);
    // The split is at the last '#': "/p.html#a#b" leaves "#a" in the address and keeps "b" as the
    // anchor. Both are set before the load ends, so they are read before WaitIdle.
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/p.html#a"));
    EXPECT_EQ(view->m_strAnchor, u"b");
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(view->m_strAnchor.empty()); // applied at the end of the load
    EXPECT_EQ(DocPane()->ScrolledTo(), "b");
}

TEST_F(NavigationTest, ASamePageAnchorScrollsAndFetchesNothing) {
    LoopbackServer server(LoopbackServer::Answer(
        200, "<html><body><a name=\"top\">Top</a><p><a href=\"#top\">up</a></body></html>"));
    Go(server.Url("/page.html"));
    ASSERT_EQ(server.RequestCount(), 1u);
    ASSERT_TRUE(DocPane()->ActivateLink("#top"));
    // Gives a load that the click might have started the chance to show itself before the requests
    // are counted.
    ui->PumpMessages();
    // The pane is given the name without its '#'.
    EXPECT_EQ(DocPane()->ScrolledTo(), "top");
    EXPECT_TRUE(DocPane()->ScrollFound());
    EXPECT_FALSE(doc->m_bBusy);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(NavigationTest, LinksOfTheDocumentAndListPanesNavigate) {
    LoopbackServer server(LoopbackServer::Routes({
        {"/one.html", HttpAnswer("<html><body><a href=\"two.html\">two</a></body></html>")},
        {"/two.html", HttpAnswer("<html><body>Second page</body></html>")},
    }));
    Go(server.Url("/one.html"));
    ASSERT_TRUE(DocPane()->ActivateLink("two.html"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/two.html"));
    EXPECT_NE(DocPane()->Source().find("Second page"), std::string::npos);

    // The history page in the list pane: its first link leads back to page one.
    view->ExecuteCommand(ID_VIEW_HISTORY);
    EXPECT_TRUE(view->ListPane()->IsVisible());
    // Links on the history page carry the full address, unlike the relative "two.html" above.
    ASSERT_TRUE(ListPane()->ActivateLink(server.Url("/one.html")));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/one.html"));
    EXPECT_TRUE(view->DocPane()->IsVisible());
    EXPECT_FALSE(view->ListPane()->IsVisible());
    auto requests = server.Requests();
    // Page one, page two, and page one again: going back through the history link asks the server
    // once more.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].method, "GET");
}

TEST_F(NavigationTest, AFormPostsItsDataPastTheCache) {
    LoopbackServer server(LoopbackServer::Routes({
        {"/form.html", HttpAnswer("<html><body><form method=post action=\"send.html\">"
                                  "<input name=q value=\"\"><input type=submit></form>"
                                  "</body></html>")},
        {"/send.html", HttpAnswer("<html><body>Thanks</body></html>")},
    }));
    Go(server.Url("/form.html"));
    // Form 0 is the first on the page. The blank in the value is sent as '+' in the body.
    ASSERT_TRUE(DocPane()->SubmitForm(0, {{"q", "wave lark"}}));
    ASSERT_TRUE(WaitIdle());
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "q=wave+lark");
    // Still set after the load, so it can be read here as a record of how the post was made.
    EXPECT_EQ(view->m_bNoCache, 1);
    EXPECT_NE(DocPane()->Source().find("Thanks"), std::string::npos);
}

TEST_F(NavigationTest, AFormIsSentToItsActionAsWrittenWhileLinksKeepTheDirectorySlash) {
    // Real servers answer 404 for "/post/" when the form names "/post".
    std::string page = "<html><body>"
                       "<form method=post action=\"/post\"><input name=q></form>"
                       "<form method=post action=\"submit\"><input name=r></form>"
                       "<form method=get action=\"/find\"><input name=s></form>"
                       "<a href=\"/docs\">docs</a></body></html>";
    // Every address but the form page answers with a relative link, whose target then reveals
    // which directory the view took as base.
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        c.Send(r.target == "/dir/form.html" ? HttpAnswer(page)
                                            : HttpAnswer("<a href=\"next.html\">next</a>"));
    });
    const struct {
        std::size_t form;
        const char* field;
        const char* target;
        const char* method;
    } forms[] = {
        {0, "q", "/post", "POST"},
        {1, "r", "/dir/submit", "POST"},
        {2, "s", "/find?s=x", "GET"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.target);
        // Loaded afresh in each round, since the round before has left the form page.
        Go(server.Url("/dir/form.html"));
        ASSERT_TRUE(DocPane()->SubmitForm(f.form, {{f.field, "x"}}));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(server.Requests().back().target, f.target);
        EXPECT_EQ(server.Requests().back().method, f.method);
        // The answer's links start from the action's own directory.
        ASSERT_TRUE(DocPane()->ActivateLink("next.html"));
        ASSERT_TRUE(WaitIdle());
        // Cuts behind the last slash: "/dir/submit" gives "/dir/" and so "/dir/next.html", while
        // "/post" and "/find?s=x" both give "/".
        std::string dir = f.target;
        dir = dir.substr(0, dir.rfind('/') + 1);
        EXPECT_EQ(server.Requests().back().target, dir + "next.html");
    }
    Go(server.Url("/dir/form.html"));
    ASSERT_TRUE(DocPane()->ActivateLink("/docs"));
    ASSERT_TRUE(WaitIdle());
    // The link "/docs" gains a slash, where the form action "/post" above was sent without one.
    EXPECT_EQ(server.Requests().back().target, "/docs/");
}

TEST_F(NavigationTest, ClicksWhileALoadRunsAreIgnored) {
    LoopbackServer server(
        LoopbackServer::Answer(200, "<html><body><a href=\"next.html\">next</a></body></html>"));
    Go(server.Url("/page.html"));
    doc->m_bBusy = true;
    // True although the click is ignored: the result does not tell whether a navigation followed.
    ASSERT_TRUE(DocPane()->ActivateLink("next.html"));
    ui->PumpMessages();
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/page.html"));
    doc->m_bBusy = false;
}

TEST_F(NavigationTest, AFailedPageShowsLoadCancelledAndEndsTheLoad) {
    LoopbackServer slow([](LoopbackConnection& c, const LoopbackRequest&) {
        // Promises 9000 bytes, sends three and then holds the connection, so the load cannot end
        // by itself.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\nabc");
        c.WaitForStop(10000);
    });
    view->Navigate(slow.WideUrl("/slow.html#frag"), false, false, nullptr);
    // Waits for the request to arrive, so that Stop meets a running transfer and not one yet to
    // begin.
    ASSERT_TRUE(PumpUntil([&] { return slow.RequestCount() == 1; }));
    doc->Transfer().Stop();
    ASSERT_TRUE(WaitIdle());
    // Entry 0 is the "<clear>" mark; the page's text follows it.
    EXPECT_EQ(Texts(DocPane())[1], WideToAnsi(LoadStringResource(IDS_ABOUT_CANCELLED_PAGE)));
    // The fragment is dropped with the failed load, or it would be left over for the next page.
    EXPECT_TRUE(view->m_strAnchor.empty());
    EXPECT_EQ(urlBox.GetText(), slow.WideUrl("/slow.html"));
}

TEST_F(NavigationTest, AVeryLongLinkTargetIsCutToTheAddressBuffer) {
    // 1 + 5000 + 5 = 5006 characters. The link is still followed, but with a target that is cut
    // short.
    std::string target = "l" + std::string(5000, 'x') + ".html";
    LoopbackServer server(LoopbackServer::Answer(200, "<html><body><a href=\"" + target +
                                                          "\">long</a></body></html>"));
    Go(server.Url("/page.html"));
    ASSERT_TRUE(DocPane()->ActivateLink(target));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_LT(server.Requests()[1].target.size(), kPaneTargetChars);
}
class LaunchTest : public ViewFixture {
  protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the address is in place when the
    // view is set up.
    LaunchTest() { firstPage = u"about:blank"; }
};

TEST_F(LaunchTest, APageNamedAtLaunchComesWithoutTheStartDelay) {
    // The test navigates nowhere itself; the text is already there when its body starts.
    EXPECT_EQ(Texts(DocPane()),
              (std::vector<std::string>{
                  "<clear>", WideToAnsi(LoadStringResource(IDS_ABOUT_BLANK_PAGE)), "<end>"}));
    EXPECT_FALSE(doc->m_bBusy);
    // Checked on the view's own timer: had the page been left to the start delay, it would still
    // be running.
    EXPECT_FALSE(ui->IsTimerRunning(view.get(), kStartPageTimer));
}
} // namespace
