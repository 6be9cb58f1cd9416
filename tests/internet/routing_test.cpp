// Name resolution through the device host table, the proxy, the status callback and
// local files.
#include "internet_fixture.h"

#include "platform/device_fs.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {

class RecordingSession : public InternetSession {
  public:
    using InternetSession::InternetSession;
    ~RecordingSession() override { Close(); }
    void OnStatusCallback(uint32_t context, uint32_t status, const void*, uint32_t) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(status);
        m_context = context;
    }
    std::vector<uint32_t> Codes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    // The codes reported since the last call.
    std::vector<uint32_t> TakeCodes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_codes, {});
    }
    std::mutex m_mutex;
    std::vector<uint32_t> m_codes;
    uint32_t m_context = 0;
};

class RoutingTest : public InternetTest {
  protected:
    // The codes of one request from its connection object to its close.
    std::vector<uint32_t> CodesOfOneRequest(RecordingSession& session, uint16_t port,
                                            const std::u16string& path) {
        session.TakeCodes();
        {
            auto connection = session.GetHttpConnection(u"127.0.0.1", port);
            auto request = connection->OpenRequest(u"GET", path);
            request->SendRequest();
            ReadAll(*request);
        }
        return session.TakeCodes();
    }
};

// The table stores an address as four raw bytes, which LookupHostTable returns as dotted text; an
// unknown name gives an empty string.
TEST_F(RoutingTest, HostTableNamesReachTheirAddress) {
    SetHost(u"pagehost", {127, 0, 0, 1});
    EXPECT_EQ(LookupHostTable(u"pagehost"), "127.0.0.1");
    EXPECT_EQ(LookupHostTable(u"nothere"), "");
    EXPECT_EQ(LookupHostTable(u"..\\pagehost"), ""); // never a path into other keys
    LoopbackServer server(LoopbackServer::Answer(200, "by table"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"pagehost", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/a");
    request->SendRequest();
    EXPECT_EQ(ReadAll(*request), "by table");
    // The table changes where the connection goes, not what the server is told: the Host header
    // keeps the name.
    EXPECT_EQ(server.Requests().at(0).Header("Host"), "pagehost:" + std::to_string(server.Port()));
}

// An address needs four bytes and this entry has three, so it counts as no entry at all.
TEST_F(RoutingTest, HostTableEntryOfWrongSizeIsIgnored) {
    SetHost(u"shorthost", {127, 0, 1});
    EXPECT_EQ(LookupHostTable(u"shorthost"), "");
}

TEST_F(RoutingTest, ProxyIsReachedThroughTheHostTableWithItsHeader) {
    SetHost(u"Gatehop", {127, 0, 0, 1});
    LoopbackServer proxy(LoopbackServer::Answer(200, "from proxy"));
    const std::string port = std::to_string(proxy.Port());
    // The port consists of ASCII digits, so widening it character by character is enough.
    std::u16string name = u"Gatehop:" + std::u16string(port.begin(), port.end());
    InternetSession session(u"Wavelark", 1, INTERNET_OPEN_TYPE_PROXY, name);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 5000);
    EXPECT_EQ(session.GetProxyName(), name);
    // The origin is never contacted: only the proxy is, by the name in the host table.
    auto connection = session.GetHttpConnection(u"origin.example", 80);
    auto request = connection->OpenRequest(u"GET", u"/page.htm");
    request->AddRequestHeaders("Proxy-Authorization: Basic dXNlcjpwYXNz");
    request->SendRequest();
    EXPECT_EQ(ReadAll(*request), "from proxy");
    LoopbackRequest got = proxy.Requests().at(0);
    // A proxy for plain http gets the full address as the target, since it has to know the origin.
    // The default port 80 is left out of it.
    EXPECT_EQ(got.target, "http://origin.example/page.htm");
    EXPECT_EQ(got.Header("Proxy-Authorization"), "Basic dXNlcjpwYXNz");
}

const std::vector<uint32_t> kPlainCodes = {60, 10, 11, 20, 21, 30, 31, 40, 41, 100, 50, 51, 70};
const std::vector<uint32_t> kRedirectedCodes = {60, 10, 11, 20, 21, 30, 31, 40,  41, 110, 10,
                                                11, 20, 21, 30, 31, 40, 41, 100, 50, 51,  70};

// Every request reports the whole sequence once, in its order, whether its connection
// is new, kept from the request before, or kept but found closed once the request went
// out (libcurl then sends it again on a new one).
TEST_F(RoutingTest, StatusCodesComeInTheirOrder) {
    enum class Server { ClosesAfterEachAnswer, KeepsItsConnection, DropsTheKeptConnection };
    struct Case {
        const char* name;
        Server server;
        std::vector<std::u16string> paths;
        int connections; // the server accepted, for all the paths
    };
    const Case cases[] = {
        {"a new connection each time", Server::ClosesAfterEachAnswer, {u"/p", u"/r", u"/p"}, 4},
        {"one kept connection", Server::KeepsItsConnection, {u"/p", u"/r", u"/p", u"/p"}, 1},
        {"the kept connection closes unanswered",
         Server::DropsTheKeptConnection,
         {u"/p", u"/p"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> served{0};
        LoopbackServer server([&](LoopbackConnection& connection, const LoopbackRequest& r) {
            int index = served++;
            if (c.server == Server::DropsTheKeptConnection && index == 1)
                return; // read, then closed without an answer
            if (c.server != Server::ClosesAfterEachAnswer)
                connection.KeepOpen();
            if (r.target == "/r")
                connection.Send("HTTP/1.1 302 Found\r\nLocation: /p\r\nContent-Length: 0\r\n\r\n");
            else
                connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        });
        RecordingSession session(u"Wavelark", 1, INTERNET_OPEN_TYPE_DIRECT);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 10000);
        session.EnableStatusCallback();
        for (const std::u16string& path : c.paths) {
            SCOPED_TRACE(std::string(path.begin(), path.end()));
            EXPECT_EQ(CodesOfOneRequest(session, server.Port(), path),
                      path == u"/r" ? kRedirectedCodes : kPlainCodes);
        }
        EXPECT_EQ(session.m_context, 1u);
        EXPECT_EQ(server.ConnectionCount(), c.connections);
    }
}

// Reporting is off until EnableStatusCallback is called, and Close ends it for good even when it
// was enabled. A closed session can still open and send requests; it just stays silent.
TEST_F(RoutingTest, NoStatusWhenDisabledOrClosed) {
    LoopbackServer server(LoopbackServer::Answer(200, "ok"));
    RecordingSession session(u"Wavelark", 1, INTERNET_OPEN_TYPE_DIRECT);
    auto connection = session.GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/");
    request->SendRequest();
    EXPECT_TRUE(session.Codes().empty());
    session.EnableStatusCallback();
    session.Close();
    auto again = session.GetHttpConnection(u"127.0.0.1", server.Port())->OpenRequest(u"GET", u"/");
    again->SendRequest();
    EXPECT_TRUE(session.Codes().empty());
}

TEST_F(RoutingTest, SessionKeepsItsSettings) {
    InternetSession session(u"Wavelark", 1, INTERNET_OPEN_TYPE_PRECONFIG);
    EXPECT_EQ(session.GetAgent(), u"Wavelark");
    EXPECT_EQ(session.GetAccessType(), INTERNET_OPEN_TYPE_PRECONFIG);
    EXPECT_TRUE(session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 20000));
    uint32_t value = 0;
    EXPECT_TRUE(session.QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, value));
    EXPECT_EQ(value, 20000u);
    // An unknown option returns false and doesn't throw.
    EXPECT_FALSE(session.SetOption(99, 1));
    // Proxy access without a proxy name is rejected in the constructor, so no such session can
    // exist.
    EXPECT_THROW(InternetSession(u"Wavelark", 1, INTERNET_OPEN_TYPE_PROXY), InternetException);
}

// OpenURL returns local files as the same InternetFile interface that http answers use, so reading
// code needs no separate path. The file is written through its host path but opened by its device
// path.
TEST_F(RoutingTest, LocalFilesThroughTheSameInterface) {
    DeviceCreateDirectory(u"\\pages");
    m_env.WriteFile(m_env.HostPath("\\pages\\page.html"), "<html>local</html>");
    InternetSession session(u"Wavelark", 1, INTERNET_OPEN_TYPE_DIRECT);
    auto file = session.OpenURL(u"file://\\pages\\page.html");
    ASSERT_TRUE(file);
    // "<html>local</html>" has 6 + 5 + 7 = 18 bytes.
    EXPECT_EQ(file->GetLength(), 18u);
    EXPECT_EQ(file->GetFileName(), u"page.html");
    EXPECT_EQ(file->GetFilePath(), u"\\pages\\page.html");
    EXPECT_EQ(ReadAll(*file, 5), "<html>local</html>");

    EXPECT_EQ(ErrorOf([&] { session.OpenURL(u"file://\\pages\\none.html"); }),
              ERROR_INTERNET_INVALID_URL);
    // A directory exists but can't be read as a page, so it fails with the same error as a missing
    // file.
    EXPECT_EQ(ErrorOf([&] { session.OpenURL(u"file://\\pages"); }), ERROR_INTERNET_INVALID_URL);
    EXPECT_EQ(ErrorOf([&] { session.OpenURL(u"gopher://x/"); }),
              ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    // This function reports a missing file with a null pointer, where OpenURL throws.
    EXPECT_EQ(OpenLocalInternetFile(u"\\pages\\none.html"), nullptr);
}

} // namespace
