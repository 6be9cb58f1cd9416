// https connections against a loopback TLS server whose authority the test makes.
#include "internet_fixture.h"

#include "support/test_pki.h"
#include "support/tls_server.h"

#include <chrono>

namespace {

TestPki& Pki() {
    static TestPki pki;
    return pki;
}

std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

class SecureTest : public InternetTest {
  protected:
    // A session that trusts the test's root besides the system's store.
    std::unique_ptr<InternetSession> SecureSession(uint32_t timeoutMs = 5000) {
        auto session = MakeSession(timeoutMs);
        m_env.WriteFile(m_env.HostPath("\\certs\\ca.pem"), Pki().RootPem());
        EXPECT_TRUE(session->SetSecureOptions(true, u"\\certs\\ca.pem"));
        return session;
    }
    std::unique_ptr<HttpFile> GetSecure(InternetSession& session, uint16_t port,
                                        const std::u16string& host = u"127.0.0.1") {
        m_connection = session.GetHttpConnection(host, port, {}, {}, INTERNET_FLAG_SECURE);
        auto request = m_connection->OpenRequest(u"GET", u"/index.htm");
        request->SendRequest();
        return request;
    }
};

} // namespace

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
        SCOPED_TRACE(c.what);
        TlsServer server(Pki().Server(c.cert), [](const LoopbackRequest&) { return Ok("secret"); });
        EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), c.error);
        EXPECT_TRUE(server.Requests().empty());
    }
}

TEST_F(SecureTest, OnlyTheSystemStoreWithoutTheExtraFile) {
    TlsServer server(Pki().Server({}), [](const LoopbackRequest&) { return Ok("secret"); });
    // No extra authority, and one named that cannot be read: the test's root is unknown.
    auto session = MakeSession();
    EXPECT_TRUE(session->SetSecureOptions(true));
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), ERROR_INTERNET_INVALID_CA);
    EXPECT_FALSE(session->SetSecureOptions(true, u"\\no\\such.pem"));
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), ERROR_INTERNET_INVALID_CA);
    m_env.WriteFile(m_env.HostPath("\\empty.pem"), "not a certificate\n");
    EXPECT_FALSE(session->SetSecureOptions(true, u"\\empty.pem"));
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, server.Port()); }), ERROR_INTERNET_INVALID_CA);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SecureTest, StalledHandshakeTimesOut) {
    auto stalling = TlsServer::Stalling();
    auto session = SecureSession(1000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { GetSecure(*session, stalling->Port()); }), ERROR_INTERNET_TIMEOUT);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(stalling->ConnectionCount(), 1);
}

TEST_F(SecureTest, RedirectToHttpsOnlyWithSecurePagesOn) {
    TlsServer secure(Pki().Server({}), [](const LoopbackRequest&) { return Ok("secure body"); });
    LoopbackServer plain(
        LoopbackServer::Answer(302, "moved", "Location: " + secure.Url("/there") + "\r\n"));
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        auto session = SecureSession();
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
    ASSERT_EQ(secure.Requests().size(), 1u);
    // What was meant for the plain address does not follow it to the secure one.
    EXPECT_FALSE(secure.Requests()[0].HasHeader("Authorization"));
    EXPECT_FALSE(secure.Requests()[0].HasHeader("Cookie"));
}
