// Compressed answers: asked for, decoded for the reader whatever the caller asked, and
// never taken by the length the wire gave.
#include "internet_fixture.h"

#include "platform/text.h"
#include "support/compress.h"

namespace {

// Runs HTTP exchanges with a loopback server that labels its answers with a Content-Encoding, and
// checks both the bytes a reader gets and whether a length is reported. The two go together: a
// decoded body reports no length, while a body handed over as sent keeps the wire's. Compressed
// bodies are packed from Text(), so a decoded read is compared with that same string. Server and
// session are made anew for each case, and the server is declared first so that it outlives the
// session using it.
class CompressionTest : public InternetTest {};

// Gives the same 15890 bytes on every call: 400 lines of 37 characters plus one to three digits.
// Reading that in pieces of 1000 takes at least sixteen reads, so decoding has to carry on from
// one read to the next.
std::string Text() {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i) + " of a page that compresses well\n";
    return text;
}

TEST_F(CompressionTest, GzipAndDeflateAreAskedForAndDecoded) {
    const std::string text = Text();
    const struct {
        const char* encoding;
        std::string body;
        bool chunked;
    } cases[] = {
        {"gzip", GzipBytes(text), false},
        {"deflate", DeflateBytes(text), false},
        {"x-gzip", GzipBytes(text), false},
        {"gzip", GzipBytes(text), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + (c.chunked ? " chunked" : ""));
        LoopbackServer server([&](LoopbackConnection& conn, const LoopbackRequest&) {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: " +
                               std::string(c.encoding) + "\r\n";
            if (c.chunked) {
                conn.Send(head + "Transfer-Encoding: chunked\r\n\r\n");
                // The cut at 100 falls inside the compressed stream, so the decoder must keep its
                // state across chunks. A body under 100 bytes would make substr throw.
                conn.SendChunked({c.body.substr(0, 100), c.body.substr(100)});
            } else {
                // Content-Length counts the compressed bytes here, a number that would cut the
                // decoded text short if it were taken as the body's.
                conn.Send(head + "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" +
                          c.body);
            }
        });
        auto session = MakeSession();
        auto request = Get(*session, server);
        std::string accepted = server.Requests().at(0).Header("Accept-Encoding");
        EXPECT_NE(accepted.find("gzip"), std::string::npos) << accepted;
        EXPECT_NE(accepted.find("deflate"), std::string::npos) << accepted;
        // The wire's length is not the body's: the reader reads to the end.
        uint32_t length = 7;
        EXPECT_FALSE(request->QueryContentLength(length));
        EXPECT_EQ(request->GetLength(), 0u);
        EXPECT_EQ(ReadAll(*request, 1000), text);
    }
}

TEST_F(CompressionTest, AGzipFileSentGzipEncodedStaysTheFileItIs) {
    // The encoding describes the file itself: its bytes, and the length the wire gave,
    // are the file's. Any other body is decoded.
    const std::string text = Text();
    const std::string gz = GzipBytes(text);
    const struct {
        const char* path;
        std::string headers;
        // True when the reader must get the gzip bytes untouched along with their length; false
        // when it must get the text and no length.
        bool kept;
    } cases[] = {
        {"/dist/tool-1.2.tar.gz", "Content-Type: application/octet-stream\r\n", true},
        {"/dist/tool.TGZ?v=2", "", true},
        {"/get", "Content-Type: application/x-gzip\r\n", true},
        {"/get", "Content-Type: Application/GZIP; charset=binary\r\n", true},
        {"/get", "Content-Disposition: attachment; filename=\"data.tgz\"\r\n", true},
        {"/get", "Content-Disposition: attachment; filename*=UTF-8''a%20b.gz\r\n", true},
        // The server's name wins over the address's.
        {"/x.gz", "Content-Disposition: attachment; filename=\"x.txt\"\r\n", false},
        {"/report.bin", "Content-Type: application/octet-stream\r\n", false},
        {"/page.html", "Content-Type: text/html\r\n", false},
    };
    for (const auto& c : cases) {
        // The inner parentheses make a std::string first; without them two plain char pointers
        // would be added, which does not compile.
        SCOPED_TRACE(c.path + (" " + c.headers));
        LoopbackServer server(
            LoopbackServer::Answer(200, gz, "Content-Encoding: gzip\r\n" + c.headers));
        auto session = MakeSession();
        auto request = Get(*session, server, AnsiToWide(c.path));
        uint32_t length = 0;
        EXPECT_EQ(request->QueryContentLength(length), c.kept);
        EXPECT_EQ(ReadAll(*request, 1000), c.kept ? gz : text);
    }
}

TEST_F(CompressionTest, AnAnswerCompressedWithoutAskingIsDecodedToo) {
    // The caller asked for no compression; the server compresses all the same.
    const std::string text = Text();
    const std::string gz = GzipBytes(text);
    LoopbackServer server(LoopbackServer::Answer(200, gz, "Content-Encoding: gzip\r\n"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request = connection->OpenRequest(u"GET", u"/x.htm");
    // Must come before SendRequest to go out with the request; the check on the server's side
    // shows that it replaces the default list of encodings.
    request->AddRequestHeaders("Accept-Encoding: identity");
    request->SendRequest();
    EXPECT_EQ(server.Requests().at(0).Header("Accept-Encoding"), "identity");
    EXPECT_EQ(ReadAll(*request), text);
}

TEST_F(CompressionTest, AnUncompressedAnswerKeepsItsLength) {
    LoopbackServer server(LoopbackServer::Answer(200, "plain", "Content-Encoding: identity\r\n"));
    auto session = MakeSession();
    auto request = Get(*session, server);
    uint32_t length = 0;
    EXPECT_TRUE(request->QueryContentLength(length));
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(ReadAll(*request), "plain");
}

TEST_F(CompressionTest, ADamagedCompressedBodyIsAFailureNotGarbage) {
    std::string gz = GzipBytes(Text());
    // Overwrites bytes 20 to 59, past gzip's ten-byte fixed header, so the body still starts as
    // gzip and the damage lies further in. Forty bytes replace forty, which keeps the size
    // unchanged.
    gz.replace(20, 40, std::string(40, '\xff'));
    LoopbackServer server(LoopbackServer::Answer(200, gz, "Content-Encoding: gzip\r\n"));
    auto session = MakeSession();
    std::string body;
    // Sending and reading both run inside the lambda, so the error may come from either. When
    // ReadAll throws, the assignment never happens and body stays empty.
    EXPECT_NE(ErrorOf([&] { body = ReadAll(*Get(*session, server)); }), 0u);
    EXPECT_EQ(body, "");
}

} // namespace
