// A favourite added through Fav > Add..., kept across a restart; the Favorites and History
// pages from the View menu, and a link followed there.
#include "e2e/e2e_journey.h"

namespace {
constexpr int kMenuText[] = {4, 107, 142, 12}, kAddButton[] = {4, 78, 44, 14};
} // namespace

TEST_F(Journey, AFavoriteAddedKeptAndFollowedFromTheFavoritesAndHistoryPages) {
    ASSERT_TRUE(StartBrowser({nginx->Url("two.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot));
    PickMenu(kFavMenu, {1}); // Add..., below "- Empty -"
    unsigned long dialog = WaitForWindow(*display, "Favorites");
    ASSERT_NE(dialog, 0u) << SaveShot(Shot("no_dialog"), "x");
    ClickControl(dialog, kMenuText[0], kMenuText[1], kMenuText[2], kMenuText[3]);
    display->Key("ctrl+a");
    display->Type("Lark two");
    ClickControl(dialog, kAddButton[0], kAddButton[1], kAddButton[2], kAddButton[3]);
    std::string path;
    Shot("editor", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitForWindowGone(*display, "Favorites")) << path;
    ASSERT_EQ(WEXITSTATUS(QuitBrowser()), 0);

    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));
    // The Fav menu holds the entry after the restart (the screenshot shows it open).
    display->Click(FrameX() + kFavMenu, FrameY() + 12);
    WaitUntil([] { return false; }, 0.5);
    Shot("fav_menu");
    display->Key("Escape");
    // View > Favorites: the list page; its link leads to the page.
    PickMenu(kViewMenu, {2});
    WaitUntil([] { return false; }, 0.5);
    Shot("favorites_page");
    ASSERT_TRUE(ClickFirstLink());
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "fav_link_failed");
    // View > History: the pages under their host, the latest first; the start page second.
    PickMenu(kViewMenu, {4});
    WaitUntil([] { return false; }, 0.5);
    Shot("history_page");
    ASSERT_TRUE(ClickLink(1));
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot)) << SaveShot(shot, "history_failed");
    EXPECT_EQ(nginx->LogFor("/two.html").size(), 2u);
}
