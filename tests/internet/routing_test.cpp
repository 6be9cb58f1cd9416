// Name resolution through the device host table, the proxy, the status callback and
// local files.
#include "internet_fixture.h"

#include "platform/device_fs.h"

#include <mutex>

namespace {

using RoutingTest = InternetTest;

// Collects the status codes a session reports, in order of arrival. The mutex allows the callback
// to run on another thread than the test.
class RecordingSession : public InternetSession {
  public:
    using InternetSession::InternetSession;
    // Closing has to happen here and not in the base destructor: by then the mutex and the vector
    // would be gone, and a late callback would no longer reach this override.
    ~RecordingSession() override { Close(); }
    void OnStatusCallback(uint32_t context, uint32_t status, const void*, uint32_t) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(status);
        m_context = context;
    }
    // Returns a copy, so the caller compares it without holding the lock.
    std::vector<uint32_t> Codes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    std::mutex m_mutex;
    std::vector<uint32_t> m_codes;
    uint32_t m_context = 0;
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

// The redirected list is the plain one with nine codes inserted after the first 41: 110, then the
// run from 10 to 41 once more. That makes 22 codes instead of 13.
TEST_F(RoutingTest, StatusCodesComeInTheirOrder) {
    LoopbackServer server(LoopbackServer::Routes({
        {"/r", "HTTP/1.1 302 Found\r\nLocation: /p\r\nContent-Length: 0\r\n\r\n"},
        {"/p", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
    }));
    RecordingSession session(u"Wavelark", 1, INTERNET_OPEN_TYPE_DIRECT);
    session.EnableStatusCallback();
    {
        auto connection = session.GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = connection->OpenRequest(u"GET", u"/p");
        request->SendRequest();
        // The body is read to its end before Close. The second run below does neither, yet ends
        // with the same codes, so destroying the request reports its closing too.
        ReadAll(*request);
        request->Close();
    }
    const std::vector<uint32_t> plain = {60, 10, 11, 20, 21, 30, 31, 40, 41, 100, 50, 51, 70};
    EXPECT_EQ(session.Codes(), plain);
    // The field starts at 0, so the 1 passed to the session's constructor must have come through
    // the callback.
    EXPECT_EQ(session.m_context, 1u);

    // The same session records both runs, so the first run's codes have to go.
    session.m_codes.clear();
    {
        auto connection = session.GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = connection->OpenRequest(u"GET", u"/r");
        request->SendRequest();
    }
    const std::vector<uint32_t> redirected = {60, 10, 11, 20, 21, 30, 31, 40,  41, 110, 10,
                                              11, 20, 21, 30, 31, 40, 41, 100, 50, 51,  70};
    EXPECT_EQ(session.Codes(), redirected);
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
