// Back, Forward, Reload and Home from the tool bar; an address typed into the
// URL box; a favourite picked from the Fav menu.
#include "e2e/e2e_journey.h"

namespace {
// Tool bar positions (from the top).
constexpr int kGoto = 0, kReload = 3, kBack = 4, kForward = 5, kHome = 13;
} // namespace

TEST_F(Journey, BackForwardReloadAndHomeFromTheToolBar) {
    SetStartPage(nginx->Url("three.html"));
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));
    ASSERT_TRUE(ClickFirstLink());
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot));

    ClickToolButton(kBack);
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot)) << SaveShot(shot, "back_failed");
    Shot("back");
    ClickToolButton(kForward);
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "forward_failed");
    Shot("forward");
    size_t before = nginx->LogFor("/two.html").size();
    ClickToolButton(kReload);
    ASSERT_TRUE(WaitUntil([&] { return nginx->LogFor("/two.html").size() > before; }, 15));
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot));
    Shot("reloaded");
    // Reload goes past the cache: no If-Modified-Since, so nginx sends the page
    // again.
    std::vector<AccessEntry> two = nginx->LogFor("/two.html");
    EXPECT_EQ(two.back().status, "200");
    EXPECT_EQ(two.back().ifModifiedSince, "");
    // Back and Forward came from the cache, revalidated: 304.
    EXPECT_EQ(Statuses(nginx->LogFor("/index.html")), "GET 200 GET 304");

    ClickToolButton(kHome);
    ASSERT_TRUE(WaitForColour(kThreeBar, 0, 250 * 30, shot)) << SaveShot(shot, "home_failed");
    Shot("home");
}

TEST_F(Journey, AnAddressTypedIntoTheUrlBoxWithVerboseStatusTexts) {
    AddRegistry("[HKEY_CURRENT_USER\\Software\\Vorna Development\\Wavelark]\n"
                "\"Verbose\"=dword:00000001\n");
    ASSERT_TRUE(StartBrowser({nginx->Url("two.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot));
    ClickUrlBox();
    display->Key("ctrl+a");
    display->Type(nginx->Url("big.html"));
    std::string path;
    Shot("typed", &path);
    display->Key("Return");
    WaitUntil([] { return false; }, 0.6);
    Shot("progress");
    ASSERT_TRUE(WaitForColour(kBigBar, 0, 250 * 30, shot, 30)) << path;
    WaitUntil([] { return false; }, 0.5);
    Shot("address_at_the_end");
    EXPECT_EQ(Statuses(nginx->LogFor("/big.html")), "GET 200");
    // The Goto button does the same with a typed address.
    ClickUrlBox();
    display->Key("ctrl+a");
    display->Type(nginx->Url("three.html"));
    ClickToolButton(kGoto);
    ASSERT_TRUE(WaitForColour(kThreeBar, 0, 250 * 30, shot)) << SaveShot(shot, "goto_failed");
}

TEST_F(Journey, AFavoritePickedFromTheFavMenuAfterARestart) {
    std::string out =
        Headless("wait 20000\nwait 20000\ndialog 139 set \"1018=Lark two\" click 1015 ok\n"
                 "command 1000\nquit\n",
                 ShellQuote(nginx->Url("two.html")));
    ASSERT_NE(out.find("menu insert 1001 Lark two"), std::string::npos) << out;
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));
    PickMenu(kFavMenu, {0});
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "fav_pick_failed");
    Shot("picked");
}

// The same on the headless program: typed addresses with Verbose texts, and the
// commands.
TEST_F(Journey, HeadlessTypedAddressBackForwardReloadAndHome) {
    SetStartPage(nginx->Url("three.html"));
    std::string out = Headless("dialog 140 check 1012=1 ok\ncommand 32812\n"
                               "wait 20000\nwait 20000\n"
                               "url " +
                               nginx->Url("index.html") +
                               "\nenter\nwait\n"
                               "link 103 two.html\nwait\n"
                               "command 32793\nwait\ntext 103\n"
                               "command 32794\nwait\ntext 103\n"
                               "command 32792\nwait\n"
                               "command 32799\nwait\ntext 103\nquit\n");
    for (const char* line : {"text 103 Lark site", "text 103 Second page", "text 103 Third page"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Verbose status texts reach the URL box. The box shows the newest text when the
    // window gets to it, so which of a request's quick succession is shown varies.
    bool verbose = false;
    for (const char* text : {"Successfully connected to the socket address",
                             "Sending the information request to the server",
                             "Successfully sent the information request to the server",
                             "Waiting for the server to respond to a request",
                             "Successfully received a response from the server",
                             "Closing the connection to the server",
                             "Successfully closed the connection to the server",
                             "Connected to the server", "Successfully completed the request"})
        verbose = verbose || out.find(std::string("urlbox ") + text + "\n") != std::string::npos;
    EXPECT_TRUE(verbose) << out;
    EXPECT_NE(out.find("urlbox " + nginx->Url("index.html")), std::string::npos) << out;
    std::vector<AccessEntry> two = nginx->LogFor("/two.html");
    ASSERT_EQ(Statuses(two), "GET 200 GET 304 GET 200") << out;
    EXPECT_EQ(two[2].ifModifiedSince, "");
    EXPECT_EQ(Statuses(nginx->LogFor("/three.html")), "GET 200 GET 304");
}
