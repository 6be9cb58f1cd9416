// Requests one after another to one server share its connection when the server keeps
// it open; a connection the server closed, or one left in the middle of a body, is
// never used again for the next answer; a kept connection the server drops as the next
// request comes is asked again on a fresh one.
#include "internet_fixture.h"

#include <atomic>

#include "platform/text.h"

namespace {

class ConnectionReuseTest : public InternetTest {
  protected:
    // A fresh connection object and request for each, as the browser makes them.
    std::string Fetch(InternetSession& session, const LoopbackServer& server,
                      const std::u16string& path) {
        auto connection = session.GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = connection->OpenRequest(u"GET", path);
        request->SendRequest();
        return ReadAll(*request);
    }
};

// Answers "body of <path>", keeping the connection open when `keep`.
LoopbackServer::Handler Echo(bool keep) {
    return [keep](LoopbackConnection& c, const LoopbackRequest& r) {
        if (keep)
            c.KeepOpen();
        std::string body = "body of " + r.target;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body);
    };
}

TEST_F(ConnectionReuseTest, OneConnectionServesRequestsOneAfterAnother) {
    LoopbackServer server(Echo(true));
    auto session = MakeSession();
    for (int i = 0; i < 5; ++i) {
        std::u16string path = u"/p" + AnsiToWide(std::to_string(i)) + u".gif";
        EXPECT_EQ(Fetch(*session, server, path), "body of /p" + std::to_string(i) + ".gif");
    }
    EXPECT_EQ(server.RequestCount(), 5u);
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST_F(ConnectionReuseTest, AClosedOrHalfReadConnectionIsNotReused) {
    {
        // The server closes after each answer: every request still gets its own.
        LoopbackServer server(Echo(false));
        auto session = MakeSession();
        for (const char* path : {"/a.htm", "/b.htm", "/c.htm"})
            EXPECT_EQ(Fetch(*session, server, AnsiToWide(path)), std::string("body of ") + path);
        EXPECT_EQ(server.RequestCount(), 3u);
    }
    {
        // A request closed in the middle of its body leaves the rest on its way: the
        // next answer must not be read from it.
        LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
            c.KeepOpen();
            if (r.target == "/big.htm") {
                c.Send("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" +
                       std::string(1000, 'x'));
                c.WaitForStop(10000);
                return;
            }
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nsmall");
        });
        auto session = MakeSession();
        {
            auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
            auto request = connection->OpenRequest(u"GET", u"/big.htm");
            request->SendRequest();
            char piece[100];
            EXPECT_GT(request->Read(piece, sizeof piece), 0u);
        }
        EXPECT_EQ(Fetch(*session, server, u"/next.htm"), "small");
        EXPECT_EQ(server.ConnectionCount(), 2);
    }
}

TEST_F(ConnectionReuseTest, AKeptConnectionDroppedAsTheNextRequestComesIsAskedAgain) {
    // The server keeps the first connection open, then drops it with a reset when the
    // second request arrives on it, as a server does that closed it just as the request
    // came (a close with the request unread is a reset). Every request gets its answer.
    std::atomic<int> seen{0};
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        if (++seen == 2) {
            c.Reset();
            return;
        }
        c.KeepOpen();
        std::string body = "body of " + r.target;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body);
    });
    auto session = MakeSession();
    EXPECT_EQ(Fetch(*session, server, u"/one.htm"), "body of /one.htm");
    EXPECT_EQ(Fetch(*session, server, u"/two.htm"), "body of /two.htm");
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST_F(ConnectionReuseTest, ARedirectChainOverDroppedConnectionsEndsAtItsPage) {
    // Each hop's connection is kept open and then dropped as the next hop's request
    // comes on it: each hop is asked again on a fresh connection, however many hops.
    LoopbackServer server([&](LoopbackConnection& c, const LoopbackRequest& r) {
        static thread_local int onThisConnection = 0; // a thread serves one connection
        if (++onThisConnection == 2) {
            c.Reset();
            return;
        }
        c.KeepOpen();
        int hop = r.target.size() > 4 ? std::stoi(r.target.substr(4)) : 0;
        if (hop < 10)
            c.Send("HTTP/1.1 302 Found\r\nLocation: /hop" + std::to_string(hop + 1) +
                   "\r\nContent-Length: 0\r\n\r\n");
        else
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nend");
    });
    auto session = MakeSession();
    EXPECT_EQ(Fetch(*session, server, u"/hop0"), "end");
}

} // namespace
