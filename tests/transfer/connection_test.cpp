// The Connection command: the dialog's enabling rule and ranges, the address check,
// the host-table entry, the new session, and the proxy reached by it.
#include "transfer_fixture.h"

#include "app/connection_dlg.h"
#include "app/session.h"
#include "app/settings.h"
#include "platform/message_box.h"
#include "res/strings.h"

namespace {

// Runs OnConfigureConnection against a scripted dialog and checks its three effects: g_settings,
// the host-table entry in the registry, and the session given by GetInternetSession. Each test
// starts from default settings and an open session, so a changed value or session pointer shows
// what the command did. The last tests drive the dialog object directly, send a request through
// the new proxy, and replace the session during a transfer.
class ConnectionTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        // The defaults come back before the session is created, so that settings left by an
        // earlier test cannot shape it.
        SetDefaultSettings();
        ASSERT_TRUE(CreateInternetSession());
    }
    void TearDown() override {
        CloseInternetSession();
        SetDefaultSettings();
        TransferTest::TearDown();
    }
    // Reads the address bytes stored for the proxy's host name. A missing key, a missing value and
    // a value that is not binary all give an empty vector, which the tests read as no entry.
    static std::vector<uint8_t> HostEntry() {
        RegKey key = nullptr;
        if (RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\Gatehop", false, &key) !=
            REG_OK)
            return {};
        uint8_t bytes[8] = {};
        // The size goes in as the room in the buffer and comes back as the bytes stored, 4 for an
        // address such as 10.0.0.1.
        uint32_t size = sizeof(bytes), type = 0;
        long rc = RegQueryValue(key, u"Ipaddr", &type, bytes, &size);
        // Closed before the result is looked at, so the key is released on the failing path too.
        RegCloseKey(key);
        if (rc != REG_OK || type != REG_BINARY)
            return {};
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    // Fills in the whole dialog but presses no button; the caller adds Ok or Cancel. The check box
    // comes first because the proxy fields are disabled while it is clear. The timeout of 30
    // differs from the default of 20, so a test can tell whether it was taken.
    static DialogScript Proxy(const std::u16string& address, const std::u16string& port) {
        DialogScript script{IDD_CONNECTION, {}};
        script.Check(IDC_CONN_USE_PROXY, true)
            .Set(IDC_CONN_ADDRESS, address)
            .Set(IDC_CONN_PORT, port)
            .Set(IDC_CONN_USER, u"puser")
            .Set(IDC_CONN_PASSWORD, u"ppass")
            .Set(IDC_CONN_TIMEOUT, u"30");
        return script;
    }
};

TEST_F(ConnectionTest, ProxyOnWritesTheHostTableAndMakesANewSession) {
    CWavelarkSession* before = GetInternetSession();
    m_headless.QueueDialogScript(Proxy(u"10.0.0.1", u"8080").Ok());
    OnConfigureConnection();
    EXPECT_EQ(HostEntry(), (std::vector<uint8_t>{0x0A, 0x00, 0x00, 0x01}));
    ASSERT_NE(GetInternetSession(), nullptr);
    EXPECT_NE(GetInternetSession(), before);
    // The session is given the host-table name and the port, not the typed address; the address is
    // found through the entry checked above.
    EXPECT_EQ(GetInternetSession()->GetProxyName(), u"Gatehop:8080");
    uint32_t timeout = 0;
    GetInternetSession()->QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
    // The dialog takes seconds and the session option holds milliseconds: 30 becomes 30000.
    EXPECT_EQ(timeout, 30000u);
    EXPECT_EQ(g_settings.UseProxy, 1u);
    EXPECT_EQ(g_settings.ProxyPort, 8080);
    EXPECT_EQ(g_settings.ProxyUser, u"puser");
    EXPECT_EQ(g_settings.ProxyPassword, u"ppass");
    EXPECT_EQ(g_settings.ProxyAddress, u"10.0.0.1");
    EXPECT_EQ(g_settings.ProxyAuthorization, "Proxy-Authorization: Basic cHVzZXI6cHBhc3M=");
}

// Each number is cut to one byte: 300 is 0x12C, which leaves 0x2C (44). The settings keep the text
// as it was typed.
TEST_F(ConnectionTest, NumbersAbove255KeepTheirLowBits) {
    m_headless.QueueDialogScript(Proxy(u"10.0.0.300", u"80").Ok());
    OnConfigureConnection();
    EXPECT_EQ(HostEntry(), (std::vector<uint8_t>{0x0A, 0x00, 0x00, 0x2C}));
    EXPECT_EQ(g_settings.ProxyAddress, u"10.0.0.300");
}

TEST_F(ConnectionTest, AddressWithoutFourNumbersIsRefused) {
    // One address has no numbers at all, the other is a single run of 40 digits without dots.
    for (std::u16string address : {std::u16string(u"proxy.example"), std::u16string(40, u'1')}) {
        SetDefaultSettings();
        CWavelarkSession* before = GetInternetSession();
        m_headless.ClearRecords();
        m_headless.QueueDialogScript(Proxy(address, u"8080").Ok());
        OnConfigureConnection();
        EXPECT_EQ(BoxIds(), std::vector<unsigned>{IDS_ERROR_INVALID_PROXY});
        EXPECT_EQ(g_settings.UseProxy, 0u);
        EXPECT_EQ(GetInternetSession(), before);
        EXPECT_EQ(g_settings.ProxyPort, 80); // port, user and password not taken
        EXPECT_EQ(g_settings.ProxyUser, u"");
        // The timeout is not part of the refusal: the typed 30 has replaced the default of 20
        // although the proxy values were dropped.
        EXPECT_EQ(g_settings.TimeOut, 30);
        EXPECT_TRUE(HostEntry().empty());
    }
}

TEST_F(ConnectionTest, ProxyOffDiscardsTheTypedValuesButMakesANewSession) {
    g_settings.ProxyUser = u"kept";
    g_settings.ProxyPort = 3128;
    CWavelarkSession* before = GetInternetSession();
    DialogScript script{IDD_CONNECTION, {}};
    // The box is ticked so that the fields can be typed in, then cleared before OK. The typed user
    // and port must not replace the values set above.
    script.Check(IDC_CONN_USE_PROXY, true)
        .Set(IDC_CONN_USER, u"typed")
        .Set(IDC_CONN_PORT, u"9000")
        .Check(IDC_CONN_USE_PROXY, false)
        .Ok();
    m_headless.QueueDialogScript(script);
    OnConfigureConnection();
    EXPECT_NE(GetInternetSession(), before);
    EXPECT_EQ(GetInternetSession()->GetAccessType(), INTERNET_OPEN_TYPE_PRECONFIG);
    EXPECT_EQ(g_settings.ProxyUser, u"kept");
    EXPECT_EQ(g_settings.ProxyPort, 3128);
    EXPECT_TRUE(HostEntry().empty());
}

TEST_F(ConnectionTest, CancelChangesNothing) {
    CWavelarkSession* before = GetInternetSession();
    m_headless.QueueDialogScript(Proxy(u"10.0.0.1", u"8080").Cancel());
    OnConfigureConnection();
    EXPECT_EQ(GetInternetSession(), before);
    EXPECT_EQ(g_settings.UseProxy, 0u);
    EXPECT_EQ(g_settings.TimeOut, 20);
}

// In each case OK is refused with one message and the dialog stays open, so the Cancel that
// follows is what ends it. The cases show timeouts of 0 and 121 and ports of 0 and 10000 falling
// outside the ranges, and text that is no number being refused as well.
TEST_F(ConnectionTest, RangesKeepTheDialogOpen) {
    struct Case {
        unsigned id;
        std::u16string value;
    } cases[] = {{IDC_CONN_TIMEOUT, u"0"},
                 {IDC_CONN_TIMEOUT, u"121"},
                 {IDC_CONN_PORT, u"0"},
                 {IDC_CONN_PORT, u"10000"},
                 {IDC_CONN_TIMEOUT, u"abc"}};
    for (const auto& c : cases) {
        m_headless.ClearRecords();
        DialogScript script = Proxy(u"10.0.0.1", u"8080");
        // Overwrites the one good value that Proxy typed, so the other fields cannot be the cause
        // of the message.
        script.Set(c.id, c.value).Ok().Cancel();
        m_headless.QueueDialogScript(script);
        OnConfigureConnection();
        EXPECT_EQ(m_headless.Dialogs().at(0).result, IDCANCEL);
        EXPECT_EQ(m_headless.MessageBoxes().size(), 1u); // the range message
        EXPECT_EQ(g_settings.UseProxy, 0u);
    }
    EXPECT_TRUE(HostEntry().empty());
}

TEST_F(ConnectionTest, ProxyFieldsFollowTheCheckBox) {
    CConnectionDlg dialog;
    // The members are set before OnInitDialog, which brings the controls into the matching state
    // without the dialog being run.
    dialog.m_bUseProxy = false;
    dialog.m_nTimeOut = 20;
    dialog.m_nPort = 80;
    dialog.OnInitDialog();
    const unsigned fields[] = {IDC_CONN_ADDRESS, IDC_CONN_PORT, IDC_CONN_USER, IDC_CONN_PASSWORD};
    for (unsigned id : fields)
        EXPECT_FALSE(dialog.IsItemEnabled(id)) << id;
    // The timeout applies with or without a proxy, so it does not follow the box.
    EXPECT_TRUE(dialog.IsItemEnabled(IDC_CONN_TIMEOUT));
    dialog.UserClick(IDC_CONN_USE_PROXY);
    for (unsigned id : fields)
        EXPECT_TRUE(dialog.IsItemEnabled(id)) << id;
    dialog.UserClick(IDC_CONN_USE_PROXY);
    for (unsigned id : fields)
        EXPECT_FALSE(dialog.IsItemEnabled(id)) << id;
}

TEST_F(ConnectionTest, ProxyIsReachedByTheNewSessionWithItsHeader) {
    // The port must be one the dialog accepts, and 10000 is already refused, so the server is
    // asked for one from 5000 to 9999.
    auto server = LoopbackServer::InPortRange(LoopbackServer::Answer(200, "proxied"), 5000, 9999);
    LoopbackServer& proxy = *server;
    std::string port = std::to_string(proxy.Port());
    m_headless.QueueDialogScript(
        Proxy(u"127.0.0.1", std::u16string(port.begin(), port.end())).Ok());
    OnConfigureConnection();
    ASSERT_EQ(g_settings.UseProxy, 1u);
    auto connection = GetInternetSession()->GetHttpConnection(u"far.example", 80);
    auto request = connection->OpenRequest(u"GET", u"/page.htm");
    request->AddRequestHeaders(g_settings.ProxyAuthorization);
    request->SendRequest();
    char body[16];
    EXPECT_EQ(request->Read(body, sizeof(body)), 7u);
    LoopbackRequest got = proxy.Requests().at(0);
    // A request sent through a proxy names the full address in its first line, which shows that it
    // did not go straight to the host.
    EXPECT_EQ(got.target, "http://far.example/page.htm");
    EXPECT_EQ(got.Header("Proxy-Authorization"), "Basic cHVzZXI6cHBhc3M=");
}

TEST_F(ConnectionTest, ATransferKeepsReadingWhileTheSessionIsReplaced) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n");
        // Sent slowly, so that the transfer is still reading when the command below replaces the
        // session.
        c.SendSlowly(std::string(3000, 'w'), 500, 60);
    });
    auto connection = GetInternetSession()->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/slow.htm");
    request->SendRequest();
    // Both objects are moved into the transfer, which owns them from here on; the test holds
    // nothing that keeps the connection alive.
    ASSERT_EQ(m_state.StartTransfer(std::move(connection), std::move(request), 3000, 0, 1), 1);
    m_headless.QueueDialogScript(DialogScript{IDD_CONNECTION, {}}.Ok());
    OnConfigureConnection(); // the old session is closed and deleted at once
    ASSERT_TRUE(WaitForView());
    EXPECT_EQ(m_view.m_messages[0].message, WM_TRANSFER_DONE);
    EXPECT_EQ(m_view.m_messages[0].data, std::string(3000, 'w'));
}

} // namespace
