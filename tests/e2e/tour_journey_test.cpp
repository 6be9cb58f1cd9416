// A tour of the rest of the site in the window: a frameset, a META refresh, a 301 and a
// 302, an answer nginx sends chunked, and a long page whose progress shows.
#include "e2e/e2e_journey.h"

namespace {
enum StartPageLink : size_t {
    kFrames = 1,
    kRefresh = 2,
    kMoved = 7,
    kFound = 8,
    kChunked = 9,
    kBig = 10
};
} // namespace

class TourJourney : public Journey {
  protected:
    // A fresh start on the site's first page, then a click on one of its links.
    void Follow(size_t link) {
        if (browser > 0) {
            ASSERT_EQ(WEXITSTATUS(QuitBrowser()), 0);
        }
        ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
        Bitmap shot;
        ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));
        ASSERT_TRUE(ClickLink(link));
    }
};

TEST_F(TourJourney, FramesetRefreshRedirectsChunkedAndALongPage) {
    Bitmap shot;
    // The frameset: its diagram (blue, with red frame borders) above the frames' links.
    Follow(kFrames);
    ASSERT_TRUE(WaitForColour(0x8080FFu, 0, 100 * 100, shot)) << SaveShot(shot, "frames_failed");
    std::string path;
    shot = Shot("frameset", &path);
    EXPECT_GT(VIEW_COUNT(shot, 0xFF0000u), 100) << path;
    EXPECT_EQ(Statuses(nginx->LogFor("/frames.html")), "GET 200");

    // META refresh: a second later the page it names.
    Follow(kRefresh);
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "refresh_failed");
    Shot("refreshed");
    EXPECT_EQ(Statuses(nginx->LogFor("/refresh.html")), "GET 200");
    EXPECT_EQ(Statuses(nginx->LogFor("/two.html")), "GET 200");

    // 301 and 302: followed to where nginx's Location points.
    Follow(kMoved);
    ASSERT_TRUE(WaitForColour(kTwoBar, 0, 250 * 30, shot)) << SaveShot(shot, "moved_failed");
    EXPECT_EQ(Statuses(nginx->LogFor("/moved.html")), "GET 301");
    Follow(kFound);
    ASSERT_TRUE(WaitForColour(kThreeBar, 0, 250 * 30, shot)) << SaveShot(shot, "found_failed");
    Shot("found");
    EXPECT_EQ(Statuses(nginx->LogFor("/found.html")), "GET 302");
    EXPECT_EQ(Statuses(nginx->LogFor("/three.html")), "GET 200");

    // Server-side include: nginx sends it chunked; the included part shows.
    Follow(kChunked);
    ASSERT_TRUE(WaitForColour(kPartBar, 0, 250 * 30, shot)) << SaveShot(shot, "chunked_failed");
    std::vector<AccessEntry> chunked = nginx->LogFor("/parts/chunked.shtml");
    ASSERT_EQ(Statuses(chunked), "GET 200");
    EXPECT_EQ(chunked[0].transferEncoding, "chunked");

    // The long page (sent at 400 kB/s): the URL box shows the progress meanwhile.
    Follow(kBig);
    WaitUntil([] { return false; }, 0.6);
    Shot("big_progress");
    ASSERT_TRUE(WaitForColour(kBigBar, 0, 250 * 30, shot, 30)) << SaveShot(shot, "big_failed");
    Shot("big");
    // The page shows as it arrives: the server logs it once the last byte has gone.
    WaitUntil([&] { return !nginx->LogFor("/big.html").empty(); }, 30);
    std::vector<AccessEntry> big = nginx->LogFor("/big.html");
    ASSERT_EQ(Statuses(big), "GET 200");
    EXPECT_GT(std::stol(big[0].bytesSent), 500000);
}
