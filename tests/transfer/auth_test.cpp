// The authentication prompt against loopback servers that ask for Basic credentials:
// answered, cancelled, saved and offered again, only to the site the login was typed for.
#include "transfer_fixture.h"

#include "app/settings.h"
#include "nav/auth.h"
#include "platform/message_box.h"
#include "platform/ui_resources.h"
#include "res/strings.h"

namespace {

class AuthTest : public TransferTest {
  protected:
    // 401 until the request carries the header for user:secret.
    LoopbackServer m_server{[](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.Header("Authorization") == "Basic dXNlcjpzZWNyZXQ=")
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nwelcome");
        else
            c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Members\"\r\n"
                   "Content-Length: 6\r\n\r\ndenied");
    }};
    std::unique_ptr<InternetSession> m_session = MakeSession();

    std::u16string Site() const { return Site(m_server); }
    static std::u16string Site(const LoopbackServer& server) {
        return u"http://127.0.0.1:" + AnsiToWide(std::to_string(server.Port()));
    }

    std::unique_ptr<HttpFile> Send(const std::string& header = {}) {
        return SendTo(m_server, header);
    }
    std::unique_ptr<HttpFile> SendTo(const LoopbackServer& server, const std::string& header = {}) {
        m_connection = m_session->GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = m_connection->OpenRequest(u"GET", u"/private.htm");
        if (!header.empty())
            request->AddRequestHeaders(header);
        request->SendRequest();
        return request;
    }
    static uint32_t Status(const HttpFile& request) {
        uint32_t status = 0;
        request.QueryStatusCode(status);
        return status;
    }
    std::u16string Value(const DialogRecord& record, unsigned id) {
        for (const auto& [control, value] : record.values)
            if (control == id)
                return value;
        return u"<none>";
    }
    std::unique_ptr<HttpConnection> m_connection;
};

TEST_F(AuthTest, PromptAnsweredSendsTheRequestAgainWithTheHeader) {
    auto first = Send();
    ASSERT_EQ(Status(*first), 401u);
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}
                                     .Set(IDC_AUTH_USER, u"user")
                                     .Set(IDC_AUTH_PASSWORD, u"secret")
                                     .Ok());
    std::string header;
    ASSERT_EQ(Authenticate(*first, header), 1);
    EXPECT_EQ(header, "Authorization: Basic dXNlcjpzZWNyZXQ=");
    ASSERT_EQ(m_headless.Dialogs().size(), 1u);
    const DialogRecord& shown = m_headless.Dialogs()[0];
    EXPECT_EQ(shown.templateId, IDD_AUTH);
    EXPECT_EQ(shown.caption, u"Authentication");
    EXPECT_EQ(Value(shown, IDC_AUTH_REALM), u"Members");
    EXPECT_EQ(Value(shown, IDC_AUTH_SAVE), u"1");

    auto second = Send(header);
    EXPECT_EQ(Status(*second), 200u);
    EXPECT_EQ(m_server.Requests().back().Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    char body[16];
    EXPECT_EQ(second->Read(body, sizeof(body)), 7u);

    // Saved under the realm for this site, and offered by the next prompt for it there.
    std::u16string user, password;
    EXPECT_TRUE(ReadSiteCredentials(u"Members", Site(), user, password));
    EXPECT_EQ(user, u"user");
    EXPECT_EQ(password, u"secret");
    auto third = Send("Authorization: Basic d3Jvbmc6d3Jvbmc=");
    ASSERT_EQ(Status(*third), 401u);
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Ok());
    ASSERT_EQ(Authenticate(*third, header), 1);
    EXPECT_EQ(Value(m_headless.Dialogs()[1], IDC_AUTH_USER), u"user");
    EXPECT_EQ(Value(m_headless.Dialogs()[1], IDC_AUTH_PASSWORD), u"secret");
    EXPECT_EQ(header, "Authorization: Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(AuthTest, CancelChangesNothing) {
    WriteSiteCredentials(u"Members", Site(), u"old", u"pass");
    auto first = Send();
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Set(IDC_AUTH_USER, u"new").Cancel());
    std::string header = "unchanged";
    EXPECT_EQ(Authenticate(*first, header), 0);
    EXPECT_EQ(header, "unchanged");
    std::u16string user, password;
    ReadSiteCredentials(u"Members", Site(), user, password);
    EXPECT_EQ(user, u"old");
}

TEST_F(AuthTest, SaveFlagClearedKeepsTheEarlierCredentials) {
    WriteSiteCredentials(u"Members", Site(), u"early", u"one");
    auto first = Send();
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}
                                     .Set(IDC_AUTH_USER, u"user")
                                     .Set(IDC_AUTH_PASSWORD, u"secret")
                                     .Check(IDC_AUTH_SAVE, false)
                                     .Ok());
    std::string header;
    ASSERT_EQ(Authenticate(*first, header), 1);
    EXPECT_EQ(header, "Authorization: Basic dXNlcjpzZWNyZXQ=");
    std::u16string user, password;
    ReadSiteCredentials(u"Members", Site(), user, password);
    EXPECT_EQ(user, u"early");
    EXPECT_EQ(password, u"one");
}

struct ChallengeCase {
    const char* name;
    std::string challenge;
    std::u16string realm;
};

TEST_F(AuthTest, RealmsOfOddChallenges) {
    const ChallengeCase cases[] = {
        {"without quotes", "Basic realm=Members", u""},
        {"one quote", "Basic realm=\"Open", u"Open"},
        {"5000 bytes", "Basic realm=\"" + std::string(5000, 'r') + "\"", std::u16string(246, u'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(
            LoopbackServer::Raw("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + c.challenge +
                                "\r\nContent-Length: 0\r\n\r\n"));
        m_connection = m_session->GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = m_connection->OpenRequest(u"GET", u"/");
        request->SendRequest();
        m_headless.ClearRecords();
        m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Set(IDC_AUTH_USER, u"u").Ok());
        std::string header;
        ASSERT_EQ(Authenticate(*request, header), 1);
        EXPECT_EQ(Value(m_headless.Dialogs().at(0), IDC_AUTH_REALM), c.realm);
        std::u16string user, password;
        EXPECT_TRUE(ReadSiteCredentials(c.realm, Site(server), user, password));
        EXPECT_EQ(user, u"u"); // saved under that realm, the empty one too
    }
}

// What the prompt offers: its user name and password fields, and the message boxes shown
// before it.
struct Offered {
    std::u16string user, password;
    std::size_t boxes = 0;
};

class SiteLoginTest : public AuthTest {
  protected:
    // A second site naming the same realm: another port of loopback.
    LoopbackServer m_other{[](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Members\"\r\n"
               "Content-Length: 0\r\n\r\n");
    }};
    // A server whose realm is called "Proxy", as the proxy's login is.
    LoopbackServer m_proxyNamed{[](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Proxy\"\r\n"
               "Content-Length: 0\r\n\r\n");
    }};

    // A 401 of `server`, answered by the prompt with `script` (cancelled when it is empty).
    Offered Prompt(const LoopbackServer& server, DialogScript script = DialogScript{IDD_AUTH, {}}) {
        auto request = SendTo(server);
        EXPECT_EQ(Status(*request), 401u);
        m_headless.ClearRecords();
        m_headless.QueueDialogScript(std::move(script));
        std::string header;
        Authenticate(*request, header);
        Offered offered;
        offered.boxes = m_headless.MessageBoxes().size();
        if (!m_headless.Dialogs().empty()) {
            offered.user = Value(m_headless.Dialogs()[0], IDC_AUTH_USER);
            offered.password = Value(m_headless.Dialogs()[0], IDC_AUTH_PASSWORD);
        }
        return offered;
    }
    static DialogScript Typed(const std::u16string& user, const std::u16string& password) {
        return DialogScript{IDD_AUTH, {}}
            .Set(IDC_AUTH_USER, user)
            .Set(IDC_AUTH_PASSWORD, password)
            .Ok();
    }
};

TEST_F(SiteLoginTest, ALoginIsOfferedOnlyToTheSiteItWasTypedFor) {
    Prompt(m_server, Typed(u"user", u"secret"));
    // The other site names the same realm: its prompt comes empty, and what is typed
    // there is kept apart.
    Offered other = Prompt(m_other, Typed(u"bob", u"b0b"));
    EXPECT_EQ(other.user, u"bob"); // as typed, nothing prefilled under it
    EXPECT_EQ(other.boxes, 0u);
    Offered there = Prompt(m_other, DialogScript{IDD_AUTH, {}}.Cancel());
    EXPECT_EQ(there.user, u"bob");
    EXPECT_EQ(there.password, u"b0b");
    Offered first = Prompt(m_server, DialogScript{IDD_AUTH, {}}.Cancel());
    EXPECT_EQ(first.user, u"user");
    EXPECT_EQ(first.password, u"secret");
    // A login that was never saved anywhere is offered nowhere.
    RegistryReload();
    std::u16string user, password;
    EXPECT_FALSE(ReadSiteCredentials(
        u"Members", u"https://127.0.0.1:" + AnsiToWide(std::to_string(m_server.Port())), user,
        password));
    EXPECT_EQ(user, u"");
    // The registry file names the sites, and holds no password as plain text.
    std::string file = m_env.ReadFile(m_env.Registry());
    EXPECT_NE(file.find(WideToAnsi(Site(m_server))), std::string::npos) << file;
    EXPECT_NE(file.find(WideToAnsi(Site(m_other))), std::string::npos) << file;
    EXPECT_EQ(file.find("secret"), std::string::npos);
    EXPECT_EQ(file.find("b0b"), std::string::npos);
}

TEST_F(SiteLoginTest, AnOlderLoginWithoutASiteIsOfferedOnceConfirmedAndIsThenBound) {
    // As an older version saved it: under the realm alone.
    WriteCredentials(u"Members", u"old", u"pw0");
    // Refused: nothing is offered, and the login stays as it was for the next time.
    m_headless.QueueMessageBoxAnswer(IDNO);
    Offered refused = Prompt(m_server, DialogScript{IDD_AUTH, {}}.Cancel());
    EXPECT_EQ(refused.boxes, 1u);
    EXPECT_EQ(refused.user, u"");
    EXPECT_EQ(refused.password, u"");
    EXPECT_TRUE(HasUnboundCredentials(u"Members"));
    // Agreed: offered, and bound to this site from now on.
    m_headless.QueueMessageBoxAnswer(IDYES);
    auto request = Send();
    m_headless.ClearRecords();
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Cancel());
    std::string header;
    Authenticate(*request, header);
    ASSERT_EQ(m_headless.MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = m_headless.MessageBoxes()[0];
    EXPECT_EQ(box.stringId, IDS_AUTH_UNBOUND);
    EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION);
    // The box names the realm and the site, never the password.
    EXPECT_NE(box.text.find(u"\"Members\""), std::u16string::npos);
    EXPECT_NE(box.text.find(Site()), std::u16string::npos) << WideToAnsi(box.text);
    EXPECT_EQ(box.text.find(u"pw0"), std::u16string::npos);
    EXPECT_EQ(Value(m_headless.Dialogs().at(0), IDC_AUTH_USER), u"old");
    EXPECT_EQ(Value(m_headless.Dialogs().at(0), IDC_AUTH_PASSWORD), u"pw0");
    EXPECT_FALSE(HasUnboundCredentials(u"Members"));
    // The same site: offered at once, without asking again. Another site: nothing.
    Offered again = Prompt(m_server, DialogScript{IDD_AUTH, {}}.Cancel());
    EXPECT_EQ(again.boxes, 0u);
    EXPECT_EQ(again.user, u"old");
    EXPECT_EQ(again.password, u"pw0");
    Offered other = Prompt(m_other, DialogScript{IDD_AUTH, {}}.Cancel());
    EXPECT_EQ(other.boxes, 0u);
    EXPECT_EQ(other.user, u"");
    EXPECT_EQ(other.password, u"");
    // The binding is in the file, so it holds for the next run.
    RegistryReload();
    std::u16string user, password;
    EXPECT_TRUE(ReadSiteCredentials(u"Members", Site(), user, password));
    EXPECT_EQ(password, u"pw0");
}

TEST_F(SiteLoginTest, TheProxysLoginIsNeverOfferedToAServerRealmNamedProxy) {
    WriteCredentials(kProxyRealm, u"puser", u"ppass");
    Offered offered = Prompt(m_proxyNamed, DialogScript{IDD_AUTH, {}}.Cancel());
    EXPECT_EQ(offered.boxes, 0u); // not even asked about
    EXPECT_EQ(offered.user, u"");
    EXPECT_EQ(offered.password, u"");
    Prompt(m_proxyNamed, Typed(u"site", u"s1te"));
    // The server's login is kept for that server; the proxy's stays the proxy's.
    std::u16string user, password;
    ReadCredentials(kProxyRealm, user, password);
    EXPECT_EQ(user, u"puser");
    EXPECT_EQ(password, u"ppass");
    Offered again = Prompt(m_proxyNamed, DialogScript{IDD_AUTH, {}}.Cancel());
    EXPECT_EQ(again.user, u"site");
    EXPECT_EQ(again.password, u"s1te");
}

TEST(LoginSiteTest, SchemeHostAndPortNameTheSite) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"http://127.0.0.1:8080/a/b?c", u"http://127.0.0.1:8080"},
        {u"http://Example.ORG/", u"http://example.org:80"},
        {u"https://example.org/x", u"https://example.org:443"},
        {u"https://example.org:80/x", u"https://example.org:80"},
        {u"http://user:pw@example.org:81/", u"http://example.org:81"},
        {u"ftp://example.org/", u""},
        {u"no address", u""},
    };
    for (const auto& [address, site] : cases)
        EXPECT_EQ(LoginSite(address), site) << WideToAnsi(address);
}

// With nothing typed and nothing stored, OK still counts as an answer. Basic credentials join user
// and password with a colon, so the encoded part is not empty even here.
TEST_F(AuthTest, EmptyCredentialsStillMakeAHeader) {
    auto first = Send();
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Ok());
    std::string header;
    ASSERT_EQ(Authenticate(*first, header), 1);
    EXPECT_EQ(header, "Authorization: Basic Og==");
}

TEST_F(AuthTest, PromptTemplateMasksThePassword) {
    const DialogTemplate* tmpl = FindDialogTemplate(IDD_AUTH);
    ASSERT_NE(tmpl, nullptr);
    // Both flags start false, so a control missing from the template fails the test just as a
    // missing style does.
    bool masked = false, readOnlyRealm = false;
    for (const auto& control : tmpl->controls) {
        if (control.id == IDC_AUTH_PASSWORD)
            masked = control.style & StylePassword;
        if (control.id == IDC_AUTH_REALM)
            readOnlyRealm = control.style & StyleReadOnly;
    }
    EXPECT_TRUE(masked);
    EXPECT_TRUE(readOnlyRealm);
}

} // namespace
