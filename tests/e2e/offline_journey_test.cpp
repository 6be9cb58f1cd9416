// nginx goes away: a visited page still comes from the cache, a new one gives the error.
#include "e2e/e2e_journey.h"

TEST_F(Journey, WithTheServerGoneTheCopyComesAndANewPageGivesTheError) {
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));
    ASSERT_TRUE(ClickFirstLink());
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot));
    nginx->Stop();
    ASSERT_FALSE(WaitForPort(nginx->Port(), 0.2));

    // "Back to the start": the start page and its pictures from the cache.
    ASSERT_TRUE(ClickFirstLink());
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot)) << SaveShot(shot, "cached_failed");
    std::string path;
    shot = Shot("cached_copy", &path);
    EXPECT_GT(VIEW_COUNT(shot, kPngRight), 50 * 50) << path;

    // "Third": never visited, so the connection failure is shown.
    ASSERT_TRUE(ClickLink(11));
    unsigned long box = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            box = std::strtoul(display->FindWindows(".").c_str(), nullptr, 10);
            std::string all = display->Xdo("search --onlyvisible --name .");
            return all.find('\n') != all.rfind('\n');
        },
        15))
        << SaveShot(Shot("no_box"), "x");
    WaitUntil([] { return false; }, 0.5);
    Shot("error_box", &path);
    display->Key("Return");
    EXPECT_EQ(nginx->LogFor("/three.html").size(), 0u);
}
