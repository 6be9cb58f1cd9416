// Menu 128 and the menu edits the favorites menu relies on; the URL box list.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/menu.h"
#include "platform/ui_resources.h"
#include "platform/url_box.h"

#include <thread>

namespace {
// Compares resources, looked up by number, with fixed values: a menu and edits to it, a tool bar
// with its image strip, and bitmaps, with XPM decoding tried on damaged and good input. The URL
// box tests then install the headless window system first, since it holds the queue that carries
// text from a worker to the box. In these tests a worker hands over its text and is joined, and
// only PumpMessages on the test's own thread lets the listener see it.
TEST(MenuTest, Menu128HoldsEveryCommandInMenuOrder) {
    auto menu = Menu::Load(128);
    ASSERT_TRUE(menu);
    // The ids of all five popups run on in one flat list, with nothing in it for a separator.
    // Moving a command within the menu therefore fails here, as adding or dropping one does.
    std::vector<unsigned> expected = {57601, 32812, 32817, 32804, 32805, 32814, 32818, 32819,
                                      32808, 32811, 32809, 32810, 57665, 32800, 32790, 32791,
                                      32792, 32793, 32794, 32799, 57634, 32771, 59392, 32786,
                                      32787, 32788, 32789, 32816, 1000,  57664};
    EXPECT_EQ(menu->CommandIds(), expected);
    ASSERT_EQ(menu->Count(), 5u);
    const char16_t* tops[] = {u"File", u"Edit", u"View", u"Fav", u"Help"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(menu->Item(i).text, tops[i]);
    // Separators after "Open File...", "Source Code...", "Tool Bar" and "History"; Edit's
    // own "Copy" stands last, after one more.
    Menu* file = menu->FindPopupByText(u"File");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Item(1).separator);
    Menu* edit = menu->FindPopupByText(u"Edit");
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->Item(1).separator);
    EXPECT_TRUE(edit->Item(8).separator);
    EXPECT_EQ(edit->Item(9).text, u"Copy");
    Menu* view = menu->FindPopupByText(u"View");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Item(2).separator);
    EXPECT_TRUE(view->Item(6).separator);
    EXPECT_EQ(menu->FindItem(32805)->text, u"Configure...");
    // The popups are compared by address: 32804 and 32805 share one, 32819 sits in another.
    EXPECT_EQ(menu->FindPopupContaining(32805), menu->FindPopupContaining(32804));
    EXPECT_NE(menu->FindPopupContaining(32805), menu->FindPopupContaining(32819));
    EXPECT_EQ(Menu::Load(999), nullptr);
}

TEST(MenuTest, FavoritesStyleEditsInsertBeforeDeleteAndGray) {
    auto menu = Menu::Load(128);
    ASSERT_TRUE(menu);
    std::vector<std::u16string> changes;
    // Set before the first edit, because the last check expects that very insert at the front of
    // the record.
    menu->SetChangeListener(
        [&](const Menu&, const std::u16string& what) { changes.push_back(what); });
    Menu* fav = menu->FindPopupContaining(1000);
    ASSERT_TRUE(fav);
    // The edit is called on the top menu, yet lands in the popup that holds 1000: the anchor is
    // looked up by id through the submenus. The last argument grays the new item.
    EXPECT_TRUE(menu->InsertBefore(1000, u"- Empty -", 1022, true));
    EXPECT_TRUE(menu->IsGrayed(1022));
    EXPECT_TRUE(menu->Delete(1022));
    EXPECT_FALSE(menu->Delete(1022));
    // Each new item goes directly before 1000, so the later ones come after the earlier: 1001,
    // 1002, 1003, then 1000.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_TRUE(menu->InsertBefore(1000, u"Site " + std::u16string(1, u'A' + i), 1001 + i));
    ASSERT_EQ(fav->Count(), 4u);
    EXPECT_EQ(fav->Item(0).id, 1001u);
    EXPECT_EQ(fav->Item(2).id, 1003u);
    EXPECT_EQ(fav->Item(3).id, 1000u);
    // No item has the id 4242, so there is no place to insert at and the call reports failure.
    EXPECT_FALSE(menu->InsertBefore(4242, u"x", 5));
    EXPECT_TRUE(menu->Enable(1002, false));
    EXPECT_TRUE(menu->IsGrayed(1002));
    EXPECT_TRUE(menu->Check(32789, true));
    EXPECT_TRUE(menu->IsChecked(32789));
    EXPECT_TRUE(menu->SetText(1003, u"Renamed"));
    EXPECT_EQ(menu->FindItem(1003)->text, u"Renamed");
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), u"insert 1022 - Empty -");
}

TEST(ToolBarTest, FourteenPositionsWithImagesFromBitmap128) {
    const ToolBarResource* bar = FindToolBarResource(128);
    ASSERT_TRUE(bar);
    // The gap positions have command ids too, 32775, 32782 and 32785, so the list has fourteen
    // entries and its index is also the image's index in the strip.
    std::vector<unsigned> expected = {32790, 32791, 32775, 32792, 32793, 32794, 32782,
                                      32786, 32787, 32788, 32785, 32771, 57665, 32799};
    EXPECT_EQ(bar->commands, expected);
    auto strip = LoadBitmapResource(bar->bitmapId);
    ASSERT_TRUE(strip);
    // Fourteen images of 16 pixels side by side: 14 * 16 = 224.
    EXPECT_EQ(strip->width, 224);
    EXPECT_EQ(strip->height, 16);
    // The gap positions are empty; the others show something.
    for (size_t pos = 0; pos < 14; ++pos) {
        // Counts the pixels of one image whose alpha, the top byte, is not zero. Image 2 takes
        // columns 32 to 47 of each 224-pixel row.
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += (strip->pixels[y * 224 + pos * 16 + x] >> 24) != 0;
        // These indexes count from zero while the failure message counts from one, so gap 2 is
        // reported as position 3.
        bool gap = pos == 2 || pos == 6 || pos == 10;
        EXPECT_EQ(opaque == 0, gap) << "position " << pos + 1;
    }
}

TEST(BitmapTest, SplashAndFileIconsDecodeAtTheirSizes) {
    struct Case {
        unsigned id;
        int w, h;
    } cases[] = {{102, 210, 170}, {132, 16, 16}, {133, 16, 16}, {134, 16, 16}};
    for (const Case& c : cases) {
        auto bmp = LoadBitmapResource(c.id);
        ASSERT_TRUE(bmp) << c.id;
        EXPECT_EQ(bmp->width, c.w);
        EXPECT_EQ(bmp->height, c.h);
        EXPECT_TRUE(bmp->IsValid());
    }
    EXPECT_FALSE(LoadBitmapResource(4711));
}

TEST(BitmapTest, DamagedXpmIsRefused) {
    // An XPM header gives width, height, number of colours and characters per pixel. This one
    // promises rows of four pixels, and the second row has two.
    const char* shortRows[] = {"4 2 1 1", ". c #000000", "....", "..", nullptr};
    const char* unknownColour[] = {"2 1 1 1", ". c #000000", ".x", nullptr};
    // Some ten thousand million pixels, about 40 GB at four bytes each: the size has to be refused
    // before memory is taken for it.
    const char* hugeSize[] = {"99999 99999 1 1", ". c #000000", nullptr};
    const char* badHeader[] = {"two by two", nullptr};
    const char* missingRows[] = {"1 3 1 1", ". c #000000", ".", nullptr};
    // The count passed leaves out the closing null pointer.
    EXPECT_FALSE(DecodeXpm(shortRows, 4));
    EXPECT_FALSE(DecodeXpm(unknownColour, 3));
    EXPECT_FALSE(DecodeXpm(hugeSize, 2));
    EXPECT_FALSE(DecodeXpm(badHeader, 1));
    EXPECT_FALSE(DecodeXpm(missingRows, 3));
    // The blank is a colour key here, not padding: it stands for None and becomes a fully
    // transparent pixel, while # becomes opaque red.
    const char* good[] = {"2 1 2 1", "  c None", "# c #FF0000", " #", nullptr};
    auto bmp = DecodeXpm(good, 4);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->pixels, (std::vector<uint32_t>{0x00000000u, 0xFFFF0000u}));
}

TEST(UrlBoxTest, PrefixSearchIgnoresCaseAndListStaysSorted) {
    InstallHeadless();
    UrlBox box;
    box.AddString(u"http://b.example/");
    box.AddString(u"http://A.example/page");
    box.AddString(u"http://c.example/");
    ASSERT_EQ(box.GetCount(), 3u);
    EXPECT_EQ(box.GetString(0), u"http://A.example/page");
    EXPECT_EQ(box.FindStringPrefix(u"http://a.example"), 0);
    EXPECT_EQ(box.FindStringPrefix(u"HTTP://C"), 2);
    EXPECT_EQ(box.FindStringPrefix(u"http://d"), -1);
    // The entry must begin with the text searched for; an entry that is itself the beginning of a
    // longer text does not match.
    EXPECT_EQ(box.FindStringPrefix(u"http://A.example/page/longer"), -1);
}

TEST(UrlBoxTest, TextFromAWorkerNeverWaitsAndTheNewestWins) {
    HeadlessWindowSystem& hl = InstallHeadless();
    UrlBox box;
    std::vector<std::u16string> shown;
    box.SetTextListener([&](const std::u16string& t) { shown.push_back(t); });
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            box.SetTextFromAnyThread(u"status " + std::u16string(1, u'0' + i % 10));
        box.SetTextFromAnyThread(u"last");
    });
    // This join would hang if handing over a text waited for this thread, which runs no messages
    // until PumpMessages below.
    worker.join(); // the worker finished without the user-interface thread running
    EXPECT_TRUE(shown.empty());
    hl.PumpMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), u"last");
    EXPECT_EQ(box.GetText(), u"last");
    // The worker set 101 texts, so a listener called for each would fail here.
    EXPECT_LE(shown.size(), 2u); // updates were coalesced, not queued one by one
}

TEST(UrlBoxTest, AWorkersTextHandedOverBeforeATextOfThisThreadIsStillShown) {
    // The worker reads a cached copy at once and hands over its figure while this thread
    // still commits the address: the figure is not lost, and comes after the address, as
    // it would once this thread got to its queue.
    HeadlessWindowSystem& hl = InstallHeadless();
    UrlBox box;
    std::vector<std::u16string> shown;
    box.SetTextListener([&](const std::u16string& t) { shown.push_back(t); });
    // Joined before the next text is set, so the order of the two calls is fixed and the result
    // does not hang on timing.
    std::thread worker([&] { box.SetTextFromAnyThread(u"Cached: 678 of 678 Bytes"); });
    worker.join();
    box.SetTextFromAnyThread(u"http://a.example/");
    hl.PumpMessages();
    EXPECT_EQ(shown,
              (std::vector<std::u16string>{u"http://a.example/", u"Cached: 678 of 678 Bytes"}));
}

TEST(UrlBoxTest, PendingTextOfABoxThatIsGoneIsDropped) {
    HeadlessWindowSystem& hl = InstallHeadless();
    {
        // The box dies at the end of this block with its update still queued, as nothing has been
        // pumped. The worker is joined first because its lambda uses the box.
        auto box = std::make_unique<UrlBox>();
        std::thread worker([&] { box->SetTextFromAnyThread(u"late"); });
        worker.join();
    }
    EXPECT_EQ(hl.PumpMessages(), 1u); // runs, and touches nothing
}
} // namespace
