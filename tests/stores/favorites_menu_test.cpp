// The favorites items of the "Fav" menu.
#include "store_fixture.h"

#include "platform/menu.h"
#include "store/favorites.h"
#include "store/favorites_menu.h"

#include <string>
#include <vector>

namespace {

// One menu entry as plain values. The defaulted operator== compares text, id and grayed together,
// so a single EXPECT_EQ on a vector of these checks order, numbering and state at once.
struct Item {
    std::u16string text;
    unsigned id;
    bool grayed;
    bool operator==(const Item&) const = default;
};

class FavoritesMenuTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The "Fav" pop-up is found by the "Add..." item, id 1000, which it holds. A failed ASSERT
        // here keeps the test body from running, so FavItems can use the pop-up pointer without a
        // check of its own.
        m_menu = Menu::Load(128);
        ASSERT_NE(m_menu, nullptr);
        ASSERT_NE(m_menu->FindPopupContaining(1000), nullptr);
    }
    void Add(const std::u16string& url, const std::u16string& text) {
        m_favorites.push_back(std::make_unique<CUrlEntry>(url, text));
    }
    // The items of the "Fav" pop-up, "Add..." included.
    std::vector<Item> FavItems() const {
        std::vector<Item> items;
        Menu* fav = m_menu->FindPopupContaining(1000);
        for (std::size_t i = 0; i < fav->Count(); ++i) {
            const MenuItem& it = fav->Item(i);
            items.push_back({it.text, it.id, it.grayed});
        }
        return items;
    }
    std::unique_ptr<Menu> m_menu;
    CUrlList m_favorites;
    // Handed to each rebuild by reference and carried over to the next one. It counts favorites
    // only: it stays 0 while "- Empty -" is shown.
    uint16_t m_count = 0;
};

TEST_F(FavoritesMenuTest, AFirstStartShowsTheGrayedEmptyItemAboveAdd) {
    LoadFavorites(m_favorites); // no file yet
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    EXPECT_EQ(FavItems(),
              (std::vector<Item>{{u"- Empty -", 1022, true}, {u"Add...", 1000, false}}));
    EXPECT_EQ(m_count, 0);
}

TEST_F(FavoritesMenuTest, FavoritesStandInListOrderAboveAddAndClearingBringsBackEmpty) {
    // Rebuilding with no favorites first puts "- Empty -" in the menu, so the next rebuild has to
    // take that item out again.
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    Add(u"http://a/", u"Alpha");
    Add(u"http://b/", u"Beta");
    Add(u"http://c/", u"Gamma");
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    const std::vector<Item> three = {{u"Alpha", 1001, false},
                                     {u"Beta", 1002, false},
                                     {u"Gamma", 1003, false},
                                     {u"Add...", 1000, false}};
    EXPECT_EQ(FavItems(), three);
    EXPECT_EQ(m_count, 3);

    // Twice in a row: still one item per favorite.
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    EXPECT_EQ(FavItems(), three);

    ClearFavorites(m_favorites);
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    EXPECT_EQ(FavItems(),
              (std::vector<Item>{{u"- Empty -", 1022, true}, {u"Add...", 1000, false}}));
    EXPECT_EQ(m_count, 0);
    // FavItems looks at one pop-up only, while FindItem asks the menu itself, so the old ids must
    // be gone there too.
    for (unsigned id = 1001; id <= 1003; ++id)
        EXPECT_EQ(m_menu->FindItem(id), nullptr);
}

TEST_F(FavoritesMenuTest, AShorterListLeavesNoStaleItems) {
    for (char16_t c = u'a'; c <= u'e'; ++c)
        Add(u"http://h/" + std::u16string(1, c), std::u16string(1, c));
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    // Dropping "a" and "e" shifts the numbering as well as the length: "b" had id 1002 and must
    // now get 1001, because ids follow the position in the list.
    m_favorites.pop_front();
    m_favorites.pop_back();
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    EXPECT_EQ(FavItems(), (std::vector<Item>{{u"b", 1001, false},
                                             {u"c", 1002, false},
                                             {u"d", 1003, false},
                                             {u"Add...", 1000, false}}));
    EXPECT_EQ(m_count, 3);
}

TEST_F(FavoritesMenuTest, TheMenuHoldsTheFirst21Favorites) {
    for (int i = 0; i < 25; ++i)
        Add(u"http://h/" + std::u16string(1, u'a' + i), u"F" + std::u16string(1, u'a' + i));
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    EXPECT_EQ(m_count, 21);
    auto items = FavItems();
    ASSERT_EQ(items.size(), 22u);
    // Index 20 is the 21st favorite: 'a' + 20 is 'u', and its id is 1000 + 21 = 1021. The next id,
    // 1022, belongs to "- Empty -", so a 22nd favorite would collide with it.
    EXPECT_EQ(items[20], (Item{u"Fu", 1021, false}));
    EXPECT_EQ(items[21].id, 1000u);
    EXPECT_EQ(m_menu->FindItem(1022), nullptr);
    RebuildFavoritesMenu(m_menu.get(), m_favorites, m_count);
    EXPECT_EQ(FavItems().size(), 22u);
}

TEST_F(FavoritesMenuTest, WithoutAMenuBarNothingHappens) {
    Add(u"http://a/", u"A");
    // A value other than 0 shows that the count is left alone and not reset.
    m_count = 4;
    RebuildFavoritesMenu(nullptr, m_favorites, m_count);
    EXPECT_EQ(m_count, 4);
}

} // namespace
