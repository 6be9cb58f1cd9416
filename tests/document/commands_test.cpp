// The document commands through the main frame's command route on the headless
// backend, against loopback servers: enabling while busy and idle, the navigation list
// moves, typed addresses, the Fav menu, the four Clear commands, Open File, and Stop
// while a request waits for its answer.
#include "doc_fixture.h"

#include "nav/doc_commands.h"
#include "res/file_browser_ids.h"
#include "store/cookies.h"
#include "store/favorites_menu.h"
#include "ui/main_frame.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Plays the user: typed addresses, command ids, dialog scripts and message box answers go in, and
// the checks read what the document, the view and the server then hold. A command goes from the
// frame to its route, the document loads from a loopback server or a file, and the view records
// navigations and deliveries. The busy flag ties the steps together: it decides which commands are
// enabled and tells the helpers when a load has ended. Loads end through messages, so a test must
// pump before it checks a result. Scripts and answers are queued before the command that needs
// them.
struct Navigation {
    std::u16string url;
    bool noCache = false, fromHistory = false;
};

// The recording view, also noting the flags of each navigation.
class FlagView : public RecordingView {
  public:
    using RecordingView::RecordingView;
    // The flags are noted before the base class runs, so the last entry already describes this
    // navigation while the load is being started. The post data is passed on but not noted.
    void Navigate(const std::u16string& url, bool noCache, bool fromHistory,
                  const char* postData) override {
        m_flags.push_back({url, noCache, fromHistory});
        RecordingView::Navigate(url, noCache, fromHistory, postData);
    }
    // In call order and not cleared by the tests. The blank page shown after a failed load is
    // listed too, so a count of real visits has to filter it out.
    std::vector<Navigation> m_flags;
};

class CommandTest : public ::testing::Test {
  protected:
    // The order matters: the cache folder exists before the settings are loaded, and the frame
    // exists before its URL box and command route are handed out.
    void SetUp() override {
        ui = &InstallHeadless();
        SetDefaultSettings();
        g_settings.CachePath = u"\\cache\\";
        std::filesystem::create_directories(env.Root() + "/cache");
        LoadSettings();
        ASSERT_TRUE(CreateInternetSession());
        ASSERT_TRUE(frame.CreateMainFrame());
        // The status code is given a plain pointer into the frame, so TearDown takes it back
        // before the frame is destroyed.
        SetStatusUrlBox(&frame.GetUrlBox());
        doc = std::make_unique<CWavelarkDoc>();
        view = std::make_unique<FlagView>(*doc);
        view->Create(WindowKind::Child, &frame, Rect{0, 0, 200, 200});
        doc->SetFirstView(view.get());
        doc->SetFrame(&frame);
        // The route refers to the view and the document without owning them. TearDown empties it
        // before either is destroyed.
        frame.SetCommandRoute(view.get(), doc.get(), nullptr);
        ASSERT_TRUE(doc->OnNewDocument());
        ui->PumpMessages();
        // Goto, Home and Reload are disabled while this flag is set, so each test has to start
        // from idle.
        doc->m_bBusy = false; // as the start page timer does
    }
    // Takes things down in reverse: the document closes and its last messages are pumped while the
    // view and document still exist. The view goes before the document it was built on, and the
    // session is closed last.
    void TearDown() override {
        doc->OnCloseDocument();
        ui->PumpMessages();
        frame.SetCommandRoute(nullptr, nullptr, nullptr);
        view.reset();
        doc.reset();
        SetStatusUrlBox(nullptr);
        CloseInternetSession();
    }
    // False means either that nothing on the route handles the id or that its handler disabled it.
    // The local variable hides the fixture's window system.
    bool Enabled(unsigned id) {
        CommandUI ui;
        ui.id = id;
        return frame.UpdateCommand(ui) && ui.enabled;
    }
    // Pumps until `done` holds or five seconds pass.
    bool PumpUntil(const std::function<bool()>& done) {
        // 500 rounds with a wait of 10 each make up the five seconds. The condition is tested
        // before the first wait, so one that already holds costs no time.
        for (int i = 0; i < 500 && !done(); ++i) {
            ui->WaitForMessage(10);
            ui->PumpMessages();
        }
        // Asked once more, so a condition met by the very last round still counts. The condition
        // may therefore run again after it was true and must not change anything.
        return done();
    }
    // Runs a command and waits until the load it started has ended.
    bool Run(unsigned id) {
        // The result only says whether the command was enabled and run. A load that fails or
        // outlasts the wait does not change it, so tests check the address or the deliveries as
        // well.
        bool ran = frame.ExecuteCommand(id);
        PumpUntil([&] { return !doc->m_bBusy; });
        ui->PumpMessages();
        return ran;
    }
    // True means that the Goto command ran, not that the page arrived.
    bool Go(const std::u16string& typed) {
        frame.GetUrlBox().TextFromUser(typed);
        return Run(ID_GOTO_URL);
    }
    // Gives the requested paths in order, so a single comparison shows both which pages were
    // fetched and which were fetched again.
    std::vector<std::string> Targets(const LoopbackServer& server) {
        std::vector<std::string> out;
        for (const auto& r : server.Requests())
            out.push_back(r.target);
        return out;
    }

    // Declared first and so destroyed last, after the frame, document and view that may still use
    // its files.
    TempEnvironment env;
    HeadlessWindowSystem* ui = nullptr;
    CMainFrame frame;
    std::unique_ptr<CWavelarkDoc> doc;
    std::unique_ptr<FlagView> view;
};

// The body names its own path, so different addresses give different pages. For /a.htm it is 12 +
// 5 + 6 + 14 = 37 bytes, which is the length sent. The handler captures nothing and can serve
// several servers.
LoopbackServer::Handler Pages() {
    return [](LoopbackConnection& c, const LoopbackRequest& r) {
        std::string body = "<html><body>page " + r.target + "</body></html>";
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body);
    };
}

TEST_F(CommandTest, EnablingFollowsTheBusyFlagAndTheCurrentAddress) {
    LoopbackServer server(Pages());
    // Idle, nothing shown yet: nothing to reload, nowhere to move, nothing to stop.
    EXPECT_TRUE(Enabled(ID_GOTO_URL));
    EXPECT_TRUE(Enabled(ID_HOME));
    EXPECT_FALSE(Enabled(ID_STOP));
    // Reload depends on a current address, which the first visit below supplies.
    EXPECT_FALSE(Enabled(ID_RELOAD));
    EXPECT_FALSE(Enabled(ID_MOVE_BACK));
    EXPECT_FALSE(Enabled(ID_MOVE_FORWARD));
    EXPECT_TRUE(Enabled(ID_FILE_OPEN));
    EXPECT_TRUE(Enabled(ID_FAVORITE_FIRST));
    ASSERT_TRUE(Go(server.WideUrl("/a.htm")));
    ASSERT_TRUE(Go(server.WideUrl("/b.htm")));
    EXPECT_TRUE(Enabled(ID_RELOAD));
    EXPECT_TRUE(Enabled(ID_MOVE_BACK));

    // Set by hand with no transfer running, which shows that enabling follows the flag alone.
    // Forward was disabled already, because /b.htm is the last entry; the other four ids change
    // here.
    doc->m_bBusy = true;
    for (unsigned id : {ID_GOTO_URL, ID_RELOAD, ID_MOVE_BACK, ID_MOVE_FORWARD, ID_HOME})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ID_STOP));
    EXPECT_FALSE(frame.UrlBoxEnter()); // Enter does nothing while busy
    doc->m_bBusy = false;
    EXPECT_FALSE(Enabled(ID_STOP));
    // Running a command checks its enabling first, so a disabled one is refused even when it is
    // called directly.
    EXPECT_FALSE(frame.ExecuteCommand(ID_STOP)); // idle: Stop cannot be run
}

TEST_F(CommandTest, BackAndForwardAtTheHeadTheTailAfterANewVisitAndAfterClearHistory) {
    LoopbackServer server(Pages());
    ASSERT_TRUE(Go(server.WideUrl("/a.htm")));
    EXPECT_FALSE(Enabled(ID_MOVE_BACK)); // one entry
    EXPECT_FALSE(Enabled(ID_MOVE_FORWARD));
    ASSERT_TRUE(Go(server.WideUrl("/b.htm")));
    ASSERT_TRUE(Go(server.WideUrl("/c.htm")));
    EXPECT_TRUE(Enabled(ID_MOVE_BACK)); // at the tail
    EXPECT_FALSE(Enabled(ID_MOVE_FORWARD));

    // The list is a, b, c with c current. The first move makes b current, the second a.
    ASSERT_TRUE(Run(ID_MOVE_BACK));
    ASSERT_TRUE(Run(ID_MOVE_BACK)); // at the head now
    EXPECT_FALSE(Enabled(ID_MOVE_BACK));
    EXPECT_TRUE(Enabled(ID_MOVE_FORWARD));
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/a.htm"));
    EXPECT_EQ(doc->m_navList.size(), 3u); // moves leave the list as it is
    ASSERT_TRUE(Run(ID_MOVE_FORWARD));
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/b.htm"));
    // Refers into the recorded list, so it has to be read before the next navigation adds an entry
    // and may move the storage.
    const Navigation& moved = view->m_flags.back();
    EXPECT_TRUE(moved.fromHistory);
    EXPECT_FALSE(moved.noCache);
    // Three visits and three moves make six requests: a move asks the server for the page again.
    EXPECT_EQ(
        (std::vector<std::string>{"/a.htm", "/b.htm", "/c.htm", "/b.htm", "/a.htm", "/b.htm"}),
        Targets(server));

    // A new visit after a move back drops the entries after the current one.
    ASSERT_TRUE(Go(server.WideUrl("/d.htm")));
    EXPECT_FALSE(Enabled(ID_MOVE_FORWARD));
    EXPECT_TRUE(Enabled(ID_MOVE_BACK));
    // Before the visit the list was a, b, c with b current; c is dropped and d is added after b.
    EXPECT_EQ(doc->m_navList.size(), 3u); // a, b, d

    // Without this the clear would stop at a confirmation box.
    g_settings.ConfirmDelete = 0;
    ASSERT_TRUE(Enabled(ID_HISTORY_CLEAR));
    // One command empties both the visible history and the list that Back and Forward walk, and it
    // leaves no current entry.
    ASSERT_TRUE(Run(ID_HISTORY_CLEAR));
    EXPECT_TRUE(doc->m_navList.empty());
    EXPECT_TRUE(doc->m_historyList.empty());
    EXPECT_FALSE(doc->HasCurrentEntry());
    EXPECT_FALSE(Enabled(ID_MOVE_BACK));
    EXPECT_FALSE(Enabled(ID_MOVE_FORWARD));
    EXPECT_FALSE(Enabled(ID_HISTORY_CLEAR)); // nothing left to clear
    // The current address stays: Reload still works, and the next visit is recorded.
    EXPECT_TRUE(Enabled(ID_RELOAD));
    ASSERT_TRUE(Go(server.WideUrl("/e.htm")));
    EXPECT_EQ(doc->m_navList.size(), 1u);
}

TEST_F(CommandTest, TypedTextsBecomeAddresses) {
    struct Case {
        std::u16string typed, address;
        bool file;
    } cases[] = {
        {u"example.org", u"http://example.org", false},
        {u"  example.org/a b \t\r\n", u"http://example.org/a b", false},
        {u"localhost:8080/x.html", u"http://localhost:8080/x.html", false},
        {u"127.0.0.1:8080/", u"http://127.0.0.1:8080/", false},
        {u"http://example.org/", u"http://example.org/", false},
        {u"file://\\pages\\a.htm", u"file://\\pages\\a.htm", true},
        {u"FILE://\\a.htm", u"FILE://\\a.htm", true},
        {u"about:blank", u"about:blank", false},
        {u"mailto:someone@example.org", u"mailto:someone@example.org", false},
        {u"   ", u"", false},
        {u"\x01\x02", u"", false},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToAnsi(c.typed));
        // Starts as the opposite of the expected value, so the check passes only if the function
        // writes the flag in both cases.
        bool file = !c.file;
        EXPECT_EQ(CompleteTypedAddress(c.typed, &file), c.address);
        EXPECT_EQ(file, c.file);
    }
    // The URL box yields 999 characters; with the prefix the address is cut to 999.
    std::u16string longText(5000, u'a');
    // The prefix takes 7 characters, which leaves 992 of the typed ones: 7 + 992 = 999.
    EXPECT_EQ(CompleteTypedAddress(longText), u"http://" + std::u16string(992, u'a'));
    EXPECT_EQ(CompleteTypedAddress(u"http://" + longText).size(), 999u);
    // A cut never splits a surrogate pair.
    std::u16string pairs = u"http://x/";
    while (pairs.size() < 1100)
        pairs += u"\U0001F600";
    std::u16string cut = CompleteTypedAddress(pairs);
    EXPECT_LE(cut.size(), 999u);
    // This range holds the first halves of surrogate pairs; a text that ended with one would have
    // lost the second half.
    EXPECT_FALSE(cut.back() >= 0xD800 && cut.back() <= 0xDBFF);
}

TEST_F(CommandTest, ABareHostNameIsFetchedWithHttpAndListedThatWay) {
    LoopbackServer server(Pages());
    RegKey key = nullptr;
    // The registry's host entry lets the made-up name resolve to the loopback address without a
    // name server, so it must be written before the visit.
    RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\shellhost", true, &key);
    uint8_t ip[4] = {127, 0, 0, 1};
    RegSetValue(key, u"Ipaddr", REG_BINARY, ip, 4);
    RegCloseKey(key);
    std::u16string typed = u"shellhost:" + AnsiToWide(std::to_string(server.Port())) + u"/x.htm";
    ASSERT_TRUE(Go(typed));
    EXPECT_EQ(Targets(server), std::vector<std::string>{"/x.htm"});
    EXPECT_EQ(doc->m_strUrl, u"http://" + typed);
    UrlBox& box = frame.GetUrlBox();
    // A negative index means not found. The address is listed with its prefix, and the bare text
    // as typed is not.
    EXPECT_GE(box.FindStringPrefix(u"http://" + typed), 0);
    EXPECT_LT(box.FindStringPrefix(typed), 0);
    EXPECT_FALSE(view->m_flags.back().noCache);
    // Going to the same address again adds nothing to the list.
    std::size_t count = box.GetCount();
    ASSERT_TRUE(Go(typed));
    EXPECT_EQ(box.GetCount(), count);
}

TEST_F(CommandTest, BadUrlBoxTextsNeitherCrashNorStickInTheBusyState) {
    LoopbackServer server(Pages());
    for (const std::u16string& typed :
         {std::u16string(5000, u'x'), std::u16string(u"exa\x01mple.org/\x7f\x1b[31m"),
          std::u16string(u"http://127.0.0.1:1/\r\nX-Injected: 1"), std::u16string(u"    ")}) {
        // One answer is queued for each of the four texts, but the blanks show no box, so only
        // three boxes are counted below.
        ui->QueueMessageBoxAnswer(IDOK);
        frame.GetUrlBox().TextFromUser(typed);
        frame.ExecuteCommand(ID_GOTO_URL);
        // The wait is checked here because Run would ignore a busy flag that never falls.
        EXPECT_TRUE(PumpUntil([&] { return !doc->m_bBusy; }));
        EXPECT_LE(doc->m_strUrl.size(), 999u);
    }
    // Only the blanks went nowhere; the others were tried, failed with a message and
    // showed the blank page, as a first page that fails does.
    std::vector<std::u16string> tried;
    // Each failed first page also navigates to the blank page. Those entries are left out, so that
    // only the typed addresses are counted.
    for (const Navigation& n : view->m_flags)
        if (n.url != u"about:blank")
            tried.push_back(n.url);
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_EQ(tried[0].size(), 999u);
    EXPECT_EQ(ui->MessageBoxes().size(), 3u);
    // A working visit at the end shows that the failures left nothing behind that blocks the next
    // load.
    ASSERT_TRUE(Go(server.WideUrl("/after.htm")));
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/after.htm"));
}

TEST_F(CommandTest, AFileAddressIsFetchedWithoutTheCacheAndReloadSkipsItToo) {
    LoopbackServer server(Pages());
    env.WriteFile(env.Root() + "/pages/a.htm", "<html>local</html>");
    ASSERT_TRUE(Go(u"file://\\pages\\a.htm"));
    ASSERT_FALSE(view->m_deliveries.empty());
    EXPECT_EQ(view->m_deliveries.back().data, "<html>local</html>");
    EXPECT_TRUE(view->m_flags.back().noCache);
    ASSERT_TRUE(Go(server.WideUrl("/a.htm")));
    EXPECT_FALSE(view->m_flags.back().noCache);
    ASSERT_TRUE(Run(ID_RELOAD));
    EXPECT_TRUE(view->m_flags.back().noCache);
    EXPECT_EQ(view->m_flags.back().url, server.WideUrl("/a.htm"));
    // The reload asked the server again, without revalidating a cached copy.
    auto requests = server.Requests();
    // The file address never reached the server, so the two requests are the visit and its reload.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].HasHeader("If-Modified-Since"));
}

TEST_F(CommandTest, HomeGoesToStartAndAnEmptyStartShowsTheCurrentPageOrABlankOne) {
    LoopbackServer server(Pages());
    // Nothing shown yet and no Start: "Invalid URL or link not resolved.", then the
    // blank page.
    g_settings.Start.clear();
    ASSERT_TRUE(Run(ID_HOME));
    ASSERT_EQ(ui->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui->MessageBoxes()[0].stringId, 12005u);
    EXPECT_EQ(view->m_flags.back().url, u"about:blank");
    EXPECT_FALSE(doc->m_bBusy);
    // Drops the error box from above, so the final check covers only the two later visits.
    ui->ClearRecords();
    g_settings.Start = server.WideUrl("/home.htm");
    ASSERT_TRUE(Run(ID_HOME));
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/home.htm"));
    EXPECT_FALSE(view->m_flags.back().noCache);
    EXPECT_FALSE(view->m_flags.back().fromHistory);

    // An empty Start resolves against the current page: the root of its server.
    g_settings.Start.clear();
    ASSERT_TRUE(Run(ID_HOME));
    // The view is handed the empty text as it is. It is resolved afterwards, which is why the
    // document holds the server's root while the recorded navigation is empty.
    EXPECT_EQ(view->m_flags.back().url, u"");
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/"));
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_TRUE(ui->MessageBoxes().empty());
}

TEST_F(CommandTest, FavouritesAreFoundByTheirMenuText) {
    LoopbackServer server(Pages());
    doc->m_favoritesList.push_back(std::make_unique<CUrlEntry>(server.WideUrl("/one.htm"), u"One"));
    doc->m_favoritesList.push_back(std::make_unique<CUrlEntry>(server.WideUrl("/two.htm"), u"Two"));
    doc->m_favoritesList.push_back(
        std::make_unique<CUrlEntry>(server.WideUrl("/again.htm"), u"Two"));
    // The list was filled directly, so the menu has to be rebuilt before its ids and texts match
    // the entries. Ids count up from the first favourite, so the next one is the first Two.
    RebuildFavoritesMenu(frame.GetMenu(), doc->m_favoritesList, doc->m_nFavMenuItems);
    ASSERT_TRUE(Run(ID_FAVORITE_FIRST + 1));
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/two.htm")); // the first with that text
    // A menu text that matches no favourite does nothing; neither does an id beyond
    // the menu's items.
    frame.GetMenu()->SetText(ID_FAVORITE_FIRST, u"one");
    // The command still counts as run when it finds nothing, so the unchanged request and
    // navigation counts below carry the check.
    ASSERT_TRUE(Run(ID_FAVORITE_FIRST));
    ASSERT_TRUE(Run(ID_FAVORITE_LAST));
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(view->m_flags.size(), 1u);
}

TEST_F(CommandTest, ClearCommandsAskWhileConfirmDeleteIsOnAndOnlyYesClears) {
    struct Case {
        unsigned id, stringId;
    } cases[] = {
        {ID_HISTORY_CLEAR, 109},
        {ID_CACHE_CLEAR, 110},
        {ID_FAVORITES_CLEAR, 113},
        {ID_COOKIES_CLEAR, 115},
    };
    // The cookie command is disabled while this setting is off.
    g_settings.AcceptAlways = 1;
    // Fills all four stores each time although a case clears only its own. The others keep
    // growing, so the checks ask whether a store is empty and do not count entries.
    auto fill = [&] {
        doc->m_historyList.push_back(std::make_unique<CUrlEntry>(u"http://h/", u"http://h/"));
        doc->m_favoritesList.push_back(std::make_unique<CUrlEntry>(u"http://f/", u"F"));
        RebuildFavoritesMenu(frame.GetMenu(), doc->m_favoritesList, doc->m_nFavMenuItems);
        AddToCache(u"http://c/page.htm", "cached", 6);
        StoreCookie(u"http://k.example.org/", "name=value; expires=Fri, 01 Jan 2038 00:00:00 GMT");
    };
    // Cleared favourites must also leave the menu with its placeholder item, not just an empty
    // list.
    auto empty = [&](unsigned id) {
        switch (id) {
        case ID_HISTORY_CLEAR:
            return doc->m_historyList.empty();
        case ID_CACHE_CLEAR:
            return GetCacheEntries().empty();
        case ID_FAVORITES_CLEAR:
            return doc->m_favoritesList.empty() &&
                   frame.GetMenu()->FindItem(kFavoritesEmptyCommand) != nullptr;
        default:
            return GetCookieCount() == 0;
        }
    };
    for (bool confirm : {true, false}) {
        g_settings.ConfirmDelete = confirm;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stringId);
            fill();
            ASSERT_FALSE(empty(c.id));
            ASSERT_TRUE(Enabled(c.id));
            ui->ClearRecords();
            if (confirm) {
                ui->QueueMessageBoxAnswer(IDNO);
                ASSERT_TRUE(Run(c.id));
                ASSERT_EQ(ui->MessageBoxes().size(), 1u);
                EXPECT_EQ(ui->MessageBoxes()[0].stringId, c.stringId);
                // The low four bits hold the button set; the mask removes the icon bits.
                EXPECT_EQ(ui->MessageBoxes()[0].type & 0xF, MB_YESNO);
                EXPECT_FALSE(empty(c.id)); // No leaves everything
                ui->QueueMessageBoxAnswer(IDYES);
            }
            ASSERT_TRUE(Run(c.id));
            // With confirmation there is one box for No and one for Yes; without it there is none.
            EXPECT_EQ(ui->MessageBoxes().size(), confirm ? 2u : 0u);
            EXPECT_TRUE(empty(c.id));
        }
    }
    // The cached files go with the index, and the wait cursor shows meanwhile.
    fill();
    // Counts the stored pages. The file vorna.cac is left out, so it may remain after a clear.
    auto cachedFiles = [&] {
        int n = 0;
        for (const auto& f : std::filesystem::directory_iterator(env.Root() + "/cache"))
            n += f.path().extension() == ".cac" && f.path().filename() != "vorna.cac";
        return n;
    };
    ASSERT_GT(cachedFiles(), 0);
    ui->ClearRecords();
    ASSERT_TRUE(Run(ID_CACHE_CLEAR));
    EXPECT_EQ(cachedFiles(), 0);
    std::vector<std::string> cursor;
    // A match at position 0 means that the event starts with this word.
    for (const std::string& e : ui->Events())
        if (e.rfind("cursor", 0) == 0)
            cursor.push_back(e);
    EXPECT_EQ(cursor, (std::vector<std::string>{"cursor wait", "cursor arrow"}));
}

TEST_F(CommandTest, CacheAndCookieClearAreDisabledByTheirSettings) {
    g_settings.EnableCache = 0;
    g_settings.AcceptAlways = 0;
    EXPECT_FALSE(Enabled(ID_CACHE_CLEAR));
    EXPECT_FALSE(Enabled(ID_COOKIES_CLEAR));
    EXPECT_FALSE(Enabled(ID_FAVORITES_CLEAR)); // empty stores
    EXPECT_FALSE(Enabled(ID_HISTORY_CLEAR));
    g_settings.EnableCache = 1;
    g_settings.AcceptAlways = 1;
    // Nothing was stored here, yet both commands are enabled: they follow their settings, while
    // the favourites and history commands follow the contents of their lists.
    EXPECT_TRUE(Enabled(ID_CACHE_CLEAR));
    EXPECT_TRUE(Enabled(ID_COOKIES_CLEAR));
}

TEST_F(CommandTest, OpenFileShowsTheChosenFileAndCancelDoesNothing) {
    env.WriteFile(env.Root() + "/page.html", "<html>opened</html>");
    // The dialog runs inside the command, so its steps must be queued beforehand.
    DialogScript pick;
    pick.templateId = IDD_FILE_BROWSER;
    pick.Set(IDC_FB_FILE_NAME, u"page.html").Ok();
    ui->QueueDialogScript(pick);
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    ASSERT_EQ(ui->Dialogs().size(), 1u);
    EXPECT_EQ(ui->Dialogs()[0].caption, u"Open File");
    ASSERT_FALSE(view->m_flags.empty());
    EXPECT_EQ(view->m_flags.back().url, u"file://\\page.html");
    EXPECT_TRUE(view->m_flags.back().noCache);
    EXPECT_EQ(view->m_deliveries.back().data, "<html>opened</html>");

    DialogScript cancel;
    cancel.templateId = IDD_FILE_BROWSER;
    cancel.Cancel();
    ui->QueueDialogScript(cancel);
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    // Still the one navigation from the first file: Cancel started nothing.
    EXPECT_EQ(view->m_flags.size(), 1u);

    // A file whose folder went after it was chosen: the missing file is reported.
    env.WriteFile(env.Root() + "/gone/page.html", "<html>x</html>");
    DialogScript gone;
    gone.templateId = IDD_FILE_BROWSER;
    gone.Set(IDC_FB_FILE_NAME, u"gone\\page.html").Ok();
    std::filesystem::remove_all(env.Root() + "/gone");
    ui->QueueDialogScript(gone);
    ui->ClearRecords();
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    EXPECT_FALSE(doc->m_bBusy);
    EXPECT_EQ(doc->m_strUrl, u"file://\\page.html");
}

TEST_F(CommandTest, StopEndsAWaitingRequestAtOnceAndTheWindowKeepsRunning) {
    // A server that accepts and never answers.
    LoopbackServer silent([](LoopbackConnection& c, const LoopbackRequest&) { c.WaitForStop(); });
    LoopbackServer pages(Pages());
    // Once after a page whose last transfer was an inline image, pressed once; once
    // after a plain page, pressed 50 times. Either way the view hears of one stopped page.
    for (bool image : {true, false}) {
        SCOPED_TRACE(image ? "after an image" : "after a page");
        const int presses = image ? 1 : 50;
        ASSERT_TRUE(Go(pages.WideUrl(image ? "/first.htm" : "/second.htm")));
        if (image) {
            uint32_t length = 0;
            ASSERT_EQ(doc->OpenUrl(pages.WideUrl("/pic.gif"), true, &length, false, false, nullptr),
                      1);
            // A delivery with wParam 1 is the image; a page has 0, which the count of stopped
            // pages below relies on.
            ASSERT_TRUE(PumpUntil([&] { return view->m_deliveries.back().wParam == 1; }));
            doc->m_bBusy = false; // the page's images are in
        }
        // Taken before the request, so that the checks afterwards see only what the stopped
        // navigation changed.
        std::size_t deliveries = view->m_deliveries.size();
        std::size_t entries = doc->m_navList.size();
        std::u16string current = doc->m_strUrl;
        // The silent server serves both rounds, so the thread waits for one request more than it
        // has had so far.
        std::size_t asked = silent.RequestCount();

        std::atomic<int> ticks{0};
        // Both start as the opposite of what is expected, so the checks fail if the posted task
        // never ran.
        std::atomic<bool> stopEnabled{false}, gotoEnabled{true};
        std::thread presser([&] {
            if (!silent.WaitForRequests(asked + 1))
                return;
            // The user-interface thread still runs posted work while the request waits.
            for (int i = 0; i < 5; ++i) {
                ui->PostTask([&] { ++ticks; });
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Posted so that the frame is touched only on the user-interface thread. The enabling
            // is read before the first press, while the request still waits.
            ui->PostTask([&] {
                stopEnabled = Enabled(ID_STOP);
                gotoEnabled = Enabled(ID_GOTO_URL);
                for (int i = 0; i < presses; ++i)
                    frame.ExecuteCommand(ID_STOP);
            });
        });
        auto start = std::chrono::steady_clock::now();
        frame.GetUrlBox().TextFromUser(silent.WideUrl("/never.htm"));
        // Returns only when the wait for the answer is over, and runs posted tasks meanwhile. The
        // command counts as run even though it was stopped.
        EXPECT_TRUE(frame.ExecuteCommand(ID_GOTO_URL));
        auto waited = std::chrono::steady_clock::now() - start;
        presser.join();
        EXPECT_LT(waited, std::chrono::seconds(5)); // not the 20 s receive timeout
        EXPECT_GE(ticks.load(), 5);
        EXPECT_TRUE(stopEnabled);
        EXPECT_FALSE(gotoEnabled);
        ASSERT_TRUE(PumpUntil([&] { return !doc->m_bBusy; }));
        // Gives late messages from repeated presses time to arrive; otherwise a second stopped
        // page could be missed by the count.
        for (int i = 0; i < 10; ++i) {
            ui->WaitForMessage(10);
            ui->PumpMessages();
        }
        // Abandoned as a stopped transfer: nothing recorded, no box, one stopped page.
        int stoppedPages = 0;
        for (std::size_t i = deliveries; i < view->m_deliveries.size(); ++i)
            stoppedPages += view->m_deliveries[i].message == WM_TRANSFER_FAILED &&
                            view->m_deliveries[i].wParam == 0;
        EXPECT_EQ(stoppedPages, 1);
        EXPECT_EQ(doc->m_strUrl, current);
        EXPECT_EQ(doc->m_navList.size(), entries);
        EXPECT_TRUE(ui->MessageBoxes().empty());
        EXPECT_FALSE(doc->IsRequestWaiting());
    }
    // The next navigation works.
    ASSERT_TRUE(Go(pages.WideUrl("/next.htm")));
    EXPECT_EQ(doc->m_strUrl, pages.WideUrl("/next.htm"));
}

TEST_F(CommandTest, ClosingTheWindowEndsAWaitingRequest) {
    LoopbackServer silent([](LoopbackConnection& c, const LoopbackRequest&) { c.WaitForStop(); });
    // Waits until the request has reached the server, so the window is closed during the wait and
    // not before it.
    std::thread closer([&] {
        if (silent.WaitForRequests(1))
            ui->PostTask([&] {
                // The wait for an answer runs as a modal loop, which is why cancelling the modal
                // state ends it.
                EXPECT_EQ(ui->ModalDepth(), 1);
                ui->CancelModal(); // what closing the main window does
            });
    });
    auto start = std::chrono::steady_clock::now();
    frame.GetUrlBox().TextFromUser(silent.WideUrl("/never.htm"));
    frame.ExecuteCommand(ID_GOTO_URL);
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ui->ModalDepth(), 0);
    EXPECT_TRUE(ui->MessageBoxes().empty());
}

TEST_F(CommandTest, StopDuringASlowTransferAndClearHistoryWhileLoading) {
    LoopbackServer slow([](LoopbackConnection& c, const LoopbackRequest&) {
        // The headers go out at once, so the command returns while the body is still on its way.
        // The silent servers above hold it inside the command instead.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
        c.SendSlowly(std::string(100000, 'x'), 100, 20);
    });
    frame.GetUrlBox().TextFromUser(slow.WideUrl("/slow.htm"));
    ASSERT_TRUE(frame.ExecuteCommand(ID_GOTO_URL));
    ASSERT_TRUE(doc->m_bBusy);
    // Back, Forward and Goto pressed before the page arrived do nothing.
    EXPECT_FALSE(frame.ExecuteCommand(ID_MOVE_BACK));
    EXPECT_FALSE(frame.ExecuteCommand(ID_MOVE_FORWARD));
    EXPECT_FALSE(frame.UrlBoxEnter());
    g_settings.ConfirmDelete = 0;
    // Unlike the moves, clearing the history is allowed while busy.
    ASSERT_TRUE(frame.ExecuteCommand(ID_HISTORY_CLEAR)); // while the page loads
    EXPECT_FALSE(doc->HasCurrentEntry());
    // No messages are pumped between the presses, so they all come before the end of the load is
    // handled.
    for (int i = 0; i < 50; ++i)
        frame.ExecuteCommand(ID_STOP);
    ASSERT_TRUE(PumpUntil([&] { return !doc->m_bBusy; }));
    EXPECT_EQ(view->m_deliveries.back().message, WM_TRANSFER_FAILED);
    // Idle again: Stop is disabled, Back and Forward stay disabled, Goto works.
    EXPECT_FALSE(frame.ExecuteCommand(ID_STOP));
    EXPECT_FALSE(Enabled(ID_MOVE_BACK));
    LoopbackServer pages(Pages());
    ASSERT_TRUE(Go(pages.WideUrl("/again.htm")));
    // The list was cleared during the load and the stopped page added nothing, so only this visit
    // is in it.
    EXPECT_EQ(doc->m_navList.size(), 1u);
}

} // namespace
