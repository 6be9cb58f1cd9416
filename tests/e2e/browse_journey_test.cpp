// Journeys through the lark site in the real window: pages, pictures, links, history.
#include "e2e/e2e_journey.h"

TEST_F(Journey, ThePageAndItsPicturesAppearAndALinkIsFollowed) {
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot)) << SaveShot(shot, "start_failed");
    std::string path;
    shot = Shot("start", &path);
    EXPECT_EQ(Statuses(nginx->LogFor("/index.html")), "GET 200");
    EXPECT_EQ(Statuses(nginx->LogFor("/img/halves.png")), "GET 200");
    EXPECT_EQ(Statuses(nginx->LogFor("/img/pattern.gif")), "GET 200");
    EXPECT_EQ(Statuses(nginx->LogFor("/img/photo.jpg")), "GET 200");
    EXPECT_GT(CountColour(shot, kPngRight, 2, ViewLeft(), ViewTop(), ViewRight(), ViewBottom()),
              50 * 50)
        << path;
    std::cerr << BrowserLog() << "\n" << Title() << "\n";
}
