// Linked and imported style sheets: local sheets apply at once, in their order, and
// through nested @import; alternate, print-only, non-CSS and failing sheets are skipped;
// a remote sheet is asked of the parent and the page is restyled when it arrives.
#include "layout_fixture.h"

namespace {
TEST_F(LayoutTest, LocalSheetsAndImportsStyleThePageFromTheFirstLayout) {
    LoadInto(EngineWindow(), "sheets.html");
    EXPECT_EQ(EngineColour("sheet-head"), 0xcc0000u); // the linked sheet
    EXPECT_EQ(EngineBackground("sheet-head"), 0xffeeeeu);
    EXPECT_EQ(EngineBox("sheet-head").border.bottom, 3);
    EXPECT_EQ(EngineColour("imported-para"), 0x008800u); // @import in the page's <style>
    EXPECT_EQ(EngineColour("nested-para"), 0x0000ccu);   // @import inside a linked sheet
    EXPECT_EQ(EngineColour("inline-para"), 0x123456u);
    // Alternate, print-only, icon and text/plain links are not even read.
    for (const PaneSheet& sheet : Engine().Sheets()) {
        EXPECT_EQ(sheet.url.find("alternate"), std::string::npos) << sheet.url;
        EXPECT_EQ(sheet.url.find("print"), std::string::npos) << sheet.url;
        EXPECT_EQ(sheet.url.find("icon"), std::string::npos) << sheet.url;
        EXPECT_EQ(sheet.url.find("plain"), std::string::npos) << sheet.url;
    }
    // The missing sheet failed quietly; the page is there.
    bool missingSeen = false;
    for (const PaneSheet& sheet : Engine().Sheets())
        if (sheet.url == "file://\\pages\\sheets\\missing.css") {
            missingSeen = true;
            EXPECT_EQ(sheet.state, PaneSheet::State::Failed);
        }
    EXPECT_TRUE(missingSeen);
}

TEST_F(LayoutTest, ARemoteSheetIsAskedOfTheParentAndRestylesThePageWhenItArrives) {
    Window& pane = EngineWindow();
    LoadInto(pane, "sheets.html");
    auto asked = Of(NM_STYLESHEET);
    ASSERT_EQ(asked.size(), 1u); // local sheets are never asked for
    EXPECT_EQ(asked[0].target, "http://127.0.0.1:9/remote.css");
    EXPECT_EQ(Engine().ActiveSheetFetches(), 1);
    float before = EngineBox("remote-box").height;
    // The page is shown meanwhile; the answer restyles it, and what it imports is asked
    // for in turn (relative to the sheet's own address).
    std::string css = "@import 'deeper.css'; #remote-box { height: 120px; color: #abcdef }";
    StyleSheetInfo info{asked[0].cookie, css.data(), css.size()};
    EXPECT_EQ(pane.SendMessage(DTM_SETSTYLESHEET, 0, reinterpret_cast<LParam>(&info)), 1);
    EXPECT_EQ(EngineBox("remote-box").height, 120);
    EXPECT_NE(before, 120);
    EXPECT_EQ(EngineColour("remote-box"), 0xabcdefu);
    EXPECT_EQ(EngineColour("sheet-head"), 0xcc0000u); // the local sheets still apply
    auto deeper = Of(NM_STYLESHEET);
    ASSERT_EQ(deeper.size(), 2u);
    EXPECT_EQ(deeper[1].target, "http://127.0.0.1:9/deeper.css");
    // A failure leaves the page as it is; a cookie answered twice or unknown is refused.
    EXPECT_EQ(pane.SendMessage(DTM_STYLESHEETFAIL, 0, deeper[1].cookie), 1);
    EXPECT_EQ(Engine().ActiveSheetFetches(), 0);
    EXPECT_EQ(EngineBox("remote-box").height, 120);
    EXPECT_EQ(pane.SendMessage(DTM_STYLESHEETFAIL, 0, deeper[1].cookie), 0);
    EXPECT_EQ(pane.SendMessage(DTM_SETSTYLESHEET, 0, reinterpret_cast<LParam>(&info)), 0);
}

TEST_F(LayoutTest, RestylingKeepsImageCookiesAndTypedValues) {
    Window& pane = EngineWindow();
    LoadText(pane, "<link rel=stylesheet href='http://127.0.0.1:9/a.css'>"
                   "<img id=pic src=p.png><form><input name=q id=q></form>");
    auto images = Of(NM_INLINE_IMAGE);
    auto sheets = Of(NM_STYLESHEET);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_EQ(sheets.size(), 1u);
    Engine().Forms()[0].fields[0].value = "typed";
    std::string css = "img { border: 2px solid red }";
    StyleSheetInfo info{sheets[0].cookie, css.data(), css.size()};
    pane.SendMessage(DTM_SETSTYLESHEET, 0, reinterpret_cast<LParam>(&info));
    EXPECT_EQ(EngineBox("pic").border.left, 2);
    EXPECT_EQ(Engine().Images()[0].cookie, images[0].cookie);
    EXPECT_EQ(Of(NM_INLINE_IMAGE).size(), 1u); // not asked for again
    EXPECT_EQ(Engine().Forms()[0].fields[0].value, "typed");
}

TEST(PageUrlTest, RelativeAddressesResolveAgainstThePage) {
    struct Case {
        const char *base, *href, *expected;
    } cases[] = {
        {"file://\\docs\\html\\page.html", "style.css", "file://\\docs\\html\\style.css"},
        {"file://\\docs\\html\\page.html", "../css/a.css?v=2", "file://\\docs\\css\\a.css?v=2"},
        {"file://\\docs\\html\\page.html", "/top.css", "file://\\top.css"},
        {"http://h.test/a/b/page.html?x=1", "c.css", "http://h.test/a/b/c.css"},
        {"http://h.test/a/b/", "../../../c.css", "http://h.test/c.css"},
        {"http://h.test:8080/a/p", "/s.css", "http://h.test:8080/s.css"},
        {"https://h.test/a/p", "//cdn.test/s.css", "https://cdn.test/s.css"},
        {"http://h.test/a/p", "http://other.test/x.css", "http://other.test/x.css"},
        {"", "rel.css", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePageUrl(c.base, c.href), c.expected) << c.base << " + " << c.href;
}
} // namespace
