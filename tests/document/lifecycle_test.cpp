// The document's start and close, and the navigation list.
#include "doc_fixture.h"

#include "store/favorites.h"
#include "store/history.h"

namespace {
// Checks what the document does to its lists and worker when it starts, records visits and closes.
// The close tests look at the state after OnCloseDocument returns, reloading the stores into fresh
// lists or checking that the worker has ended. The navigation test drives RecordNavigation without
// any network, setting the current position and current entry together as it moves. The helper
// turns a list into its addresses, so that order and content are compared at once.
std::vector<std::u16string> Urls(const CUrlList& list) {
    std::vector<std::u16string> urls;
    for (const auto& e : list)
        urls.push_back(e->m_strUrl);
    return urls;
}
} // namespace

TEST_F(DocTest, StartPostsTheListsAndTheStartTimer) {
    EXPECT_EQ(view->m_listMessages,
              (std::vector<unsigned>{WM_HISTORY_CHANGED, WM_FAVORITES_CHANGED}));
    EXPECT_EQ(urlBox.GetText(), u"Initializing... ");
    EXPECT_TRUE(ui->IsTimerRunning(view.get(), kStartPageTimer));
    ui->AdvanceClock(2000);
    // One entry, because the recording view kills the timer when it first fires.
    EXPECT_EQ(view->m_timers, std::vector<unsigned>{kStartPageTimer});
    // A second New loads nothing twice.
    doc->m_historyList.push_back(std::make_unique<CUrlEntry>(u"http://a/", u"http://a/"));
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->m_historyList.size(), 1u);
}

TEST_F(DocTest, CloseSavesTheStoresAndEmptiesTheLists) {
    doc->m_historyList.push_back(std::make_unique<CUrlEntry>(u"http://h/a", u"http://h/a"));
    doc->m_favoritesList.push_back(std::make_unique<CUrlEntry>(u"http://f/", u"Fav"));
    doc->m_navList.push_back(std::make_unique<CUrlEntry>(u"http://h/a", u"http://h/a"));
    doc->OnCloseDocument();
    EXPECT_TRUE(doc->m_navList.empty());
    EXPECT_TRUE(doc->m_historyList.empty());
    EXPECT_TRUE(doc->m_favoritesList.empty());
    EXPECT_FALSE(CacheIndexExists());
    // Fresh lists read back from the stores show that the entries were saved before the document's
    // own lists were emptied.
    CUrlList history, favorites;
    LoadHistory(history);
    LoadFavorites(favorites);
    EXPECT_EQ(Urls(history), std::vector<std::u16string>{u"http://h/a"});
    EXPECT_EQ(Urls(favorites), std::vector<std::u16string>{u"http://f/"});
    EXPECT_TRUE(std::filesystem::exists(env.Root() + "/cache/vorna.cac"));
}

TEST_F(DocTest, CloseWaitsForARunningTransfer) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        c.SendSlowly(std::string(100000, 'x'), 100, 20);
    });
    // Called directly, since the Open helper would wait for the transfer to end.
    ASSERT_EQ(doc->OpenUrl(server.WideUrl("/slow.htm"), false, nullptr, false, false, nullptr), 1);
    doc->OnCloseDocument();
    EXPECT_TRUE(doc->Transfer().WorkerEnded());
    // Gives a message left in the queue its chance to arrive before the delivery list is checked.
    ui->PumpMessages();
    EXPECT_TRUE(view->m_deliveries.empty()); // no message reached the view afterwards
}

TEST_F(DocTest, NavigationListAfterBackAndAtTheLimit) {
    g_settings.MaxHistory = 5;
    auto visit = [&](const std::u16string& url) {
        doc->m_posCurrent = doc->RecordNavigation(url, url, false);
        // The entry stays owned by the list; this plain pointer must follow the position whenever
        // that moves.
        doc->m_pCurrentEntry = doc->m_posCurrent->get();
    };
    for (const char16_t* u : {u"http://h/1", u"http://h/2", u"http://h/3"})
        visit(u);
    visit(u"http://h/3"); // a reload adds nothing
    EXPECT_EQ(doc->m_navList.size(), 3u);
    // Back twice, then a new visit drops what Forward would have reached.
    doc->m_posCurrent = doc->m_navList.begin();
    doc->m_pCurrentEntry = doc->m_posCurrent->get();
    // With true as the last argument the current position comes back and nothing is recorded, so x
    // is missing from the list below.
    EXPECT_EQ(doc->RecordNavigation(u"http://h/x", u"http://h/x", true), doc->m_posCurrent);
    visit(u"http://h/4");
    EXPECT_EQ(Urls(doc->m_navList), (std::vector<std::u16string>{u"http://h/1", u"http://h/4"}));
    // From 1, 4 the visits to 5, 6 and 7 fill the five places, and 8 pushes out the oldest entry,
    // 1.
    for (const char16_t* u : {u"http://h/5", u"http://h/6", u"http://h/7", u"http://h/8"})
        visit(u);
    EXPECT_EQ(Urls(doc->m_navList),
              (std::vector<std::u16string>{u"http://h/4", u"http://h/5", u"http://h/6",
                                           u"http://h/7", u"http://h/8"}));
    // At the limit with the oldest entry current: the new entry goes right after it.
    doc->m_posCurrent = doc->m_navList.begin();
    doc->m_pCurrentEntry = doc->m_posCurrent->get();
    // With 4 current, the entries 5 to 8 lie ahead and are dropped, which leaves 4 and 9.
    visit(u"http://h/9");
    EXPECT_EQ(Urls(doc->m_navList), (std::vector<std::u16string>{u"http://h/4", u"http://h/9"}));
    EXPECT_EQ(doc->m_posCurrent, std::next(doc->m_navList.begin()));
    // Every visit went to the history, grouped by host.
    EXPECT_GE(doc->m_historyList.size(), 5u);
}
