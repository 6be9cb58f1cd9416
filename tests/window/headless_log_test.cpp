// What the headless backend keeps of a run: everything for the tests that read it back,
// nothing in the `--headless` program, which prints each event as it comes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/html_pane.h"
#include "platform/message_box.h"
#include "support/temp_env.h"
#include "ui/headless_driver.h"
#include "ui/main_frame.h"

namespace {
class HeadlessLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(frame.CreateMainFrame());
        host = std::make_unique<Window>();
        ASSERT_TRUE(host->Create(WindowKind::Child, &frame, frame.GetViewRect(), 1));
        pane = CreateHtmlPane(*host, 103, u"HTML1", Rect{0, 0, 200, 200});
        ASSERT_TRUE(pane);
    }
    // Forty pages of some 20 KB each, a message box and a dialog.
    void Browse() {
        for (int page = 0; page < 40; ++page) {
            std::string text = "<p>page " + std::to_string(page) + " " + std::string(20000, 'w');
            pane->SendMessage(WM_SETTEXT, 0, 0);
            pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(text.c_str()));
            pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        }
        MessageBoxString(109, MB_YESNO);
        hl.QueueDialogScript(DialogScript{140, {}}.Ok());
        Dialog about(140);
        about.DoModal();
    }
    std::size_t KeptText() const {
        std::size_t bytes = 0;
        for (const std::string& line : hl.Events())
            bytes += line.size();
        for (const auto& record : dynamic_cast<HeadlessHtmlPane&>(*pane).Messages())
            bytes += record.text.size();
        return bytes;
    }

    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    CMainFrame frame;
    std::unique_ptr<Window> host, pane;
};

TEST_F(HeadlessLogTest, TheProgramsDriverPrintsEveryEventAndKeepsNone) {
    std::ostringstream out;
    {
        HeadlessDriver driver(hl, frame, out);
        Browse();
        EXPECT_TRUE(hl.Events().empty());
        EXPECT_EQ(KeptText(), 0u);
        EXPECT_TRUE(hl.MessageBoxes().empty());
        EXPECT_TRUE(hl.Dialogs().empty());
    }
    // All of it was printed, the last page's text too.
    std::string printed = out.str();
    EXPECT_NE(printed.find("pane 103 addtext <p>page 39 www"), std::string::npos);
    EXPECT_NE(printed.find("msgbox 109 yesno"), std::string::npos);
    EXPECT_NE(printed.find("dialog 140 ok"), std::string::npos);
    EXPECT_GT(printed.size(), 40u * 20000u);
}

TEST_F(HeadlessLogTest, WithoutTheDriverTheRecordsAreKeptForTheTests) {
    Browse();
    EXPECT_NE(hl.Events().back().find("dialog 140 ok"), std::string::npos);
    EXPECT_EQ(hl.MessageBoxes().size(), 1u);
    EXPECT_EQ(hl.Dialogs().size(), 1u);
    // The pane's record covers its last page only.
    const auto& records = dynamic_cast<HeadlessHtmlPane&>(*pane).Messages();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].text.substr(0, 10), "<p>page 39");
}
} // namespace
