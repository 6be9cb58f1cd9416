// The favorites store and its file.
#include "store_fixture.h"

#include "store/favorites.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Two favorites: "http://a/" as "A", and "http://b/x" as "Bee".
const char* const kTwoFavorites = "0200"
                                  "0900 6800 7400 7400 7000 3a00 2f00 2f00 6100 2f00"
                                  "0100 4100"
                                  "0a00 6800 7400 7400 7000 3a00 2f00 2f00 6200 2f00 7800"
                                  "0300 4200 6500 6500";

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Copies the entries into plain pairs, because the list holds pointers, and comparing those would
// compare addresses instead of text.
Pairs Contents(const CUrlList& list) {
    Pairs pairs;
    for (const auto& e : list)
        pairs.emplace_back(e->m_strUrl, e->m_strTitle);
    return pairs;
}

using FavoritesTest = StoreTest;

TEST_F(FavoritesTest, FileLoadsAndSavesByteForByte) {
    WriteStore("vorna.fav", Hex(kTwoFavorites));
    CUrlList favorites;
    LoadFavorites(favorites);
    EXPECT_EQ(Contents(favorites), (Pairs{{u"http://a/", u"A"}, {u"http://b/x", u"Bee"}}));
    SaveFavorites(favorites);
    EXPECT_EQ(ReadStore("vorna.fav"), Hex(kTwoFavorites));
}

TEST_F(FavoritesTest, SavedFavoritesReadBackInOrderWithoutALimit) {
    // The limit is set below the 25 entries made here to show that neither saving nor loading
    // applies it: with the duplicate, all 26 come back.
    g_settings.MaxFavorites = 20;
    CUrlList favorites;
    Pairs expected;
    for (int i = 0; i < 25; ++i) {
        std::u16string url = u"http://h/" + std::u16string(1, u'a' + i);
        std::u16string text = u"Fav \u00e9 " + std::u16string(1, u'A' + i);
        favorites.push_back(std::make_unique<CUrlEntry>(url, text));
        expected.emplace_back(url, text);
    }
    // Duplicates are not checked either.
    favorites.push_back(std::make_unique<CUrlEntry>(u"http://h/a", u"Fav \u00e9 A"));
    expected.emplace_back(u"http://h/a", u"Fav \u00e9 A");
    SaveFavorites(favorites);
    CUrlList loaded;
    LoadFavorites(loaded);
    EXPECT_EQ(Contents(loaded), expected);
}

TEST_F(FavoritesTest, AMissingFileGivesAnEmptyList) {
    CUrlList favorites;
    LoadFavorites(favorites);
    EXPECT_TRUE(favorites.empty());
}

TEST_F(FavoritesTest, ClearingEmptiesTheList) {
    WriteStore("vorna.fav", Hex(kTwoFavorites));
    CUrlList favorites;
    LoadFavorites(favorites);
    ClearFavorites(favorites);
    EXPECT_TRUE(favorites.empty());
}

TEST_F(FavoritesTest, DamagedFilesKeepTheFavoritesBeforeTheDamage) {
    const std::string one = "0100 5500 0100 5400"; // "U" as "T"
    struct Case {
        const char* name;
        std::string hex;
        std::size_t kept;
    };
    // A favorite counts once both its strings are whole; the first bad one ends the load. The
    // length 0104 is 0x0401 = 1025. In the last row e903 is 1001, and the 4004 hex digits supply
    // all 1001 characters, so it is the limit that stops the load and not missing data.
    const Case cases[] = {
        {"missing count", "", 0},
        {"count cut short", "01", 0},
        {"count larger than the content", "ffff" + one, 1},
        {"text missing", "0200" + one + "0100 5500", 1},
        {"text cut short", "0200" + one + "0100 5500 0200 5400", 1},
        {"URL length above 1000", "0200" + one + "0104", 1},
        {"text length above 1000", "0300" + one + "0100 5500 e903" + std::string(4004, '1'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore("vorna.fav", Hex(c.hex));
        CUrlList favorites;
        LoadFavorites(favorites);
        // Builds the expected list as the same pair repeated as often as entries should be kept,
        // none for zero.
        EXPECT_EQ(Contents(favorites), Pairs(c.kept, {u"U", u"T"}));
    }
}

TEST_F(FavoritesTest, AnUnwritableFileKeepsTheOldOne) {
    WriteStore("vorna.fav", Hex(kTwoFavorites));
    CUrlList favorites;
    favorites.push_back(std::make_unique<CUrlEntry>(u"http://c/", u"C"));
    // Starts after the old file is written, so that the failure hits the save alone. The list
    // differs from the file, so an overwrite would show.
    FullDisk full;
    SaveFavorites(favorites);
    EXPECT_EQ(ReadStore("vorna.fav"), Hex(kTwoFavorites));
}

} // namespace
