// What a dialog's OK, a Clear... command or a renewed login changed is on disk at once:
// the program is killed (SIGKILL) right after the change, and the next start has it.
#include "store/cookie_archive.h"
#include "store/cookies.h"
#include "store/favorites.h"
#include "store/history.h"
#include "store/page_cache.h"
#include "support/headless_run.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// Seeds one history entry, one cookie and one cached page, changes settings and stores through a
// single script, then kills the program and reads the registry file and the store files straight
// from disk. No second start is needed here, as the parsers linked into the test show what a next
// run would read.
TEST(ConfirmedChanges, SurviveAKillRightAfterTheDialogsAndClears) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    const std::string store = env.Root() + "/Temp/";
    env.WriteFile(env.Root() + "/page.html", "<html><body><p>page</p></body></html>");
    // An earlier run's stores: history, a lasting cookie and a cached page.
    CUrlList history;
    history.push_back(
        std::make_unique<CUrlEntry>(u"http://127.0.0.1:1/a", u"http://127.0.0.1:1/a"));
    env.WriteFile(store + "vorna.his", SerializeHistory(history));
    std::vector<std::unique_ptr<CCookie>> cookies;
    // The stores name files by device path, so \Temp\c1a2b.coo is Temp/c1a2b.coo under env.Root().
    // The archive entry and the file written below must agree, since a file with a store name that
    // no index names counts as an orphan.
    cookies.push_back(std::make_unique<CCookie>(u"\\Temp\\c1a2b.coo", u"/", u"127.0.0.1", u"A", 1));
    env.WriteFile(store + "vorna.coo", SerializeCookieArchive(cookies));
    env.WriteFile(store + "c1a2b.coo", "A=1");
    std::vector<std::unique_ptr<CCacheEntry>> index;
    index.push_back(
        std::make_unique<CCacheEntry>(u"http://127.0.0.1:1/a", u"\\Temp\\c1a2c.cac", 4));
    env.WriteFile(store + "vorna.cac", SerializeCacheIndex(index));
    env.WriteFile(store + "c1a2c.cac", "body");

    HeadlessRun run(WAVELARK_BINARY, env.Dir() + "/out.txt", env.Root() + "/page.html");
    // Each "msgbox" or "dialog" line gives the answer ahead of the command that raises the
    // question or opens the dialog, so the order within each pair matters.
    ASSERT_TRUE(run.Send("wait 20000\n"
                         // Clear... history (its question answered Yes)
                         "msgbox yes\nclear history\n"
                         // General: start page, no delete questions
                         "dialog 140 set 1001=about:credits check 1011=0 ok\ncommand 32812\n"
                         // Favorites editor: one favorite added
                         "dialog 139 set 1014=http://127.0.0.1:1/fav.html set 1018=Lark "
                         "click 1015 ok\ncommand 32811\n"
                         // Cookies: on, at most 20, the store cleared
                         "msgbox yes\ndialog 145 check 1039=1 set 1040=20 ok\ncommand 32819\n"
                         // Cache: 300 KB, the cache cleared
                         "msgbox yes\ndialog 137 set 1004=300 ok\ncommand 32805\n"
                         // Connection: a time-out of 33 s
                         "dialog 141 set 1025=33 ok\ncommand 32814\n"
                         "wait 20000\nstate 32805\n"));
    // The last script line doubles as a marker: its output means that the changes before it have
    // been made. There is no "quit" in the script, so saving at a normal close cannot account for
    // what is found on disk.
    ASSERT_TRUE(run.WaitForOutput("state 32805 ")) << run.Output();
    std::string out = run.Output();
    run.Kill();
    for (const char* line :
         {"dialog 140 ok", "dialog 139 ok", "dialog 145 ok", "dialog 137 ok", "dialog 141 ok"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;

    std::string registry = env.ReadFile(env.Registry());
    // The registry holds hexadecimal: 20 cookies are 0x14, 33 seconds are 0x21, and 300 KB are
    // stored as 300 * 1000 = 300000 bytes, 0x493e0.
    for (const char* value : {"\"Start\"=\"about:credits\"", "\"ConfirmDelete\"=dword:00000000",
                              "\"AcceptAlways\"=dword:00000001", "\"MaxCookies\"=dword:00000014",
                              "\"Cache Size\"=dword:000493e0", "\"TimeOut\"=dword:00000021"})
        EXPECT_TRUE(Has(registry, value)) << value << "\n" << registry;

    CUrlList favorites, historyLeft;
    ParseFavorites(env.ReadFile(store + "vorna.fav"), favorites);
    // No favorites file was seeded, so this entry can only come from the editor's OK. The check
    // has to stop the test on failure because front() on an empty list is undefined.
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites.front()->m_strTitle, u"Lark");
    EXPECT_EQ(favorites.front()->m_strUrl, u"http://127.0.0.1:1/fav.html");
    ParseHistory(env.ReadFile(store + "vorna.his"), historyLeft);
    EXPECT_TRUE(historyLeft.empty());
    std::vector<std::unique_ptr<CCookie>> cookiesLeft;
    ParseCookieArchive(env.ReadFile(store + "vorna.coo"), cookiesLeft, 100);
    EXPECT_TRUE(cookiesLeft.empty());
    // Clearing has to remove the cookie's own file as well as its archive entry; the same is
    // checked for the cached page below.
    EXPECT_FALSE(std::filesystem::exists(store + "c1a2b.coo"));
    std::vector<std::unique_ptr<CCacheEntry>> indexLeft;
    ParseCacheIndex(env.ReadFile(store + "vorna.cac"), indexLeft);
    EXPECT_TRUE(indexLeft.empty());
    EXPECT_FALSE(std::filesystem::exists(store + "c1a2c.cac"));
}

TEST(ConfirmedChanges, ClearingTheFavoritesSurvivesAKill) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    const std::string store = env.Root() + "/Temp/";
    env.WriteFile(env.Root() + "/page.html", "<html><body><p>page</p></body></html>");
    CUrlList favorites;
    favorites.push_back(std::make_unique<CUrlEntry>(u"http://127.0.0.1:1/f", u"F"));
    env.WriteFile(store + "vorna.fav", SerializeFavorites(favorites));

    HeadlessRun run(WAVELARK_BINARY, env.Dir() + "/out.txt", env.Root() + "/page.html");
    ASSERT_TRUE(run.Send("wait 20000\nmsgbox yes\nclear favorites\nstate 32808\n"));
    ASSERT_TRUE(run.WaitForOutput("state 32808 ")) << run.Output();
    run.Kill();
    CUrlList left;
    ParseFavorites(env.ReadFile(store + "vorna.fav"), left);
    EXPECT_TRUE(left.empty());
    // An empty list alone could also come from a file with no content. Two bytes show that a
    // complete file with a 16-bit count of zero was written.
    EXPECT_EQ(env.ReadFile(store + "vorna.fav").size(), 2u); // the count, 0
}

// Three runs share one environment and one server, so the registry, the stores and the site's
// address carry over from run to run. The first stores the old login, the second replaces it and
// is killed, and the third shows which value reached the disk.
TEST(ConfirmedChanges, ALoginReplacedJustBeforeAKillIsSentAfterTheRestart) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    env.WriteFile(env.Root() + "/page.html", "<html><body><p>page</p></body></html>");
    // A site that keeps its login with a date, and renews it with Max-Age.
    auto page = [](const char* cookie) {
        std::string body = "<html><body><p>here</p></body></html>";
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n";
        // The account page passes null and sets no cookie, so whatever the third run sends must
        // come from the store.
        if (cookie)
            head += std::string("Set-Cookie: ") + cookie + "\r\n";
        return head + "\r\n" + body;
    };
    LoopbackServer server(LoopbackServer::Routes({
        {"/login.html", page("LOGIN=old; Path=/; Expires=Fri, 31 Dec 2100 00:00:00 GMT")},
        {"/renew.html", page("LOGIN=new; Path=/; Max-Age=86400")},
        {"/account.html", page(nullptr)},
    }));
    // Later requests overwrite earlier ones, so the last request for the path decides. The
    // starting text keeps a page that was never requested distinct from one requested with some
    // other cookie.
    auto cookieSentTo = [&](const std::string& path) {
        std::string sent = "(not asked)";
        for (const LoopbackRequest& r : server.Requests())
            if (r.target == path)
                sent = r.Header("Cookie");
        return sent;
    };
    const std::string out = env.Dir() + "/out.txt", local = env.Root() + "/page.html";

    // First run: cookies on, logged in, a clean close.
    {
        HeadlessRun run(WAVELARK_BINARY, out, local);
        // Cookies are switched on only in this run; the later runs rely on that setting having
        // been saved.
        ASSERT_TRUE(run.Send("wait 20000\ndialog 145 check 1039=1 ok\ncommand 32819\n"
                             "url " +
                             server.Url("/login.html") + "\nenter\nwait 20000\nquit\n"));
        EXPECT_EQ(run.Finish(), 0) << run.Output();
    }
    // Second run: the login is renewed, and the program is killed right after.
    {
        HeadlessRun run(WAVELARK_BINARY, out, local);
        ASSERT_TRUE(run.Send("wait 20000\nurl " + server.Url("/renew.html") +
                             "\nenter\nwait 20000\nstate 32805\n"));
        ASSERT_TRUE(run.WaitForOutput("state 32805 ")) << run.Output();
        // The request goes out before the answer renews the login, so it must still carry the old
        // value. This also proves that the second run loaded the first run's cookie, without which
        // the last check would say less.
        EXPECT_EQ(cookieSentTo("/renew.html"), "LOGIN=old") << run.Output();
        run.Kill();
    }
    // Third run: the renewed login is what the site gets.
    {
        HeadlessRun run(WAVELARK_BINARY, out, local);
        ASSERT_TRUE(run.Send("wait 20000\nurl " + server.Url("/account.html") +
                             "\nenter\nwait 20000\nquit\n"));
        EXPECT_EQ(run.Finish(), 0) << run.Output();
    }
    EXPECT_EQ(cookieSentTo("/account.html"), "LOGIN=new");
}
