// Requests and answers: bodies in pieces, headers both ways, form data, redirects.
#include "internet_fixture.h"

#include <thread>

namespace {

using RequestTest = InternetTest;

// SendRequest, called inside Get, returns with status and headers ready, so the queries run before
// any of the body is read.
TEST_F(RequestTest, KnownLengthBodyWithStatusAndHeaders) {
    LoopbackServer server(
        LoopbackServer::Answer(200, std::string(5000, 'x'), "Content-Type: text/html\r\n"));
    auto session = MakeSession();
    auto request = Get(*session, server);
    uint32_t status = 0, length = 0;
    ASSERT_TRUE(request->QueryStatusCode(status));
    EXPECT_EQ(status, 200u);
    ASSERT_TRUE(request->QueryContentLength(length));
    EXPECT_EQ(length, 5000u);
    EXPECT_EQ(request->GetLength(), 5000u);
    std::string type;
    // The server sent "Content-Type", so this lower-case lookup shows that header names match
    // without regard to case.
    EXPECT_TRUE(request->QueryHeader("content-type", type));
    EXPECT_EQ(type, "text/html");
    EXPECT_FALSE(request->QueryHeader("Set-Cookie", type));
    EXPECT_EQ(ReadAll(*request), std::string(5000, 'x'));
    // The name is the last segment of the requested path "/index.htm", not something the server
    // sent.
    EXPECT_EQ(request->GetFileName(), u"index.htm");
}

// Chunk borders belong to the transfer and must not show in the body: the caller gets 3000 + 3000
// + 1500 = 7500 bytes in a row. ReadAll itself checks that no read returns more than the 2000
// bytes asked for.
TEST_F(RequestTest, ChunkedBodyComesInPiecesNoLargerThanAsked) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        c.SendChunked({std::string(3000, 'a'), std::string(3000, 'b'), std::string(1500, 'c')});
    });
    auto session = MakeSession();
    auto request = Get(*session, server);
    uint32_t length = 0;
    // A chunked answer carries no Content-Length, so the query fails and GetLength gives 0. A
    // length of 0 therefore doesn't mean that the body is empty.
    EXPECT_FALSE(request->QueryContentLength(length));
    EXPECT_EQ(request->GetLength(), 0u);
    std::vector<std::size_t> reads;
    std::string body = ReadAll(*request, 2000, &reads);
    EXPECT_EQ(body, std::string(3000, 'a') + std::string(3000, 'b') + std::string(1500, 'c'));
    // 7500 bytes in pieces of at most 2000 need at least four reads. There may be more, because a
    // read may return less than asked, so no exact count is expected.
    EXPECT_GE(reads.size(), 4u);
}

// Read must hand over what is there instead of waiting to fill the buffer. A version that waited
// for all 30 bytes would still deliver the right body, but would fail the upper bound on the first
// read.
TEST_F(RequestTest, SlowBodyReadReturnsWhatHasArrived) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n");
        c.SendSlowly(std::string(30, 'z'), 10, 100);
    });
    auto session = MakeSession(2000);
    auto request = Get(*session, server);
    char buffer[100];
    std::size_t first = request->Read(buffer, sizeof(buffer));
    EXPECT_GE(first, 1u);
    EXPECT_LT(first, 30u); // the rest has not been sent yet
    // How the remaining bytes are split depends on timing, so the sum is checked and not the size
    // of each later read.
    std::string rest = ReadAll(*request);
    EXPECT_EQ(first + rest.size(), 30u);
}

// A header name can be set once per request: the first value stays and a later block with the same
// name returns false. The session's agent is a default that a User-Agent header on the request
// replaces.
TEST_F(RequestTest, HeadersAddedOnlyWhenNewAndAgentSent) {
    LoopbackServer server(LoopbackServer::Answer(200, "ok"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/pic.gif");
    EXPECT_TRUE(
        request->AddRequestHeaders("Accept: image/jpeg, image/gif\r\nUser-Agent: Mozilla\r\n"));
    EXPECT_FALSE(request->AddRequestHeaders("Accept: text/*\r\n"));
    // A line without a colon has no header name and is refused.
    EXPECT_FALSE(request->AddRequestHeaders("not a header line"));
    // The CR LF after the last line is optional, as this block is accepted without it.
    EXPECT_TRUE(request->AddRequestHeaders("Cookie: a=1"));
    request->SendRequest();
    ASSERT_EQ(server.RequestCount(), 1u);
    LoopbackRequest got = server.Requests()[0];
    EXPECT_EQ(got.target, "/pic.gif");
    EXPECT_EQ(got.HeaderCount("Accept"), 1);
    EXPECT_EQ(got.Header("Accept"), "image/jpeg, image/gif");
    EXPECT_EQ(got.HeaderCount("User-Agent"), 1);
    EXPECT_EQ(got.Header("User-Agent"), "Mozilla");
    EXPECT_EQ(got.Header("Cookie"), "a=1");

    // An empty path is sent as "/". The Mozilla agent belonged to the earlier request, so this one
    // on the same connection falls back to the agent given to the session.
    auto plain = connection->OpenRequest(u"GET", u"");
    plain->SendRequest();
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Requests()[1].target, "/");
    EXPECT_EQ(server.Requests()[1].Header("User-Agent"), "Wavelark");
}

// The body is passed as pointer and length and must arrive byte for byte, so the percent escape in
// the form is neither decoded nor encoded again.
TEST_F(RequestTest, PostSendsFormData) {
    LoopbackServer server(LoopbackServer::Answer(200, "thanks"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"POST", u"/form?x=1");
    request->AddRequestHeaders("Content-Type: application/x-www-form-urlencoded");
    std::string form = "name=a%20b&v=2";
    request->SendRequest(form.data(), form.size());
    EXPECT_EQ(ReadAll(*request), "thanks");
    LoopbackRequest got = server.Requests().at(0);
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.target, "/form?x=1");
    EXPECT_EQ(got.body, form);
    EXPECT_EQ(got.Header("Content-Type"), "application/x-www-form-urlencoded");
    // With an Expect header a client asks for an interim answer before it sends the body; the form
    // has to go out without that exchange.
    EXPECT_FALSE(got.HasHeader("Expect"));
    // The query string is part of the target sent to the server but not of the file name:
    // "/form?x=1" gives "form".
    EXPECT_EQ(request->GetFileName(), u"form");
}

// The third argument of QueryHeader picks one of several headers with the same name, counted from
// 0 in the order received. The values aren't joined, which matters for cookies, since their
// attributes can contain commas.
TEST_F(RequestTest, SetCookieValuesOneByOneIncludingLongOnes) {
    std::string big(10000, 'c');
    LoopbackServer server(LoopbackServer::Answer(
        200, "x", "Set-Cookie: a=1; path=/\r\nSet-Cookie: big=" + big + "\r\nSet-Cookie: c=3\r\n"));
    auto session = MakeSession();
    auto request = Get(*session, server);
    std::string value;
    ASSERT_TRUE(request->QueryHeader("Set-Cookie", value, 0));
    EXPECT_EQ(value, "a=1; path=/");
    ASSERT_TRUE(request->QueryHeader("Set-Cookie", value, 1));
    // This value has 10004 characters, "big=" and 10000 more, and must come back uncut.
    EXPECT_EQ(value, "big=" + big);
    ASSERT_TRUE(request->QueryHeader("Set-Cookie", value, 2));
    EXPECT_EQ(value, "c=3");
    // The first index past the last value returns false, so a caller can count up until that
    // happens.
    EXPECT_FALSE(request->QueryHeader("Set-Cookie", value, 3));
}

// SendRequest follows the whole chain before it returns. The plain queries then describe the last
// answer, while the QueryAnswer methods reach each answer by its position in the chain.
TEST_F(RequestTest, RedirectsAreFollowedAndAnswerIsTheFinalOne) {
    LoopbackServer server(LoopbackServer::Routes({
        {"/old", "HTTP/1.1 302 Found\r\nLocation: /mid\r\nContent-Length: 5\r\n\r\nmoved"},
        {"/mid", "HTTP/1.1 301 Moved\r\nLocation: /new.htm\r\nContent-Length: 0\r\n\r\n"},
        {"/new.htm", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX-Final: yes\r\n\r\nhere"},
    }));
    auto session = MakeSession();
    auto request = Get(*session, server, u"/old");
    uint32_t status = 0;
    request->QueryStatusCode(status);
    EXPECT_EQ(status, 200u);
    std::string final;
    EXPECT_TRUE(request->QueryHeader("X-Final", final));
    // The Location headers of the two redirects must not show through in the final answer. The
    // body "moved" of the first one is likewise left out of what ReadAll returns.
    EXPECT_FALSE(request->QueryHeader("Location", final));
    EXPECT_EQ(ReadAll(*request), "here");
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_EQ(request->GetEffectiveUrl(), server.Url("/new.htm"));
    // Every answer of the chain stays readable with the address that sent it.
    ASSERT_EQ(request->GetAnswerCount(), 3u);
    // Answers 0 and 1 are the redirects, so each has a Location, given back as the server wrote it
    // and not as a full address.
    const char* locations[] = {"/mid", "/new.htm"};
    for (std::size_t i = 0; i < 2; ++i) {
        std::string location;
        EXPECT_TRUE(request->QueryAnswerHeader(i, "Location", location));
        EXPECT_EQ(location, locations[i]);
    }
    EXPECT_EQ(request->GetAnswerUrl(0), server.Url("/old"));
    EXPECT_EQ(request->GetAnswerUrl(1), server.Url("/mid"));
    EXPECT_EQ(request->GetAnswerUrl(2), server.Url("/new.htm"));
    EXPECT_TRUE(request->QueryAnswerHeader(2, "X-Final", final));
    // Three answers have the indexes 0 to 2, so index 3 returns false.
    EXPECT_FALSE(request->QueryAnswerHeader(3, "X-Final", final));
}

// A 303 tells the client to fetch the new address with GET. The form body must be dropped with the
// method, and Content-Type with the body it described.
TEST_F(RequestTest, PostRedirectedWith303BecomesGet) {
    LoopbackServer server(LoopbackServer::Routes({
        {"/submit", "HTTP/1.1 303 See Other\r\nLocation: /done\r\nContent-Length: 0\r\n\r\n"},
        {"/done", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
    }));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"POST", u"/submit");
    request->AddRequestHeaders("Content-Type: application/x-www-form-urlencoded");
    request->SendRequest("a=1", 3);
    EXPECT_EQ(ReadAll(*request), "ok");
    auto got = server.Requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].method, "GET");
    EXPECT_TRUE(got[1].body.empty());
    EXPECT_FALSE(got[1].HasHeader("Content-Type"));
}

// Two loopback servers stand for two hosts. The one redirected to is created first because its
// address goes into the other's answer. Headers that identify the user stay behind, while a
// neutral one such as Accept goes along.
TEST_F(RequestTest, CredentialsAndCookiesDoNotFollowARedirectToAnotherHost) {
    LoopbackServer other(LoopbackServer::Answer(200, "other"));
    LoopbackServer server(LoopbackServer::Raw("HTTP/1.1 302 Found\r\nLocation: " + other.Url("/x") +
                                              "\r\nContent-Length: 0\r\n\r\n"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/");
    request->AddRequestHeaders("Authorization: Basic YTpi\r\nCookie: s=1\r\nAccept: text/*");
    request->SendRequest();
    EXPECT_EQ(ReadAll(*request), "other");
    LoopbackRequest got = other.Requests().at(0);
    EXPECT_FALSE(got.HasHeader("Authorization"));
    EXPECT_FALSE(got.HasHeader("Cookie"));
    EXPECT_EQ(got.Header("Accept"), "text/*");
}

// Credentials given with the connection behave differently from an Authorization header added to a
// request: they are tied to the host, so they are sent again when the chain returns there.
TEST_F(RequestTest, ConnectionCredentialsGoToTheConnectionsHostOnly) {
    // A redirects to B, B back to A: B never sees the user and password given with the
    // connection to A; A gets them on both visits.
    std::string backToA; // set before any request comes
    // Each server needs the other's address, and a port is known only once its server exists. This
    // handler therefore captures backToA by reference and reads it when a request comes, after it
    // has been filled in below.
    LoopbackServer b([&](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 302 Found\r\nLocation: " + backToA + "\r\nContent-Length: 0\r\n\r\n");
    });
    LoopbackServer a([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (r.target == "/back")
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nback");
        else
            c.Send("HTTP/1.1 302 Found\r\nLocation: " + b.Url("/b") +
                   "\r\nContent-Length: 0\r\n\r\n");
    });
    backToA = a.Url("/back");
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", a.Port(), u"user", u"pw");
    auto request = connection->OpenRequest(u"GET", u"/");
    request->SendRequest();
    EXPECT_EQ(ReadAll(*request), "back");
    auto atA = a.Requests();
    ASSERT_EQ(atA.size(), 2u);
    // No header was added by hand, so this value is built from the user and password passed to
    // GetHttpConnection.
    EXPECT_EQ(atA[0].Header("Authorization"), "Basic dXNlcjpwdw==");
    EXPECT_EQ(atA[1].Header("Authorization"), "Basic dXNlcjpwdw==");
    ASSERT_EQ(b.RequestCount(), 1u);
    EXPECT_FALSE(b.Requests()[0].HasHeader("Authorization"));
}

// A request isn't bound to the thread that sent it. The two threads use it one after the other,
// not at the same time, and join() makes the body visible here without a lock.
TEST_F(RequestTest, SentOnOneThreadReadOnAnother) {
    LoopbackServer server(LoopbackServer::Answer(200, std::string(200000, 'q')));
    auto session = MakeSession();
    auto request = Get(*session, server);
    std::string body;
    std::thread reader([&] { body = ReadAll(*request, 2000); });
    reader.join();
    EXPECT_EQ(body.size(), 200000u);
}

// The request must keep alive whatever it needs for reading, because callers may drop the
// connection and the session as soon as it has been sent.
TEST_F(RequestTest, RequestOutlivesItsConnectionAndSession) {
    LoopbackServer server(LoopbackServer::Answer(200, "still here"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/");
    request->SendRequest();
    connection.reset();
    session.reset();
    EXPECT_EQ(ReadAll(*request), "still here");
}

// An HTTP error status isn't an exception: SendRequest returns normally and the caller has to look
// at the status code to notice the 404.
TEST_F(RequestTest, ErrorStatusBodiesAreReadLikeAnyOther) {
    LoopbackServer server(LoopbackServer::Answer(404, "missing page"));
    auto session = MakeSession();
    auto request = Get(*session, server);
    uint32_t status = 0;
    request->QueryStatusCode(status);
    EXPECT_EQ(status, 404u);
    EXPECT_EQ(ReadAll(*request), "missing page");
}

} // namespace
