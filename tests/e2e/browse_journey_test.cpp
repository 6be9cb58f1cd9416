// Journeys through the lark site in the real window: pages, pictures, links, history.
#include "e2e/e2e_journey.h"

TEST_F(Journey, ThePageAndItsPicturesAppearAndALinkIsFollowed) {
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot)) << SaveShot(shot, "start_failed");
    // All three pictures have arrived once the JPEG's quarters are drawn.
    WaitUntil(
        [&] {
            display->Screenshot(shot);
            return VIEW_COUNT(shot, 0x0000FFu) > 2 * 40 * 30;
        },
        10);
    std::string path;
    shot = Shot("start", &path);
    EXPECT_GT(VIEW_COUNT(shot, kPngRight), 50 * 50) << path;
    // The GIF and the JPEG: their red, green and blue quarters, no placeholder.
    for (unsigned rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu})
        EXPECT_GT(CountColour(shot, rgb, 12, ViewLeft(), ViewTop(), ViewRight(), ViewBottom()),
                  2 * 40 * 30)
            << std::hex << rgb << " " << path;
    for (const char* p : {"/index.html", "/img/halves.png", "/img/pattern.gif", "/img/photo.jpg"})
        EXPECT_EQ(Statuses(nginx->LogFor(p)), "GET 200") << p;
    std::vector<AccessEntry> pictures = nginx->LogFor("/img/halves.png");
    ASSERT_EQ(pictures.size(), 1u);
    // Pages go with the session's agent, pictures with the image request's own headers.
    EXPECT_EQ(pictures[0].userAgent, "Mozilla");
    EXPECT_EQ(nginx->LogFor("/index.html")[0].userAgent, "Wavelark");

    // The pointer on the big link ("Second page", the topmost link colour), a click.
    int x = 0, y = 0;
    ASSERT_TRUE(FindColour(shot, 0x0000EEu, ViewLeft(), ViewTop(), ViewRight(), ViewBottom(), x, y))
        << path;
    display->Click(x + 10, y + 8);
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "link_failed");
    Shot("second");
    EXPECT_EQ(Statuses(nginx->LogFor("/two.html")), "GET 200");
    EXPECT_EQ(VIEW_COUNT(shot, kPngLeft), 0);
}
