// The .zip saved into a chosen folder through the file browser, byte for byte.
#include <filesystem>

#include "e2e/e2e_journey.h"

namespace {
constexpr int kFileName[] = {46, 3, 100, 12};
constexpr size_t kArchiveLink = 6;
} // namespace

TEST_F(Journey, TheArchiveIsSavedIntoAChosenFolder) {
    std::filesystem::create_directories(env->Root() + "/Downloads");
    ASSERT_TRUE(StartBrowser({nginx->Url("index.html")}));
    Bitmap shot;
    ASSERT_TRUE(WaitForColour(kPngLeft, 2, 50 * 50, shot));
    ASSERT_TRUE(ClickLink(kArchiveLink));
    unsigned long browserDialog = WaitForOtherWindow();
    ASSERT_NE(browserDialog, 0u) << SaveShot(Shot("no_dialog"), "x");
    WaitUntil([] { return false; }, 0.5);
    ClickControl(browserDialog, kFileName[0], kFileName[1], kFileName[2], kFileName[3]);
    display->Key("ctrl+a");
    display->Type("Downloads\\lark.zip");
    std::string path;
    Shot("file_browser", &path);
    display->Key("Return");
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadWholeFile(env->Root() + "/Downloads/lark.zip") == SiteArchive(); }, 15))
        << path;
    Shot("saved");
    EXPECT_EQ(Statuses(nginx->LogFor("/files/lark.zip")), "GET 200");
}
