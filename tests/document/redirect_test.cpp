// The navigation request across a redirect to another host: the authentication prompt,
// its header and the retry belong to the host that answered 401, and each answer's
// cookies are taken against the address that sent it.
#include "doc_fixture.h"

#include "app/app_values.h"
#include "store/cookies.h"

namespace {

std::string Redirect(const std::string& location, const std::string& extra = {}) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\n" + extra +
           "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string Page(const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

std::string Address(const char* host, const LoopbackServer& server, const char* path) {
    return std::string("http://") + host + ":" + std::to_string(server.Port()) + path;
}

TEST_F(DocTest, AuthenticationAfterARedirectBelongsToTheHostThatAsked) {
    MapHost(u"ahost");
    MapHost(u"bhost");
    LoopbackServer b([](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.Header("Authorization") == "Basic YW5uOnNlY3JldA==")
            c.Send(Page("welcome"));
        else
            c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"B members\"\r\n"
                   "Content-Length: 6\r\nConnection: close\r\n\r\ndenied");
    });
    LoopbackServer a(LoopbackServer::Raw(Redirect(Address("bhost", b, "/private.htm"))));
    ui->QueueDialogScript(DialogScript{143, {}}.Set(1030, u"ann").Set(1031, u"secret").Ok());

    std::u16string start = AnsiToWide(Address("ahost", a, "/start.htm"));
    ASSERT_EQ(Open(start), 1);
    EXPECT_EQ(Last().data, "welcome");
    ASSERT_EQ(ui->Dialogs().size(), 1u);
    bool realmShown = false;
    for (const auto& [id, value] : ui->Dialogs()[0].values)
        realmShown = realmShown || (id == 1032 && value == u"B members");
    EXPECT_TRUE(realmShown);

    // The credentials never went to the host that redirected; the retry went to B.
    for (const LoopbackRequest& r : a.Requests())
        EXPECT_FALSE(r.HasHeader("Authorization"));
    EXPECT_EQ(a.RequestCount(), 1u);
    auto atB = b.Requests();
    ASSERT_EQ(atB.size(), 2u);
    EXPECT_FALSE(atB[0].HasHeader("Authorization"));
    EXPECT_EQ(atB[1].Header("Authorization"), "Basic YW5uOnNlY3JldA==");
    EXPECT_EQ(atB[1].target, "/private.htm");
    // The page is recorded under the address asked for.
    EXPECT_EQ(doc->m_strUrl, start);
}

TEST_F(DocTest, CookiesOfEachAnswerInARedirectChainBelongToItsSender) {
    g_settings.AcceptAlways = 1;
    MapHost(u"ahost");
    MapHost(u"bhost");
    LoopbackServer b(LoopbackServer::Raw(Page("home", "Set-Cookie: b=2; path=/\r\n")));
    LoopbackServer a(LoopbackServer::Raw(
        Redirect(Address("bhost", b, "/home.htm"), "Set-Cookie: a=1; path=/\r\n")));

    ASSERT_EQ(Open(AnsiToWide(Address("ahost", a, "/login.htm"))), 1);
    EXPECT_EQ(Last().data, "home");
    std::string cookie;
    ASSERT_TRUE(BuildCookieHeader(AnsiToWide(Address("ahost", a, "/")), cookie));
    EXPECT_EQ(cookie, "a=1");
    cookie.clear();
    ASSERT_TRUE(BuildCookieHeader(AnsiToWide(Address("bhost", b, "/")), cookie));
    EXPECT_EQ(cookie, "b=2");
}

} // namespace
