// The authentication prompt against a loopback server that asks for Basic credentials:
// answered, cancelled, saved and offered again.
#include "transfer_fixture.h"

#include "app/settings.h"
#include "nav/auth.h"
#include "platform/ui_resources.h"

namespace {

// Checks what Authenticate does with a 401 answer. Send makes a request through a connection kept
// in the fixture, Authenticate reads the challenge and runs the prompt, and a queued script plays
// the user. A test therefore queues its script before the call. Results are read from the returned
// number, the header string, the dialog records and the credentials stored under the realm.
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

    // Adds the header before the request goes out. The connection stays in m_connection, so it is
    // still open when the request is returned; the next Send replaces it.
    std::unique_ptr<HttpFile> Send(const std::string& header = {}) {
        m_connection = m_session->GetHttpConnection(u"127.0.0.1", m_server.Port());
        auto request = m_connection->OpenRequest(u"GET", u"/private.htm");
        if (!header.empty())
            request->AddRequestHeaders(header);
        request->SendRequest();
        return request;
    }
    // The status starts at 0, so a query that sets nothing fails a comparison with 200 or 401.
    static uint32_t Status(const HttpFile& request) {
        uint32_t status = 0;
        request.QueryStatusCode(status);
        return status;
    }
    // Gives the first recorded value for the control. The marker at the end tells a control with
    // no record from one whose text was empty.
    std::u16string Value(const DialogRecord& record, unsigned id) {
        for (const auto& [control, value] : record.values)
            if (control == id)
                return value;
        return u"<none>";
    }
    // Declared after m_session, so it is destroyed before the session it came from.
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
    // The script never touches this box, so it is ticked from the start and saving is the default.
    EXPECT_EQ(Value(shown, IDC_AUTH_SAVE), u"1");

    auto second = Send(header);
    EXPECT_EQ(Status(*second), 200u);
    EXPECT_EQ(m_server.Requests().back().Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    char body[16];
    // Room for 16 bytes is offered and 7 come back, the length of "welcome".
    EXPECT_EQ(second->Read(body, sizeof(body)), 7u);

    // Saved under the realm, and offered by the next prompt for it.
    std::u16string user, password;
    ReadCredentials(u"Members", user, password);
    EXPECT_EQ(user, u"user");
    EXPECT_EQ(password, u"secret");
    // The server compares the whole header, so this other one is refused and brings a fresh
    // challenge for the same realm.
    auto third = Send("Authorization: Basic d3Jvbmc6d3Jvbmc=");
    ASSERT_EQ(Status(*third), 401u);
    // The script just presses OK. User, password and header must then come from what the first
    // prompt stored.
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Ok());
    ASSERT_EQ(Authenticate(*third, header), 1);
    EXPECT_EQ(Value(m_headless.Dialogs()[1], IDC_AUTH_USER), u"user");
    EXPECT_EQ(Value(m_headless.Dialogs()[1], IDC_AUTH_PASSWORD), u"secret");
    EXPECT_EQ(header, "Authorization: Basic dXNlcjpzZWNyZXQ=");
}

// Credentials are stored first and another user name is typed, so a prompt that wrote anything on
// Cancel would show. The result is 0 and the caller's header string keeps its old text.
TEST_F(AuthTest, CancelChangesNothing) {
    WriteCredentials(u"Members", u"old", u"pass");
    auto first = Send();
    m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Set(IDC_AUTH_USER, u"new").Cancel());
    std::string header = "unchanged";
    EXPECT_EQ(Authenticate(*first, header), 0);
    EXPECT_EQ(header, "unchanged");
    std::u16string user, password;
    ReadCredentials(u"Members", user, password);
    EXPECT_EQ(user, u"old");
}

// Clearing the box affects storage alone: the header is still built from the typed values, while
// the store keeps the earlier pair.
TEST_F(AuthTest, SaveFlagClearedKeepsTheEarlierCredentials) {
    WriteCredentials(u"Members", u"early", u"one");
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
    ReadCredentials(u"Members", user, password);
    EXPECT_EQ(user, u"early");
    EXPECT_EQ(password, u"one");
}

struct ChallengeCase {
    const char* name;
    std::string challenge;
    std::u16string realm;
};

// The realm is the text after the opening quote. Without quotes it is empty, a missing closing
// quote lets it run to the end, and 5000 characters are cut to 246, both in the dialog and as the
// key for storing.
TEST_F(AuthTest, RealmsOfOddChallenges) {
    const ChallengeCase cases[] = {
        {"without quotes", "Basic realm=Members", u""},
        {"one quote", "Basic realm=\"Open", u"Open"},
        {"5000 bytes", "Basic realm=\"" + std::string(5000, 'r') + "\"", std::u16string(246, u'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's server has one fixed challenge, so each case gets a server of its own that
        // sends the odd header as it stands.
        LoopbackServer server(
            LoopbackServer::Raw("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + c.challenge +
                                "\r\nContent-Length: 0\r\n\r\n"));
        m_connection = m_session->GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = m_connection->OpenRequest(u"GET", u"/");
        request->SendRequest();
        // Clears the previous case's dialog, so that index 0 below is the prompt of this case.
        m_headless.ClearRecords();
        m_headless.QueueDialogScript(DialogScript{IDD_AUTH, {}}.Set(IDC_AUTH_USER, u"u").Ok());
        std::string header;
        ASSERT_EQ(Authenticate(*request, header), 1);
        EXPECT_EQ(Value(m_headless.Dialogs().at(0), IDC_AUTH_REALM), c.realm);
        if (!c.realm.empty()) {
            std::u16string user, password;
            ReadCredentials(c.realm, user, password);
            EXPECT_EQ(user, u"u"); // saved under that realm
        }
    }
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
