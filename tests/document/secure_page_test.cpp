// Secure pages through the navigation request, against a loopback TLS server whose
// authority the test makes: off by default (message 12200), the switch in the
// Connection dialog, the message of a failed verification, Secure cookies, and the
// scheme, host and port rule of the Authorization header.
#include "doc_fixture.h"

#include "app/connection_dlg.h"
#include "app/secure_settings.h"
#include "nav/secure_http.h"
#include "res/strings.h"
#include "store/cookies.h"
#include "support/test_pki.h"
#include "support/tls_server.h"

namespace {

// The authority is made on first use and then shared by the tests of this process. The root file
// that SetUp writes and the certificates the servers present must come from the same one.
TestPki& Pki() {
    static TestPki pki;
    return pki;
}

std::string Page(const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

TlsServer::Handler Serve(const std::string& body) {
    // The body is captured by value because the handler is called long after the argument is gone.
    return [body](const LoopbackRequest&) { return Page(body); };
}

// SetUp makes the test authority known through the settings but leaves secure pages off, so each
// test chooses how they are switched on: by TurnOn, by the dialog, or not at all.
class SecurePageTest : public DocTest {
  protected:
    void SetUp() override {
        DocTest::SetUp();
        env.WriteFile(env.HostPath("\\certs\\ca.pem"), Pki().RootPem());
        g_settings.SecureCaFile = u"\\certs\\ca.pem";
    }
    // The session already exists when a test calls this, so changing the setting is followed by
    // applying it to that session.
    void TurnOn() {
        g_settings.SecureHttp = 1;
        ApplySecureSettings(*GetInternetSession());
    }
    // Saves the settings, reloads the registry and returns the text of its file, so tests see what
    // was really written and not the values in memory.
    std::string StoredRegistry() {
        SaveSettings();
        RegistryReload();
        return env.ReadFile(env.Registry());
    }
};

} // namespace

TEST_F(SecurePageTest, OffByDefaultHttpsIsRefusedWith12200) {
    TlsServer server(Pki().Server({}), Serve("secure page"));
    EXPECT_EQ(g_settings.SecureHttp, 0u);
    EXPECT_EQ(Open(server.WideUrl("/a.htm")), 0);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_REFUSED_HTTPS});
    // The refusal comes before any network work: not even a connection is opened, let alone a
    // handshake.
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_TRUE(view->m_deliveries.empty());
    // A run that never used the setting leaves no trace of it in the registry file.
    EXPECT_EQ(StoredRegistry().find("SecureHttp"), std::string::npos);
}

TEST_F(SecurePageTest, TheConnectionDialogSwitchesSecurePagesOnAndOff) {
    TlsServer server(Pki().Server({}), Serve("secure page"));
    // TurnOn is not used here on purpose: accepting the dialog must by itself make the running
    // session take https addresses.
    ui->QueueDialogScript(DialogScript{IDD_CONNECTION, {}}.Check(IDC_CONN_SECURE, true).Ok());
    OnConfigureConnection();
    EXPECT_EQ(g_settings.SecureHttp, 1u);
    ASSERT_EQ(Open(server.WideUrl("/a.htm")), 1);
    EXPECT_EQ(Last().message, WM_TRANSFER_DONE);
    EXPECT_EQ(Last().data, "secure page");
    EXPECT_EQ(doc->m_strUrl, server.WideUrl("/a.htm"));
    EXPECT_TRUE(BoxIds().empty());
    EXPECT_NE(StoredRegistry().find("\"SecureHttp\"=dword:00000001"), std::string::npos);

    // The dialog shows the setting as it is; unchecked, https is refused again.
    ui->QueueDialogScript(DialogScript{IDD_CONNECTION, {}}.Check(IDC_CONN_SECURE, false).Ok());
    OnConfigureConnection();
    ASSERT_FALSE(ui->Dialogs().empty());
    bool shownChecked = false;
    for (const auto& [id, value] : ui->Dialogs()[0].values)
        shownChecked = shownChecked || (id == IDC_CONN_SECURE && value == u"1");
    EXPECT_TRUE(shownChecked);
    EXPECT_EQ(g_settings.SecureHttp, 0u);
    EXPECT_EQ(Open(server.WideUrl("/b.htm")), 0);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_REFUSED_HTTPS});
    // Only the first page reached the server; the refused /b.htm adds no request.
    EXPECT_EQ(server.Requests().size(), 1u);
    // Once the setting has been used, switching it off is stored as an explicit zero, unlike a run
    // that never touched it.
    EXPECT_NE(StoredRegistry().find("\"SecureHttp\"=dword:00000000"), std::string::npos);
}

TEST_F(SecurePageTest, FailedVerificationNamesHostAndReasonAndFetchesNothing) {
    using Signer = ServerCertOptions::Signer;
    // Each case spoils one thing in an otherwise good certificate (dates, signer, names, or the
    // missing intermediate) and pairs it with the reason the message must give.
    struct Case {
        ServerCertOptions cert;
        unsigned reason;
    } cases[] = {
        {{.notBeforeDays = -30, .notAfterDays = -1}, IDS_SECURE_DATE},
        {{.signer = Signer::Self}, IDS_SECURE_SELF_SIGNED},
        {{.names = {"DNS:elsewhere.test"}}, IDS_SECURE_HOST},
        {{.signer = Signer::Intermediate, .sendIntermediate = false}, IDS_SECURE_UNTRUSTED},
    };
    TurnOn();
    LoopbackServer plain(LoopbackServer::Answer(200, "first page"));
    // A first page has to be shown, so that there is an address each failed navigation must leave
    // in place.
    ASSERT_EQ(Open(plain.WideUrl("/first.htm")), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ui->ClearRecords();
        std::size_t deliveries = view->m_deliveries.size();
        TlsServer server(Pki().Server(c.cert), Serve("must not be shown"));
        EXPECT_EQ(Open(server.WideUrl("/a.htm")), 0);
        // This must stop the test on a mismatch, because the next line reads the first box.
        ASSERT_EQ(BoxIds(), std::vector<unsigned>{IDS_SECURE_FAILED});
        const std::u16string& text = ui->MessageBoxes()[0].text;
        EXPECT_NE(text.find(u"127.0.0.1"), std::u16string::npos) << WideToAnsi(text);
        EXPECT_NE(text.find(LoadStringResource(c.reason)), std::u16string::npos);
        // The check happens in the handshake, so the request itself, with its path and headers, is
        // never sent.
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_EQ(view->m_deliveries.size(), deliveries);
        EXPECT_EQ(doc->m_strUrl, plain.WideUrl("/first.htm"));
    }
    // A handshake that stalls ends after TimeOut with the timeout message.
    g_settings.TimeOut = 1;
    CloseInternetSession();
    // The new session gets the shorter time limit. It must also take up SecureHttp without another
    // TurnOn, or the box below would be the refusal of https and not the timeout.
    ASSERT_TRUE(CreateInternetSession());
    ui->ClearRecords();
    auto stalling = TlsServer::Stalling();
    EXPECT_EQ(Open(AnsiToWide(stalling->Url("/slow.htm"))), 0);
    EXPECT_EQ(BoxIds(), std::vector<unsigned>{ERROR_INTERNET_TIMEOUT});
}

TEST_F(SecurePageTest, SecureCookiesGoOnlyToHttps) {
    g_settings.AcceptAlways = 1;
    TurnOn();
    TlsServer secure(Pki().Server({}), [](const LoopbackRequest& r) {
        return Page("ok", "Set-Cookie: S=1; path=/; Secure\r\nSet-Cookie: P=2; path=/\r\n");
    });
    LoopbackServer plain(LoopbackServer::Answer(200, "plain"));
    ASSERT_EQ(Open(secure.WideUrl("/login.htm")), 1);
    // Both cookies are stored, so the missing S on the plain page is a decision made when sending,
    // not when taking.
    ASSERT_EQ(GetCookieCount(), 2);
    ASSERT_EQ(Open(plain.WideUrl("/page.htm")), 1);
    ASSERT_EQ(Open(secure.WideUrl("/again.htm")), 1);
    // The plain server has the same host and another port. P arrives there, so the port does not
    // separate cookies, and only the Secure mark keeps S back.
    EXPECT_EQ(plain.Requests().back().Header("Cookie"), "P=2");
    EXPECT_EQ(secure.Requests().back().Header("Cookie"), "S=1; P=2");
}

TEST_F(SecurePageTest, AuthorizationGoesOnlyToTheSchemeHostAndPortItWasBuiltFor) {
    TurnOn();
    auto members = [](const LoopbackRequest& r) {
        // Both returns must have the same type for the lambda to compile, hence the explicit
        // std::string around the literal.
        if (r.Header("Authorization") != "Basic YW5uOnNlY3JldA==")
            return std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic "
                               "realm=\"Members\"\r\nContent-Length: 6\r\nConnection: "
                               "close\r\n\r\ndenied");
        return Page("welcome");
    };
    // Held by pointer so that it can be ended in the middle of the test, when its port is needed
    // again. The port number is saved beforehand.
    auto secure = std::make_unique<TlsServer>(Pki().Server({}), members);
    const uint16_t port = secure->Port();
    ui->QueueDialogScript(DialogScript{143, {}}.Set(1030, u"ann").Set(1031, u"secret").Ok());
    ASSERT_EQ(Open(secure->WideUrl("/private.htm")), 1);
    EXPECT_EQ(Last().data, "welcome");
    ASSERT_EQ(Open(secure->WideUrl("/more.htm")), 1);
    EXPECT_EQ(Last().data, "welcome");
    // The first page took two requests, the 401 and its retry, and the second page took one, since
    // the login was sent without being asked for.
    EXPECT_EQ(secure->Requests().size(), 3u);

    // Another port of the same host.
    TlsServer other(Pki().Server({}), [](const LoopbackRequest&) { return Page("other"); });
    // This server never asks for a login, so a header in its request could only have been sent
    // unasked.
    ASSERT_EQ(Open(other.WideUrl("/x.htm")), 1);
    EXPECT_FALSE(other.Requests().back().HasHeader("Authorization"));

    // The same host and port in the clear: a plain server now listens on the port the
    // header was built for over https.
    secure.reset();
    LoopbackServer plain(LoopbackServer::Answer(200, "plain"), port);
    ASSERT_EQ(Open(AnsiToWide("http://127.0.0.1:" + std::to_string(port) + "/x.htm")), 1);
    ASSERT_EQ(plain.RequestCount(), 1u);
    EXPECT_FALSE(plain.Requests()[0].HasHeader("Authorization"));
}

TEST_F(SecurePageTest, ASecurePageKeepsItsRelativeAddressesSecureAndShowsHttpImages) {
    TurnOn();
    TlsServer secure(Pki().Server({}), Serve("<img src=a.gif>"));
    LoopbackServer images(LoopbackServer::Answer(200, "GIF89a-bytes"));
    ASSERT_EQ(Open(secure.WideUrl("/dir/page.htm")), 1);
    // The relative address is resolved against the page now shown, so the page must be open first;
    // scheme, port and directory all come from it.
    EXPECT_EQ(doc->ResolveUrl(u"a.gif"), secure.WideUrl("/dir/a.gif"));
    // An http image on the https page is fetched and delivered like any image.
    uint32_t length = 0;
    std::size_t before = view->m_deliveries.size();
    ASSERT_EQ(doc->OpenUrl(images.WideUrl("/pic.gif"), true, &length, false, false, nullptr), 1);
    PumpUntil([&] { return view->m_deliveries.size() > before; });
    EXPECT_EQ(Last().message, WM_TRANSFER_DONE);
    EXPECT_EQ(Last().data, "GIF89a-bytes");
    EXPECT_TRUE(BoxIds().empty());
}

TEST_F(SecurePageTest, ARedirectToAServerThatFailsNamesThatServer) {
    TurnOn();
    MapHost(u"secure.test");
    // The certificate is signed by the known authority but made out to other.test, while the
    // redirect leads to secure.test, so only the host name fails.
    TlsServer secure(Pki().Server({.names = {"DNS:other.test"}}), Serve("must not be shown"));
    LoopbackServer plain(LoopbackServer::Answer(
        302, "moved",
        "Location: https://secure.test:" + std::to_string(secure.Port()) + "/x.htm\r\n"));
    EXPECT_EQ(Open(plain.WideUrl("/start.htm")), 0);
    ASSERT_EQ(BoxIds(), std::vector<unsigned>{IDS_SECURE_FAILED});
    EXPECT_NE(ui->MessageBoxes()[0].text.find(u"secure.test"), std::u16string::npos);
    EXPECT_TRUE(secure.Requests().empty());
}
