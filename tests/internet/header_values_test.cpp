// Header values that would end their line early never reach the wire.
#include "internet_fixture.h"

namespace {

using HeaderValuesTest = InternetTest;

// A refused block leaves none of its lines behind, so the Cookie before the control character is
// missing as well as the X-Injected after it. The referrer handed to OpenRequest has no return
// value to report a refusal; it is dropped and the request still goes out.
TEST_F(HeaderValuesTest, ALineWithAControlCharacterIsRefusedWhole) {
    LoopbackServer server(LoopbackServer::Answer(200, "ok"));
    auto session = MakeSession();
    auto connection = session->GetHttpConnection(u"127.0.0.1", server.Port());
    auto request =
        connection->OpenRequest(u"GET", u"/x", u"http://127.0.0.1/\r\nX-Injected: referer");
    EXPECT_FALSE(request->AddRequestHeaders("Cookie: a=1\rX-Injected: cr"));
    EXPECT_FALSE(request->AddRequestHeaders("Cookie: b=1\nX-Injected: lf"));
    // The length 10 counts the NUL and the b after it; without it the string would stop at "X-Nul:
    // a".
    EXPECT_FALSE(request->AddRequestHeaders(std::string("X-Nul: a\0b", 10)));
    EXPECT_FALSE(request->AddRequestHeaders("X-Bell: \x07"));
    // CR LF still separates lines; a tab inside a value is allowed.
    EXPECT_TRUE(request->AddRequestHeaders("X-Tab: a\tb\r\nAuthorization: Basic eDp5\r\n"));
    request->SendRequest();
    ASSERT_EQ(server.RequestCount(), 1u);
    LoopbackRequest got = server.Requests()[0];
    EXPECT_EQ(got.HeaderCount("X-Injected"), 0);
    EXPECT_EQ(got.HeaderCount("Cookie"), 0);
    EXPECT_EQ(got.HeaderCount("Referer"), 0);
    EXPECT_EQ(got.HeaderCount("X-Nul"), 0);
    EXPECT_EQ(got.HeaderCount("X-Bell"), 0);
    EXPECT_EQ(got.Header("X-Tab"), "a\tb");
    EXPECT_EQ(got.Header("Authorization"), "Basic eDp5");

    // Counterpart to the zero Referer count above: a referrer without control characters does
    // arrive.
    auto plain = connection->OpenRequest(u"GET", u"/y", u"http://127.0.0.1/page");
    plain->SendRequest();
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("Referer"), "http://127.0.0.1/page");
}

} // namespace
