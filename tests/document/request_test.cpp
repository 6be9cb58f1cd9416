// The navigation request against loopback servers.
#include "doc_fixture.h"

#include "app/app_values.h"
#include "store/cookies.h"

#include <atomic>
#include <map>

namespace {
// `extra` goes in just before the blank line that ends the head, so each header line in it must
// bring its own CRLF. Content-Length is counted from `body`, which lets callers vary the text
// freely.
std::string Page(const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}
} // namespace

// The three requests must differ in their headers: a page asks for text, an inline picture for
// image types, and a form post names its body type and sends no Accept at all.
TEST_F(DocTest, HeadersOfPageImageAndFormRequests) {
    LoopbackServer server(LoopbackServer::Answer(200, "<html>ok</html>"));
    ASSERT_EQ(Open(server.WideUrl("/page.htm")), 1);
    uint32_t length = 0;
    ASSERT_EQ(doc->OpenUrl(server.WideUrl("/pic.gif"), true, &length, false, false, nullptr), 1);
    // The page already made one delivery, so the picture's is the second.
    PumpUntil([&] { return view->m_deliveries.size() == 2; });
    // The length handed back is that of the served body: "<html>ok</html>" is 6 + 2 + 7 = 15
    // bytes.
    EXPECT_EQ(length, 15u);
    ASSERT_EQ(Open(server.WideUrl("/form.htm"), false, "q=1&r=2"), 1);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Header("Accept"), "text/*");
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    EXPECT_FALSE(requests[0].HasHeader("Proxy-Authorization"));
    EXPECT_EQ(requests[1].Header("Accept"), "image/jpeg, image/gif");
    EXPECT_EQ(requests[1].Header("User-Agent"), "Mozilla");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(requests[2].HasHeader("Accept"));
    EXPECT_EQ(requests[2].body, "q=1&r=2");
    // The page was recorded and committed when its transfer started.
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/form.htm"));
    // Three requests leave two entries, because the picture was fetched as part of a page and is
    // no navigation of its own.
    EXPECT_EQ(doc->m_navList.size(), 2u);
}

TEST_F(DocTest, CachedCopyIsRevalidatedAndServedOn304) {
    // The handler holds this by reference, so it is declared before the server and is destroyed
    // after it. The test changes it only between navigations, so each Open sees one kind of
    // answer.
    std::atomic<int> mode{0}; // 0 first answer, 1 not modified, 2 new body
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest&) {
        if (mode == 0)
            c.Send(Page("first body"));
        else if (mode == 1)
            c.Send("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
        else
            c.Send(Page("second body"));
    });
    std::u16string url = server.WideUrl("/a.htm");
    ASSERT_EQ(Open(url), 1);
    EXPECT_EQ(Last().data, "first body");
    // The later steps rest on this one entry: without a stored copy there would be nothing to
    // revalidate and no body to show for the empty 304.
    ASSERT_EQ(GetCacheEntries().size(), 1u);

    mode = 1;
    ASSERT_EQ(Open(url), 1);
    EXPECT_EQ(Last().data, "first body");
    auto requests = server.Requests();
    EXPECT_FALSE(requests[0].HasHeader("If-Modified-Since"));
    std::string since = requests[1].Header("If-Modified-Since");
    // The moment itself differs from run to run, so only the shape of the date is checked: the
    // fixed 29 characters of an HTTP date and its GMT ending.
    EXPECT_EQ(since.size(), 29u) << since; // "Thu, 01 Jan 1998 10:00:00 GMT"
    EXPECT_EQ(since.substr(since.size() - 4), " GMT");
    EXPECT_EQ(GetCacheEntries().size(), 1u);

    mode = 2;
    ASSERT_EQ(Open(url), 1);
    EXPECT_EQ(Last().data, "second body");
    // "second body" is 11 bytes and "first body" 10, so a cache that kept both would total 21. The
    // wait is there because the total may settle only after the page is delivered.
    PumpUntil([&] { return GetCacheTotalSize() == 11u; });
    EXPECT_EQ(GetCacheTotalSize(), 11u); // the new body replaced the old one
}

TEST_F(DocTest, OfflineCopyWhenTheServerIsGoneButNeverOnReloadOrForms) {
    std::u16string url;
    {
        // The inner block ends the server's life while `url` lives on, so every later request for
        // it meets a port where nobody listens.
        LoopbackServer server(LoopbackServer::Answer(200, "cached page"));
        url = server.WideUrl("/o.htm");
        ASSERT_EQ(Open(url), 1);
        server.Stop();
    }
    // The offline part needs the copy to be in the cache, which delivery of the page alone does
    // not show.
    PumpUntil([&] { return GetCacheEntries().size() == 1; });
    // The connection fails here as well, but the cached copy answers in its place: the call
    // succeeds and no message box appears.
    ASSERT_EQ(Open(url), 1);
    EXPECT_EQ(Last().data, "cached page");
    EXPECT_TRUE(ui->MessageBoxes().empty());

    // Reload and form data skip the cache, even offline: the error is shown.
    EXPECT_EQ(Open(url, true), 0);
    EXPECT_EQ(Open(url, false, "a=1"), 0);
    // One box comes from the reload and one from the form. The earlier offline visit added none,
    // or there would be three.
    EXPECT_EQ(BoxIds(), (std::vector<unsigned>{12029, 12029}));
    // A cached file deleted by hand is no copy any more.
    auto entries = GetCacheEntries();
    // The entry outlives the failed reload and the failed form, so the next failure is due to the
    // missing file and not to a missing entry.
    ASSERT_EQ(entries.size(), 1u);
    // The entry names its file by a device path, which has to be turned into a host path before
    // the test can delete it.
    std::filesystem::remove(DeviceToHostPath(entries[0].m_strFile));
    EXPECT_EQ(Open(url), 0);
    EXPECT_EQ(BoxIds().size(), 3u);
}

TEST_F(DocTest, FirstFailedPageFallsBackToBlank) {
    uint16_t port;
    {
        // Starting a server and letting it go yields a port number that was just free, so the
        // connection is refused instead of reaching something else.
        LoopbackServer server(LoopbackServer::Answer(200, "x"));
        port = server.Port();
    }
    std::u16string url = AnsiToWide("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(doc->OpenUrl(url, false, nullptr, false, false, nullptr), 0);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{12029});
    // With no earlier page to stay on, the failure sends the view to about:blank. That fallback is
    // not recorded, so the navigation list stays empty.
    ASSERT_EQ(view->m_navigations.size(), 1u);
    EXPECT_EQ(view->m_navigations[0], u"about:blank");
    EXPECT_TRUE(doc->m_navList.empty());

    // Image failures show no message.
    uint32_t length = 7;
    EXPECT_EQ(doc->OpenUrl(url + u"i.gif", true, &length, false, false, nullptr), 0);
    // The count is still the one box of the failed page above.
    EXPECT_EQ(BoxIds().size(), 1u);
}

TEST_F(DocTest, RefusedSchemesFetchNothing) {
    struct Case {
        const char16_t* url;
        unsigned message;
    } cases[] = {{u"https://127.0.0.1/", 12200},
                 {u"ftp://127.0.0.1/x.txt", 12201},
                 {u"mailto:someone@127.0.0.1", 12202}};
    for (const auto& c : cases) {
        // The records are cleared on each pass, so the comparison sees only the message of the
        // scheme at hand and not those of the passes before.
        ui->ClearRecords();
        EXPECT_EQ(doc->OpenUrl(c.url, false, nullptr, false, false, nullptr), 0);
        EXPECT_EQ(BoxIds(), std::vector<unsigned>{c.message});
    }
}

TEST_F(DocTest, PicturePageForAGifAddress) {
    LoopbackServer server(LoopbackServer::Answer(200, "GIF89a"));
    std::u16string url = server.WideUrl("/pics/a.gif");
    // The address is opened as a page, not as a picture, and that is what makes the document write
    // a small HTML page around it instead of fetching it.
    ASSERT_EQ(doc->OpenUrl(url, false, nullptr, false, false, nullptr), 1);
    PumpUntil([&] { return !view->m_deliveries.empty(); });
    ASSERT_EQ(view->m_deliveries.size(), 1u);
    EXPECT_EQ(Last().wParam, 0u);
    EXPECT_EQ(Last().data, "<html><body><b>Wavelark loaded for you:</b><p><img src=\"" +
                               WideToAnsi(url) + "\"></p></body></html>");
    EXPECT_EQ(server.RequestCount(), 0u); // the picture comes later as an inline image
    EXPECT_EQ(doc->m_strUrl, url);
    EXPECT_EQ(doc->m_nResourceType, 102);

    // Markup in the address stays inside the attribute, and a huge address is cut.
    doc->ShowPicturePage(u"http://h/a\"><b>x.gif", false);
    // Each page is waited for before the next is asked for, so index 1 is surely the one with
    // markup and index 2 the long one.
    PumpUntil([&] { return view->m_deliveries.size() == 2; });
    std::u16string huge = u"http://h/" + std::u16string(3000, u'p') + u".gif";
    doc->ShowPicturePage(huge, false);
    PumpUntil([&] { return view->m_deliveries.size() == 3; });
    EXPECT_NE(view->m_deliveries[1].data.find("a&quot;&gt;&lt;b&gt;x.gif"), std::string::npos);
    // The address alone has 9 + 3000 + 4 = 3013 characters, yet the whole page comes to 999 bytes.
    EXPECT_EQ(view->m_deliveries[2].data.size(), 999u);
}

TEST_F(DocTest, DownloadsOverHttpAndRefusedLocally) {
    LoopbackServer server(LoopbackServer::Answer(200, "PK-archive-bytes"));
    ASSERT_EQ(Open(server.WideUrl("/start.htm")), 1);
    std::u16string before = doc->m_strUrl;
    std::size_t navBefore = doc->m_navList.size();

    // The script has to be queued first, because the dialog runs inside OpenUrl and takes its
    // answer from there.
    ui->QueueDialogScript(DialogScript{130, {}}.Set(1002, u"saved.zip").Ok());
    int started =
        doc->OpenUrl(server.WideUrl("/files/get.zip"), false, nullptr, false, false, nullptr);
    ASSERT_EQ(started, 1);
    // The first delivery was the start page, so the second is the end of the download. It arrives
    // with a message of its own, and the body goes to the chosen file.
    PumpUntil([&] { return view->m_deliveries.size() == 2; });
    EXPECT_EQ(Last().message, WM_DOWNLOAD_DONE);
    EXPECT_EQ(env.ReadFile(env.Root() + "/saved.zip"), "PK-archive-bytes");
    ASSERT_FALSE(ui->Dialogs().empty());
    EXPECT_EQ(ui->Dialogs().back().caption, u"Download File");
    // A download leaves the shown page alone: neither the address nor the navigation list moves.
    EXPECT_EQ(doc->m_strUrl, before);
    EXPECT_EQ(doc->m_navList.size(), navBefore);
    EXPECT_EQ(server.Requests().back().Header("If-Modified-Since"), "");

    // Cancelled: nothing is fetched.
    std::size_t requests = server.RequestCount();
    // No script is queued for this dialog, so it ends as cancelled.
    EXPECT_EQ(doc->OpenUrl(server.WideUrl("/other.zip"), false, nullptr, false, false, nullptr), 0);
    EXPECT_EQ(server.RequestCount(), requests);

    // A local archive is refused with its message.
    env.WriteFile(env.Root() + "/local.zip", "x");
    ui->ClearRecords();
    EXPECT_EQ(doc->OpenUrl(u"file://\\local.zip", false, nullptr, false, false, nullptr), 0);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{117});
    // The refusal comes before the user is asked for a file name. The records were cleared above,
    // so the dialogs of the HTTP downloads do not count here.
    EXPECT_TRUE(ui->Dialogs().empty());
}

TEST_F(DocTest, DownloadTargetThatCannotBeCreated) {
    LoopbackServer server(LoopbackServer::Answer(200, "data"));
    // The chosen name leads into a directory that does not exist (a dangling link):
    // creating it fails even for root.
    std::filesystem::create_symlink(env.Dir() + "/gone/x.zip", env.Root() + "/x.zip");
    ui->QueueDialogScript(DialogScript{130, {}}.Set(1002, u"x.zip").Ok());
    EXPECT_EQ(doc->OpenUrl(server.WideUrl("/x.zip"), false, nullptr, false, false, nullptr), 0);
    ASSERT_EQ(ui->Dialogs().size(), 1u);
    // The dialog itself was accepted, so the failure that follows comes from creating the file and
    // not from a cancelled prompt.
    EXPECT_EQ(ui->Dialogs()[0].result, IDOK);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{108});
    // The target is created before the server is contacted, so a bad target costs no request.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(DocTest, AuthenticationFlowAndTheHostRule) {
    MapHost(u"otherhost");
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest& r) {
        // This is the header that user "ann" and password "secret" produce. Any other value, or
        // none, gets the 401, so a "welcome" proves that the typed login arrived.
        if (r.Header("Authorization") != "Basic YW5uOnNlY3JldA==")
            c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Members\"\r\n"
                   "Content-Length: 6\r\nConnection: close\r\n\r\ndenied");
        else
            c.Send(Page("welcome"));
    });
    ui->QueueDialogScript(DialogScript{143, {}}.Set(1030, u"ann").Set(1031, u"secret").Ok());
    ASSERT_EQ(Open(server.WideUrl("/private.htm")), 1);
    EXPECT_EQ(Last().data, "welcome");
    auto requests = server.Requests();
    // A single Open made both requests: the bare one that met the 401 and the retry after the
    // dialog.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[1].Header("Authorization"), "Basic YW5uOnNlY3JldA==");

    // Further pages of the host send it without asking; another host does not get it.
    ASSERT_EQ(Open(server.WideUrl("/more.htm")), 1);
    EXPECT_EQ(server.Requests().back().Header("Authorization"), "Basic YW5uOnNlY3JldA==");
    EXPECT_EQ(ui->Dialogs().size(), 1u);
    // The other name leads to the same server and port, so only the host name can be what holds
    // the header back.
    std::u16string other = u"http://otherhost:" + AnsiToWide(std::to_string(server.Port())) + u"/";
    EXPECT_EQ(doc->OpenUrl(other, false, nullptr, false, false, nullptr), 0); // prompt cancelled
    EXPECT_FALSE(server.Requests().back().HasHeader("Authorization"));
    EXPECT_EQ(ui->Dialogs().size(), 2u);
    EXPECT_EQ(ui->Dialogs().back().result, IDCANCEL);
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/more.htm")); // the 401 body is not shown
}

TEST_F(DocTest, TheProxysLoginIsOfferedToTheProxys407Only) {
    // The proxy lets through only puser:ppass and asks with 407 otherwise.
    LoopbackServer proxy([](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.Header("Proxy-Authorization") == "Basic cHVzZXI6cHBhc3M=")
            c.Send(Page("proxied"));
        else
            c.Send("HTTP/1.1 407 Proxy Authentication Required\r\n"
                   "Proxy-Authenticate: Basic realm=\"Gate\"\r\nContent-Length: 4\r\n"
                   "Connection: close\r\n\r\ngate");
    });
    MapHost(u"Gatehop");
    g_settings.UseProxy = 1;
    g_settings.ProxyPort = proxy.Port();
    g_settings.ProxyUser = u"old";
    g_settings.ProxyPassword = u"stale";
    // The header is built from the user and password set just above, so this has to follow them.
    BuildProxyAuthorization();
    // A server's login for a realm of the same name, at the very site asked for.
    WriteSiteCredentials(u"Gate", u"http://far.example:80", u"siteuser", u"sitepw");
    // The session is made anew after the proxy settings change, so that the requests below run
    // with them.
    CloseInternetSession();
    ASSERT_TRUE(CreateInternetSession());

    // The prompt offers the proxy's own login; cancelled, nothing is shown.
    ui->QueueDialogScript(DialogScript{143, {}}.Cancel());
    EXPECT_EQ(doc->OpenUrl(u"http://far.example/page.htm", false, nullptr, false, false, nullptr),
              0);
    ASSERT_EQ(ui->Dialogs().size(), 1u);
    // Looking up an id that the dialog never recorded yields an empty string, which fails the
    // comparisons below rather than the lookup.
    std::map<unsigned, std::u16string> offered(ui->Dialogs()[0].values.begin(),
                                               ui->Dialogs()[0].values.end());
    EXPECT_EQ(offered[1032], u"Gate");
    EXPECT_EQ(offered[1030], u"old");
    EXPECT_EQ(offered[1031], u"stale");
    EXPECT_TRUE(view->m_deliveries.empty());

    // Answered: the request goes again with the new login, which is kept as the proxy's.
    ui->QueueDialogScript(DialogScript{143, {}}.Set(1030, u"puser").Set(1031, u"ppass").Ok());
    ASSERT_EQ(Open(u"http://far.example/page.htm"), 1);
    EXPECT_EQ(Last().data, "proxied");
    auto requests = proxy.Requests();
    // The cancelled visit made one request. The second visit made two: one with the old login,
    // answered by 407, and the retry with the new one.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "http://far.example/page.htm");
    EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic b2xkOnN0YWxl"); // old:stale
    EXPECT_EQ(requests[2].Header("Proxy-Authorization"), "Basic cHVzZXI6cHBhc3M=");
    EXPECT_FALSE(requests[2].HasHeader("Authorization"));
    // The setting holds the whole header line with its name, but without a line ending.
    EXPECT_EQ(g_settings.ProxyAuthorization, "Proxy-Authorization: Basic cHVzZXI6cHBhc3M=");
    std::u16string user, password;
    ReadCredentials(kProxyRealm, user, password);
    EXPECT_EQ(user, u"puser");
    EXPECT_EQ(password, u"ppass");
    ReadSiteCredentials(u"Gate", u"http://far.example:80", user, password);
    EXPECT_EQ(user, u"siteuser"); // the server's login stays the server's
}

TEST_F(DocTest, CookiesTakenAndSent) {
    g_settings.AcceptAlways = 1;
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest& r) {
        // The second cookie has a name of 10000 characters. It must neither be stored and sent
        // back nor spoil the ordinary cookie that precedes it.
        c.Send(Page("c", "Set-Cookie: session=abc; path=/\r\nSet-Cookie: " +
                             std::string(10000, 'x') + "=1\r\n"));
    });
    ASSERT_EQ(Open(server.WideUrl("/one.htm")), 1);
    ASSERT_EQ(Open(server.WideUrl("/two.htm")), 1);
    auto requests = server.Requests();
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    EXPECT_EQ(requests[1].Header("Cookie"), "session=abc");
    g_settings.AcceptAlways = 0;
    ASSERT_EQ(Open(server.WideUrl("/three.htm")), 1);
    // Switching the setting off also stops cookies that were stored earlier from being sent.
    EXPECT_FALSE(server.Requests().back().HasHeader("Cookie"));
}

TEST_F(DocTest, LocalFiles) {
    env.WriteFile(env.Root() + "/pages/index.htm", "<html>local</html>");
    ASSERT_EQ(Open(u"file://\\pages\\index.htm"), 1);
    EXPECT_EQ(Last().data, "<html>local</html>");
    // The directory keeps the backslash of the address and ends in a forward slash.
    EXPECT_EQ(doc->m_strBaseDir, u"\\pages/");
    EXPECT_TRUE(GetCacheEntries().empty()); // local files are not cached
    // A relative link resolves in the same directory; a missing file gives 12005.
    EXPECT_EQ(doc->OpenUrl(u"gone.htm", false, nullptr, false, false, nullptr), 0);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{12005});
    EXPECT_EQ(doc->m_strUrl, u"file://\\pages\\index.htm");
}

TEST_F(DocTest, HugeAddressesAreBounded) {
    LoopbackServer server(LoopbackServer::Answer(200, "x"));
    std::u16string url = server.WideUrl("/") + std::u16string(1500, u'a') + u".htm";
    // The address is cut to what the navigation keeps, and that much is still asked for.
    ASSERT_EQ(Open(url), 1);
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string target = server.Requests()[0].target;
    // Where the cut falls depends on the length of the host and port in front, so the target is
    // held between bounds: over 900 characters, under 1000.
    EXPECT_LT(target.size(), 1000u);
    EXPECT_EQ(target.rfind("/" + std::string(900, 'a'), 0), 0u) << target;
    EXPECT_LT(doc->m_strUrl.size(), 1000u);
    EXPECT_EQ(doc->m_strUrl.rfind(server.WideUrl("/aaaa"), 0), 0u);
}
