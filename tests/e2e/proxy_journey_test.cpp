// The proxy switched on and off in the Connection dialog, with tinyproxy behind the host
// table's "Gatehop".
#include "e2e/e2e_journey.h"

namespace {
// Connection dialog controls (template geometry): "Use Proxy", the address, the port.
constexpr int kUseProxy[] = {6, 4, 80, 10}, kAddress[] = {6, 30, 100, 12},
              kPort[] = {110, 30, 34, 12};
} // namespace

TEST_F(Journey, APageComesThroughTinyproxyWhileTheProxyIsOn) {
    Tinyproxy proxy(env->Dir() + "/tinyproxy");
    ASSERT_TRUE(proxy.Start()) << ReadWholeFile(env->Dir() + "/tinyproxy/tinyproxy.out");
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));

    // File > Options > Connection > Configure...
    PickMenu(kFileMenu, {1, 3, 0});
    unsigned long dialog = WaitForWindow(*display, "Connection");
    ASSERT_NE(dialog, 0u) << SaveShot(Shot("no_dialog"), "x");
    ClickControl(dialog, kUseProxy[0], kUseProxy[1], 20, kUseProxy[3]);
    ClickControl(dialog, kAddress[0], kAddress[1], kAddress[2], kAddress[3]);
    // Select what the field holds, so that the typed text replaces it instead of being added to
    // it.
    display->Key("ctrl+a");
    display->Type("127.0.0.1");
    ClickControl(dialog, kPort[0], kPort[1], kPort[2], kPort[3]);
    display->Key("ctrl+a");
    display->Type(std::to_string(proxy.Port()));
    std::string path;
    Shot("proxy_on", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitForWindowGone(*display, "Connection")) << path;
    // The host table maps the fixed proxy name to the address typed in.
    std::string registry = ReadWholeFile(env->Registry());

    ASSERT_TRUE(ClickFirstLink());
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "proxy_failed");
    Shot("through_proxy");
    std::vector<AccessEntry> two = nginx->LogFor("/two.html");
    ASSERT_EQ(Statuses(two), "GET 200");
    EXPECT_NE(two[0].via.find("tinyproxy"), std::string::npos) << two[0].via;
    std::string proxyLog = proxy.Log();
    // A client sends a proxy the absolute URL in its request line, whereas a server gets just the
    // path; host and port in this log line show that the browser itself addressed the proxy.
    EXPECT_NE(proxyLog.find("GET http://127.0.0.1:" + std::to_string(nginx->Port()) + "/two.html"),
              std::string::npos)
        << proxyLog;
    EXPECT_EQ(nginx->LogFor("/index.html")[0].via, "");

    // Off again: the next page comes straight from nginx.
    PickMenu(kFileMenu, {1, 3, 0});
    dialog = WaitForWindow(*display, "Connection");
    ASSERT_NE(dialog, 0u);
    // The box is a toggle: this click clears it because the first visit left it set. Address and
    // port stay as typed.
    ClickControl(dialog, kUseProxy[0], kUseProxy[1], 20, kUseProxy[3]);
    Shot("proxy_off", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitForWindowGone(*display, "Connection")) << path;
    ASSERT_TRUE(ClickFirstLink());
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot)) << SaveShot(shot, "direct_failed");
    std::vector<AccessEntry> index = nginx->LogFor("/index.html");
    // With a single entry, back() would be the load from before the proxy was set, and the Via
    // check would prove nothing.
    ASSERT_GE(index.size(), 2u);
    EXPECT_EQ(index.back().via, "");
    EXPECT_EQ(proxy.Log().find("/index.html"), std::string::npos);
    ASSERT_EQ(WEXITSTATUS(QuitBrowser()), 0);
    registry = ReadWholeFile(env->Registry());
    EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\Comm\\Tcpip\\Hosts\\Gatehop]"), std::string::npos)
        << registry;
    EXPECT_NE(registry.find("\"Ipaddr\"=hex:7f,00,00,01"), std::string::npos) << registry;
}
