// Bad servers and broken networks end in an error number or in the end of the data,
// never in a hang past the receive timeout.
#include "internet_fixture.h"

#include <atomic>

#include "platform/clock.h"

#include <stdexcept>
#include <thread>

namespace {

using FailureTest = InternetTest;

// The bytes go out exactly as written, so each case must spell out its own line ends and blank
// line.
struct BadAnswerCase {
    const char* name;
    std::string bytes;
    uint32_t error; // expected from SendRequest
};

TEST_F(FailureTest, BrokenAnswersGiveErrorNumbers) {
    const BadAnswerCase cases[] = {
        {"no status line", "garbage garbage\r\n\r\nmore", ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"closed without answer", "", ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"headers cut off", "HTTP/1.1 200 OK\r\nContent-Le", ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and session, so no connection left by a broken answer can
        // affect the next case.
        LoopbackServer server(LoopbackServer::Raw(c.bytes));
        auto session = MakeSession();
        EXPECT_EQ(ErrorOf([&] { Get(*session, server); }), c.error);
    }
}

struct HugeHeadCase {
    const char* name;
    std::string line;   // sent over and over after the status line while the peer reads
    std::size_t repeat; // at most this many times
    uint32_t error;     // expected from SendRequest; 0 when the answer is taken
};

TEST_F(FailureTest, AHeadTooLargeIsCalledTooLarge) {
    // One endless header line, and a hundred thousand short ones: the answer is too
    // large, not the machine out of handles or the connection reset. A long head that
    // still fits is taken as it is.
    const HugeHeadCase cases[] = {
        {"one endless line", std::string(64 * 1024, 'a'), 16384, ERROR_ANSWER_TOO_LARGE},
        {"100000 lines", "X-Line: 1\r\n", 100000, ERROR_ANSWER_TOO_LARGE},
        {"2000 lines", "X-Line: 1\r\n", 2000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool endless = c.line.find('\n') == std::string::npos;
        LoopbackServer server([&](LoopbackConnection& conn, const LoopbackRequest&) {
            if (!conn.Send(endless ? "HTTP/1.1 200 OK\r\nX-Big: " : "HTTP/1.1 200 OK\r\n"))
                return;
            // Lines go out in blocks; the loop ends when the browser hangs up.
            std::string block;
            std::size_t perBlock = endless ? 1 : 1000, sent = 0;
            for (std::size_t i = 0; i < perBlock; ++i)
                block += c.line;
            while (sent < c.repeat && conn.Send(block))
                sent += perBlock;
            conn.Send(std::string(endless ? "\r\n" : "") + "Content-Length: 2\r\n\r\nok");
        });
        auto session = MakeSession();
        EXPECT_EQ(ErrorOf([&] { Get(*session, server); }), c.error);
    }
}

// The status line, length and body are fine here. A head with a line that lacks a colon and one
// with an empty name still spoils the whole answer, unlike the lines of blanks in the next test.
TEST_F(FailureTest, GarbageHeaderLinesAreRefused) {
    LoopbackServer server(LoopbackServer::Raw("HTTP/1.1 200 OK\r\n\x01\x02 no colon here\r\n: "
                                              "empty name\r\nContent-Length: 2\r\n\r\nok"));
    auto session = MakeSession();
    EXPECT_EQ(ErrorOf([&] { Get(*session, server); }), ERROR_HTTP_INVALID_SERVER_RESPONSE);
}

struct OddHeadCase {
    const char* name;
    // Pasted in as is, so each line must bring its own line end, or it would run into
    // Content-Length.
    std::string lines; // between the status line and Content-Length
    const char* xa;    // the value of X-A then, or null when absent
};

TEST_F(FailureTest, LinesOfBlanksAndOtherOddLinesAreSkipped) {
    // Such lines once threw out of the header callback and aborted the program.
    const OddHeadCase cases[] = {
        {"a blank after a header", "X-A: 1\r\n \r\n", "1"},
        {"blanks after the status line", "   \r\nX-A: 1\r\n", "1"},
        {"tabs only", "X-A: 1\r\n\t\t\r\n", "1"},
        {"folded value", "X-A: 1\r\n  more\r\n", "1 more"},
        {"folded right after the status line", "  lost\r\nX-A: 2\r\n", "2"},
        {"blank lines only", " \r\n \r\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(
            LoopbackServer::Raw("HTTP/1.1 200 OK\r\n" + c.lines + "Content-Length: 2\r\n\r\nok"));
        auto session = MakeSession();
        std::unique_ptr<HttpFile> request;
        uint32_t error = ErrorOf([&] { request = Get(*session, server); });
        if (error) {
            // libcurl itself may refuse the answer; then it is an error number.
            EXPECT_EQ(error, ERROR_HTTP_INVALID_SERVER_RESPONSE);
            continue;
        }
        uint32_t status = 0;
        EXPECT_TRUE(request->QueryStatusCode(status));
        EXPECT_EQ(status, 200u);
        std::string value;
        EXPECT_EQ(request->QueryHeader("X-A", value), c.xa != nullptr);
        if (c.xa) {
            EXPECT_EQ(value, c.xa);
        }
        EXPECT_EQ(ReadAll(*request), "ok");
        std::string raw = request->QueryRawHeaders();
        EXPECT_EQ(raw.find("\r\n \r\n"), std::string::npos);
        EXPECT_EQ(raw.find("\r\n\t"), std::string::npos);
    }
}

// A session whose status callback throws on one status code.
class ThrowingSession : public InternetSession {
  public:
    ThrowingSession(uint32_t throwOn)
        : InternetSession(u"Wavelark", 1, INTERNET_OPEN_TYPE_DIRECT), m_throwOn(throwOn) {}
    // Closes while this class is still whole. Once the base destructor runs, a virtual call no
    // longer reaches the override below.
    ~ThrowingSession() override { Close(); }
    void OnStatusCallback(uint32_t, uint32_t status, const void*, uint32_t) override {
        if (status == m_throwOn)
            throw std::runtime_error("status callback");
    }

  private:
    uint32_t m_throwOn;
};

TEST_F(FailureTest, AThrowingStatusCallbackEndsTheRequestWithAnErrorNumber) {
    // Codes reported from inside libcurl's callbacks (opening the socket, before the
    // request, the end of the headers): the exception stays out of libcurl.
    LoopbackServer server(LoopbackServer::Answer(200, "ok"));
    for (uint32_t code : {INTERNET_STATUS_CONNECTING_TO_SERVER, INTERNET_STATUS_SENDING_REQUEST,
                          INTERNET_STATUS_RESPONSE_RECEIVED}) {
        SCOPED_TRACE(code);
        ThrowingSession session(code);
        // Should an exception leave the request waiting, the timeout ends the test after about 5
        // seconds.
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 5000);
        session.EnableStatusCallback();
        auto connection = session.GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = connection->OpenRequest(u"GET", u"/");
        // Which number comes back is left open; it only has to be an error, since 0 would mean
        // that the exception was lost.
        EXPECT_NE(ErrorOf([&] { request->SendRequest(); }), 0u);
    }
}

// 99999999999 is more than a uint32_t holds (4294967295). The query must then fail and GetLength
// answer 0, not a value cut to 32 bits.
TEST_F(FailureTest, HugeContentLengthIsNoNumber) {
    LoopbackServer server(
        LoopbackServer::Raw("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nshort"));
    auto session = MakeSession();
    auto request = Get(*session, server);
    uint32_t length = 7;
    EXPECT_FALSE(request->QueryContentLength(length));
    EXPECT_EQ(request->GetLength(), 0u);
    // libcurl knows the length all the same: the answer is cut short.
    std::string body;
    // Only the 5 bytes of "short" arrive before the connection ends. ReadAll throws, so body is
    // never assigned.
    EXPECT_EQ(ErrorOf([&] { body = ReadAll(*request); }), ERROR_INTERNET_CONNECTION_ABORTED);
}

TEST_F(FailureTest, AnswerCutShortGivesWhatCameThenAborted) {
    // Both bodies carry 3000 bytes. The first announces 5000; the second sends one whole chunk
    // (bb8 is 3000 in hex) but not the zero-size chunk that ends a chunked body.
    const std::pair<const char*, std::string> cases[] = {
        {"before the announced length",
         "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(3000, 'e')},
        {"before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nbb8\r\n" +
                                      std::string(3000, 'e') + "\r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        LoopbackServer server(LoopbackServer::Raw(bytes));
        auto session = MakeSession();
        auto request = Get(*session, server);
        std::string body;
        std::vector<char> buffer(1000);
        uint32_t error = ErrorOf([&] {
            // Reads piece by piece, because what was appended to body survives the exception,
            // which the result of ReadAll would not. The guard bounds the loop should Read go on
            // returning data. A Read of 0 would mean a normal end, leave error at 0 and fail the
            // test.
            for (int guard = 0; guard < 100; ++guard) {
                std::size_t n = request->Read(buffer.data(), buffer.size());
                if (n == 0)
                    break;
                body.append(buffer.data(), n);
            }
        });
        EXPECT_EQ(error, ERROR_INTERNET_CONNECTION_ABORTED);
        EXPECT_EQ(body, std::string(3000, 'e'));
    }
}

// The announced length decides: the bytes after "four" are dropped, and the extra data is no
// error.
TEST_F(FailureTest, BodyLongerThanAnnouncedIsCut) {
    LoopbackServer server(
        LoopbackServer::Raw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfour and more"));
    auto session = MakeSession();
    auto request = Get(*session, server);
    EXPECT_EQ(ReadAll(*request), "four");
}

TEST_F(FailureTest, ResetMidBodyIsConnectionReset) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'r'));
        // Gives the client time to take in the head, so that Get succeeds and the reset hits the
        // reading of the body.
        c.Pause(100);
        c.Reset();
    });
    auto session = MakeSession();
    auto request = Get(*session, server);
    EXPECT_EQ(ErrorOf([&] { ReadAll(*request); }), ERROR_INTERNET_CONNECTION_RESET);
}

TEST_F(FailureTest, ServerThatNeverAnswersTimesOut) {
    // The connection has to stay open. Closing it would give ERROR_HTTP_INVALID_SERVER_RESPONSE,
    // as in the case "closed without answer".
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) { c.WaitForStop(); });
    auto session = MakeSession(600);
    uint64_t start = SteadyMilliseconds();
    EXPECT_EQ(ErrorOf([&] { Get(*session, server); }), ERROR_INTERNET_TIMEOUT);
    uint64_t took = SteadyMilliseconds() - start;
    // The lower bound shows that the wait really took place, with 50 ms allowed for coarse timers;
    // the upper one leaves room for a busy machine.
    EXPECT_GE(took, 550u);
    EXPECT_LT(took, 3000u);
}

TEST_F(FailureTest, BodyThatStallsTimesOutButSlowBytesKeepItAlive) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest& r) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
        if (r.target == "/slow")
            c.SendSlowly("12345678", 1, 150); // 1 byte every 150 ms: 1.05 s in all
        else {
            c.Send("1234");
            c.WaitForStop();
        }
    });
    // 500 ms lies between the 150 ms gap and the 1.05 s of the whole slow body. A timeout that
    // counted the whole transfer, and not the silence since the last byte, would fail on /slow.
    auto session = MakeSession(500);
    auto slow = Get(*session, server, u"/slow");
    EXPECT_EQ(ReadAll(*slow), "12345678");
    auto stalled = Get(*session, server, u"/stall");
    char buffer[10];
    // Bytes that did arrive are handed over first, though fewer than asked for; the timeout is
    // left for the next Read.
    EXPECT_EQ(stalled->Read(buffer, sizeof(buffer)), 4u);
    EXPECT_EQ(ErrorOf([&] { stalled->Read(buffer, sizeof(buffer)); }), ERROR_INTERNET_TIMEOUT);
}

TEST_F(FailureTest, RedirectLoopEndsInAnError) {
    // Every target gets this same answer, /again included, so only the client's own limit on
    // redirects ends the loop.
    LoopbackServer server(
        LoopbackServer::Raw("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n"));
    auto session = MakeSession();
    EXPECT_EQ(ErrorOf([&] { Get(*session, server); }), ERROR_HTTP_REDIRECT_FAILED);
    EXPECT_LE(server.RequestCount(), 12u);
}

TEST_F(FailureTest, ClosedPortCannotConnect) {
    uint16_t port;
    {
        // Takes a port that was just in use and gives it up at the end of the block, so that
        // nothing should be listening there when the request connects.
        LoopbackServer gone(LoopbackServer::Raw(""));
        port = gone.Port();
    }
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", port);
    auto request = connection->OpenRequest(u"GET", u"/");
    EXPECT_EQ(ErrorOf([&] { request->SendRequest(); }), ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(FailureTest, CancelEndsAWaitingRead) {
    LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
        c.WaitForStop();
    });
    auto session = MakeSession(10000);
    auto request = Get(*session, server);
    auto cancel = std::make_shared<InternetCancel>();
    request->SetCancel(cancel);
    // The cancel comes while the read waits (a cancel before it starts ends it too).
    std::atomic<uint64_t> cancelledAt{0};
    std::thread stopper([cancel, &cancelledAt] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancelledAt = SteadyMilliseconds();
        cancel->Cancel();
    });
    char buffer[10];
    EXPECT_EQ(ErrorOf([&] { request->Read(buffer, sizeof(buffer)); }),
              ERROR_INTERNET_OPERATION_CANCELLED);
    uint64_t ended = SteadyMilliseconds();
    stopper.join();
    // At the cancel, not at the end of the ten seconds' receive timeout.
    EXPECT_LT(ended - cancelledAt.load(), 5000u);
}

TEST_F(FailureTest, ReadBeforeSendIsRefused) {
    LoopbackServer server(LoopbackServer::Answer(200, "x"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/");
    char buffer[4];
    // A request that was opened but not sent must report its wrong state; a plain 0 would look
    // like an empty body.
    EXPECT_EQ(ErrorOf([&] { request->Read(buffer, 4); }), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}

} // namespace
