// https connections against a loopback TLS server whose authority the test makes.
#include "internet_fixture.h"

#include "support/test_pki.h"
#include "support/tls_server.h"

#include "platform/text.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// One authority serves the whole test program, made on first use. Servers and trusted root must
// come from the same object, or no certificate here would verify.
TestPki& Pki() {
    static TestPki pki;
    return pki;
}

// Content-Length is computed from the body, so "secret" is announced as 6. The answer also ends
// the connection, so a request in a later case can't reuse it.
std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Adds https to the shared fixture: sessions that trust the test's root, and a GET over a secure
// connection.
class SecureTest : public InternetTest {
  protected:
    // A session that trusts the test's root besides the system's store.
    std::unique_ptr<InternetSession> SecureSession(uint32_t timeoutMs = 5000) {
        auto session = MakeSession(timeoutMs);
        // The file has to exist before SetSecureOptions is called, because that call reads it and
        // returns false when it can't.
        m_env.WriteFile(m_env.HostPath("\\certs\\ca.pem"), Pki().RootPem());
        EXPECT_TRUE(session->SetSecureOptions(true, u"\\certs\\ca.pem"));
        return session;
    }
    // Like Get in the base fixture, but with the secure flag. A failed handshake or verification
    // leaves SendRequest as an exception, which the tests turn into a number with ErrorOf.
    std::unique_ptr<HttpFile> GetSecure(InternetSession& session, uint16_t port,
                                        const std::u16string& host = u"127.0.0.1") {
        m_connection = session.GetHttpConnection(host, port, {}, {}, INTERNET_FLAG_SECURE);
        auto request = m_connection->OpenRequest(u"GET", u"/index.htm");
        request->SendRequest();
        return request;
    }
};

} // namespace

// Default ServerCertOptions give a certificate that is signed by the root and valid for 127.0.0.1.
// Each case changes at most one thing about it.
TEST_F(SecureTest, VerifiedServerIsFetched) {
    using Signer = ServerCertOptions::Signer;
    // Signed by the root; signed by the intermediate that the server sends along; and
    // reached by a name of the device host table that the certificate names.
    struct Case {
        ServerCertOptions cert;
        std::u16string host;
    } cases[] = {
        {{}, u"127.0.0.1"},
        {{.signer = Signer::Intermediate}, u"127.0.0.1"},
        {{.names = {"DNS:secure.test"}}, u"secure.test"},
    };
    // The name gets its address from this entry, so the test needs no outside name lookup. The
    // certificate is checked against the name, not the address behind it.
    SetHost(u"secure.test", {127, 0, 0, 1});
    auto session = SecureSession();
    for (const Case& c : cases) {
        TlsServer server(Pki().Server(c.cert), [](const LoopbackRequest&) { return Ok("secret"); });
        auto request = GetSecure(*session, server.Port(), c.host);
        uint32_t status = 0;
        ASSERT_TRUE(request->QueryStatusCode(status));
        EXPECT_EQ(status, 200u);
        EXPECT_EQ(ReadAll(*request), "secret");
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].target, "/index.htm");
    }
}

TEST_F(SecureTest, FailedVerificationSendsNothing) {
    using Signer = ServerCertOptions::Signer;
    struct Case {
        const char* what;
        ServerCertOptions cert;
        uint32_t error;
    } cases[] = {
        {"expired",
         {.notBeforeDays = -30, .notAfterDays = -1},
         ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {"not yet valid",
         {.notBeforeDays = 2, .notAfterDays = 30},
         ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {"self-signed", {.signer = Signer::Self}, ERROR_INTERNET_SEC_INVALID_CERT},
        {"wrong host",
         {.names = {"DNS:elsewhere.test", "IP:127.0.0.2"}},
         ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {"chain cut short",
         {.signer = Signer::Intermediate, .sendIntermediate = false},
         ERROR_INTERNET_INVALID_CA},
    };
    auto session = SecureSession();
    for (const Case& c : cases) {
        // Names the case in failure messages, since all of them fail on the same lines.
        SCOPED_TRACE(c.what);
        TlsServer server(Pki().Server(c.cert), [](const LoopbackRequest&) { return Ok("secret"); });
        EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), c.error);
        // Verification comes before the request, so path and headers must not reach a server that
        // failed it.
        EXPECT_TRUE(server.Requests().empty());
    }
}

// Without a usable extra file the test's root is unknown, and each attempt has to end with an
// unknown authority. A false result from SetSecureOptions reports the bad file; it doesn't loosen
// the check for the requests that follow.
TEST_F(SecureTest, OnlyTheSystemStoreWithoutTheExtraFile) {
    TlsServer server(Pki().Server({}), [](const LoopbackRequest&) { return Ok("secret"); });
    // No extra authority, and one named that cannot be read: the test's root is unknown.
    auto session = MakeSession();
    EXPECT_TRUE(session->SetSecureOptions(true));
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), ERROR_INTERNET_INVALID_CA);
    EXPECT_FALSE(session->SetSecureOptions(true, u"\\no\\such.pem"));
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), ERROR_INTERNET_INVALID_CA);
    // This file can be read but holds no certificate, which counts as a failure just like a
    // missing file.
    m_env.WriteFile(m_env.HostPath("\\empty.pem"), "not a certificate\n");
    EXPECT_FALSE(session->SetSecureOptions(true, u"\\empty.pem"));
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), ERROR_INTERNET_INVALID_CA);
    EXPECT_TRUE(server.Requests().empty());
}

// The receive timeout must cover the TLS handshake too, not just reading the answer.
TEST_F(SecureTest, StalledHandshakeTimesOut) {
    auto stalling = TlsServer::Stalling();
    auto session = SecureSession(1000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, stalling->Port()); }), ERROR_INTERNET_TIMEOUT);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The timeout is one second; the wide limit leaves room for slow machines while still catching
    // a wait without end.
    EXPECT_LT(seconds, 10.0);
    // One connection means that the timeout isn't followed by another try.
    EXPECT_EQ(stalling->ConnectionCount(), 1);
}

// With secure pages off, a redirect to https isn't an error: the caller gets the 302 itself with
// its body "moved". With them on, the redirect is followed.
TEST_F(SecureTest, RedirectToHttpsOnlyWithSecurePagesOn) {
    TlsServer secure(Pki().Server({}), [](const LoopbackRequest&) { return Ok("secure body"); });
    LoopbackServer plain(
        LoopbackServer::Answer(302, "moved", "Location: " + secure.Url("/there") + "\r\n"));
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        auto session = SecureSession();
        // SecureSession has already switched secure pages on, so this call is what turns them off
        // in the first round.
        session->SetSecureOptions(on, u"\\certs\\ca.pem");
        m_connection = session->GetHttpConnection(u"127.0.0.1", plain.Port());
        auto request = m_connection->OpenRequest(u"GET", u"/here");
        request->AddRequestHeaders("Authorization: Basic eDp5\r\nCookie: a=1");
        request->SendRequest();
        uint32_t status = 0;
        request->QueryStatusCode(status);
        EXPECT_EQ(status, on ? 200u : 302u);
        EXPECT_EQ(ReadAll(*request), on ? "secure body" : "moved");
    }
    // The count covers both rounds, so the round with secure pages off made no request to the
    // secure server.
    ASSERT_EQ(secure.Requests().size(), 1u);
    // What was meant for the plain address does not follow it to the secure one.
    EXPECT_FALSE(secure.Requests()[0].HasHeader("Authorization"));
    EXPECT_FALSE(secure.Requests()[0].HasHeader("Cookie"));
}

namespace {

// A proxy for one CONNECT: records the request head, opens the tunnel to the asked-for
// loopback port and relays bytes both ways until a side closes (at most five seconds).
class TunnelProxy {
  public:
    // The port stays 0 from the zeroed address, so the system picks a free one and getsockname
    // reads it back. The thread starts last, once the socket listens and the port is known.
    TunnelProxy() {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(m_listen, 4);
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // Run still uses the listening socket, so the thread is joined before the socket is closed. If
    // no client comes, the five-second poll in Run lets the join finish.
    ~TunnelProxy() {
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    // Empty until Run has read a request head. Run stores the head before it answers, so a client
    // that got through the tunnel can rely on finding it here.
    std::string Head() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_head;
    }

  private:
    void Run() {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return;
        int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        std::string head;
        char buffer[16384];
        // A head can arrive in several pieces, so reading goes on until the blank line. A timeout
        // is treated like a closed connection.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            ssize_t n = poll(&c, 1, 5000) > 0 ? read(client, buffer, sizeof buffer) : 0;
            if (n <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_head = head;
        }
        std::size_t colon = head.find(':', head.find(' '));
        int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(std::atoi(head.c_str() + colon + 1)));
        // Without a colon, colon + 1 wraps to 0 and the port above is meaningless; testing for
        // that first keeps connect from being called with it.
        if (colon == std::string::npos ||
            connect(target, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(target);
            close(client);
            return;
        }
        const char ok[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        // The terminating NUL is left out, because the client would take it for the first byte of
        // the TLS stream.
        send(client, ok, sizeof ok - 1, MSG_NOSIGNAL);
        // 500 idle rounds of 10 ms make the five seconds; rounds with traffic return sooner.
        for (int rounds = 0; rounds < 500; ++rounds) {
            pollfd both[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
            if (poll(both, 2, 10) < 0)
                break;
            bool closed = false;
            for (int i = 0; i < 2; ++i) {
                if (!(both[i].revents & (POLLIN | POLLHUP)))
                    continue;
                ssize_t n = read(both[i].fd, buffer, sizeof buffer);
                // Index 1 - i is the other side: 0 sends to 1 and 1 to 0. End of data, an error or
                // an incomplete send ends the relay, after the other direction has had its turn in
                // this round.
                if (n <= 0 ||
                    send(both[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                    closed = true;
            }
            if (closed)
                break;
        }
        close(target);
        close(client);
    }

    int m_listen = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::string m_head;
    std::thread m_thread;
};

} // namespace

TEST_F(SecureTest, ProxyCredentialsGoToTheProxyNotThroughTheTunnel) {
    TlsServer server(Pki().Server({}), [](const LoopbackRequest&) { return Ok("tunnelled"); });
    TunnelProxy proxy;
    InternetSession session(u"Wavelark", 1, INTERNET_OPEN_TYPE_PROXY,
                            AnsiToWide("127.0.0.1:" + std::to_string(proxy.Port())));
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 5000);
    m_env.WriteFile(m_env.HostPath("\\ca.pem"), Pki().RootPem());
    ASSERT_TRUE(session.SetSecureOptions(true, u"\\ca.pem"));
    m_connection =
        session.GetHttpConnection(u"127.0.0.1", server.Port(), {}, {}, INTERNET_FLAG_SECURE);
    auto request = m_connection->OpenRequest(u"GET", u"/index.htm");
    request->AddRequestHeaders("Accept: text/*\r\nProxy-Authorization: Basic cDpx");
    request->SendRequest();
    // The answer is the server's, not the proxy's to CONNECT.
    std::string length;
    EXPECT_TRUE(request->QueryHeader("Content-Length", length)) << request->QueryRawHeaders();
    EXPECT_EQ(length, "9");
    EXPECT_EQ(request->QueryRawHeaders().rfind("HTTP/1.1 200 OK\r\n", 0), 0u)
        << request->QueryRawHeaders();
    EXPECT_EQ(ReadAll(*request), "tunnelled");
    request->Close();
    EXPECT_EQ(proxy.Head().rfind("CONNECT 127.0.0.1:" + std::to_string(server.Port()), 0), 0u);
    EXPECT_NE(proxy.Head().find("Proxy-Authorization: Basic cDpx"), std::string::npos);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(server.Requests()[0].HasHeader("Proxy-Authorization"));
    EXPECT_EQ(server.Requests()[0].Header("Accept"), "text/*");
}
