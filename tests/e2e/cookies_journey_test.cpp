// Cookies accepted once the Cookies dialog enables them; the lasting one survives a restart.
#include "e2e/e2e_journey.h"

namespace {
constexpr int kEnableCookies[] = {6, 4, 80, 10};
constexpr size_t kCookiesLink = 5; // on the start page
} // namespace

TEST_F(Journey, CookiesEnabledInTheDialogGoBackAndTheLastingOneStays) {
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));
    // File > Options > Cookies > Configure...
    PickMenu(kFileMenu, {1, 4, 1});
    unsigned long dialog = WaitForWindow(*display, "Cookies");
    ASSERT_NE(dialog, 0u) << SaveShot(Shot("no_dialog"), "x");
    ClickControl(dialog, kEnableCookies[0], kEnableCookies[1], 20, kEnableCookies[3]);
    std::string path;
    Shot("dialog", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitForWindowGone(*display, "Cookies")) << path;

    ASSERT_TRUE(ClickLink(kCookiesLink));
    ASSERT_TRUE(WaitForColour(kCookiesBar, 0, 250 * 30, shot)) << SaveShot(shot, "cookies_failed");
    ASSERT_TRUE(ClickFirstLink());
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "two_failed");
    Shot("with_cookies");
    std::vector<AccessEntry> log = nginx->LogFor("/cookies.html");
    ASSERT_EQ(Statuses(log), "GET 200");
    EXPECT_EQ(log[0].cookie, "");
    log = nginx->LogFor("/two.html");
    ASSERT_EQ(Statuses(log), "GET 200");
    EXPECT_EQ(log[0].cookie, "lark_session=s1; lark_keep=p1");
    ASSERT_EQ(WEXITSTATUS(QuitBrowser()), 0);

    ASSERT_TRUE(StartBrowser({nginx->Url("two.html")}));
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "restart_failed");
    Shot("after_restart");
    log = nginx->LogFor("/two.html");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].cookie, "lark_keep=p1");
}
