// META refresh and auto load: the scanner on text, and the timers on the virtual clock.
#include "view/meta_refresh.h"
#include "view_fixture.h"

namespace {
// Runs the scanner as a plain function over a table of pages, then follows its result through real
// loads. A page served over loopback is opened with Go; the load hands the delay to
// g_settings.RefreshPeriod and the address to the view, and steps of the virtual clock then fire
// the reload timer. Tests that load a page call Serve before Go, because the address comes from
// the server. Results are read as request counts, beeps and view state.
TEST(MetaScanner, FindsTheRefreshTagAsTheHeadWouldBeInLowerCase) {
    // The address ends at its first blank: "a b" gives "a", and a blank straight after the equals
    // sign gives none, leaving a plain delay. Numbers are held to 0 to 65535, so 99999999999
    // becomes 65535 and -3 becomes 0. Upper case tags are found when a head encloses them, and the
    // address keeps its case.
    struct Case {
        const char* name;
        std::string page;
        bool found;
        int seconds;
        std::string url;
    } cases[] = {
        {"plain delay", "<head><meta http-equiv=\"refresh\" content=\"5\"></head>", true, 5, ""},
        {"address", "<meta http-equiv=\"refresh\" content=\"0;url=next.html\">", true, 0,
         "next.html"},
        {"blank after =", "<meta http-equiv=\"refresh\" content=\"3; url= x.html\">", true, 3, ""},
        {"capitals in a head",
         "<HEAD><META HTTP-EQUIV=\"REFRESH\" CONTENT=\"2; URL=Next.HTML\">"
         "</HEAD>",
         true, 2, "Next.HTML"},
        {"capitals without a head", "<META HTTP-EQUIV=\"REFRESH\" CONTENT=\"2\">", false, 0, ""},
        {"side by side",
         "<meta name=\"a\" content=\"b\"><meta http-equiv=\"refresh\" content=\"4\">", true, 4, ""},
        {"no refresh", "<head><meta charset=\"utf-8\"></head>", false, 0, ""},
        {"unclosed tag", "<meta http-equiv=\"refresh\" content=\"4\"", false, 0, ""},
        {"large delay", "<meta http-equiv=\"refresh\" content=\"65535\">", true, 65535, ""},
        {"too large", "<meta http-equiv=\"refresh\" content=\"99999999999\">", true, 65535, ""},
        {"negative", "<meta http-equiv=\"refresh\" content=\"-3\">", true, 0, ""},
        {"url quoted to the end", "<meta http-equiv=\"refresh\" content=\"1;url=a b\">", true, 1,
         "a"},
    };
    for (const Case& c : cases) {
        MetaRefresh r = FindMetaRefresh(c.page.c_str(), c.page.size());
        EXPECT_EQ(r.found, c.found) << c.name;
        EXPECT_EQ(r.seconds, c.seconds) << c.name;
        EXPECT_EQ(r.url, c.url) << c.name;
    }
    std::string longTag =
        "<meta http-equiv=\"refresh\" content=\"1;url=" + std::string(3000, 'u') + "\">";
    EXPECT_EQ(FindMetaRefresh(longTag.c_str(), longTag.size()).url.size(), 3000u);
}

class AutoLoadTest : public ViewFixture {
  protected:
    // Puts head inside a lower case head element, while extra is the entire body of /self.html. A
    // second call replaces the server, so its request count starts again at zero and Url must be
    // asked anew.
    void Serve(const std::string& head, const std::string& extra = {}) {
        std::string page = "<html><head>" + head + "</head><body>Page</body></html>";
        server = std::make_unique<LoopbackServer>(LoopbackServer::Routes({
            {"/page.html", HttpAnswer(page)},
            {"/Next.HTML", HttpAnswer("<html><body>Next</body></html>")},
            {"/self.html", HttpAnswer(extra)},
        }));
    }
    // Moves the clock on and lets any load it started finish.
    void Advance(uint64_t ms) {
        ui->AdvanceClock(ms);
        WaitIdle();
    }
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(AutoLoadTest, TheStartTimerShowsTheStartPage) {
    EXPECT_FALSE(doc->m_bBusy);
    EXPECT_FALSE(ui->IsTimerRunning(view.get(), kStartPageTimer));
    EXPECT_EQ(Texts(DocPane())[1], WideToAnsi(LoadStringResource(IDS_ABOUT_INFO_PAGE)));
}

TEST_F(AutoLoadTest, ADelayWithoutAddressReloadsEveryPeriodWithABeep) {
    Serve("<meta http-equiv=\"refresh\" content=\"5\">");
    Go(server->Url("/page.html"));
    EXPECT_EQ(g_settings.RefreshPeriod, 5u);
    EXPECT_TRUE(view->m_bAutoLoadOn);
    ui->ClearRecords();
    // One millisecond short of the 5 second period, so the tick must come with the next step and
    // not before.
    Advance(4999);
    EXPECT_EQ(server->RequestCount(), 1u);
    Advance(1);
    EXPECT_EQ(server->RequestCount(), 2u);
    EXPECT_EQ(ui->Beeps().size(), 1u);
    Advance(5000);
    EXPECT_EQ(server->RequestCount(), 3u);
    EXPECT_EQ(ui->Beeps().size(), 2u);
    // The reloads went past the cache, and the command turns auto load off.
    EXPECT_EQ(view->m_bNoCache, 1);
    ASSERT_TRUE(view->ExecuteCommand(ID_VIEW_AUTOLOAD));
    EXPECT_FALSE(view->m_bAutoLoadOn);
    Advance(20000);
    EXPECT_EQ(server->RequestCount(), 3u);
}

TEST_F(AutoLoadTest, AnAddressIsFollowedOnceWithItsCase) {
    Serve("<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;URL=Next.HTML\">");
    Go(server->Url("/page.html"));
    // A delay of 0 with an address is raised to 1 second, so the timer is due at 1000 ms.
    EXPECT_EQ(g_settings.RefreshPeriod, 1u);
    EXPECT_EQ(view->m_strRefreshUrl, u"Next.HTML");
    Advance(1000);
    EXPECT_EQ(Paths(*server), (std::vector<std::string>{"/page.html", "/Next.HTML"}));
    EXPECT_FALSE(view->m_bAutoLoadOn);
    // Following the address clears it and turns auto load off; otherwise the ten seconds below
    // would fetch again.
    EXPECT_TRUE(view->m_strRefreshUrl.empty());
    Advance(10000);
    EXPECT_EQ(server->RequestCount(), 2u);
}

TEST_F(AutoLoadTest, TheDeliveredTextStaysAsItArrived) {
    std::string head = "<STYLE>.Big { color: red }</STYLE>"
                       "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"7\"><Title>Mixed Case</Title>";
    Serve(head);
    Go(server->Url("/page.html"));
    std::string page = "<html><head>" + head + "</head><body>Page</body></html>";
    // Finding the mixed case tag must not lower the text kept by the pane or the view.
    EXPECT_EQ(DocPane()->Source(), page);
    EXPECT_EQ(std::string(view->m_pSource.get(), view->m_nSourceLength), page);
    EXPECT_EQ(g_settings.RefreshPeriod, 7u);
}

TEST_F(AutoLoadTest, NoDelayNoAddressAndTheOptionOffChangeNothing) {
    Serve("<meta http-equiv=\"refresh\" content=\"0\">");
    Go(server->Url("/page.html"));
    EXPECT_FALSE(view->m_bAutoLoadOn);
    // 10 is the period in force before the load; a zero delay without an address leaves it alone.
    EXPECT_EQ(g_settings.RefreshPeriod, 10u);

    Serve("<meta http-equiv=\"refresh\" content=\"2\">");
    g_settings.UseMetaRefresh = 0;
    Go(server->Url("/page.html"));
    EXPECT_FALSE(view->m_bAutoLoadOn);
    EXPECT_EQ(g_settings.RefreshPeriod, 10u);
    Advance(20000);
    EXPECT_EQ(server->RequestCount(), 1u);
}

TEST_F(AutoLoadTest, ABlankAfterTheEqualsSignLeavesAPlainReload) {
    Serve("<meta http-equiv=\"refresh\" content=\"3; url= x.html\">");
    Go(server->Url("/page.html"));
    EXPECT_TRUE(view->m_strRefreshUrl.empty());
    // Two ticks add two requests to the first, all for the page and none for x.html.
    Advance(3000);
    Advance(3000);
    EXPECT_EQ(Paths(*server), (std::vector<std::string>(3, "/page.html")));
}

TEST_F(AutoLoadTest, ATickWhileALoadRunsOnlyBeeps) {
    Serve("<meta http-equiv=\"refresh\" content=\"2\">");
    Go(server->Url("/page.html"));
    ui->ClearRecords();
    doc->m_bBusy = true;
    // Advance would wait for a load to finish, and the busy flag here is set by hand, so the clock
    // and messages are driven directly.
    ui->AdvanceClock(2000);
    ui->PumpMessages();
    EXPECT_EQ(ui->Beeps().size(), 1u);
    EXPECT_EQ(server->RequestCount(), 1u);
    doc->m_bBusy = false;
    Advance(2000); // the next tick reloads
    EXPECT_EQ(server->RequestCount(), 2u);
}

TEST_F(AutoLoadTest, APageThatRefreshesToItselfIsNotHammered) {
    Serve("", "<html><head><meta http-equiv=\"refresh\" content=\"0;url=self.html\"></head>"
              "<body>Again</body></html>");
    Go(server->Url("/self.html"));
    // The tag asks for 0 seconds, but an address naming the page itself gets the longer minimum.
    EXPECT_EQ(g_settings.RefreshPeriod, kSelfRefreshMinSeconds);
    for (int i = 0; i < 30; ++i)
        Advance(1000);
    // 30 seconds: at most one request every few seconds.
    EXPECT_LE(server->RequestCount(), 1u + 30u / kSelfRefreshMinSeconds);
    // The lower bound proves that the refresh is slowed and not switched off.
    EXPECT_GE(server->RequestCount(), 3u);
}

TEST_F(AutoLoadTest, TheLongestPeriodRunsItsTimer) {
    Serve("<meta http-equiv=\"refresh\" content=\"65535\">");
    Go(server->Url("/page.html"));
    EXPECT_EQ(g_settings.RefreshPeriod, 65535u);
    // 65535 seconds are 65,535,000 ms, which needs more than 16 bits.
    EXPECT_EQ(ui->NextTimerDue(), 65535u * 1000u);
}
} // namespace
