// A store folder of hand-made files, loaded and saved as the document does at start
// and close, comes out unchanged.
#include "store_fixture.h"

#include "platform/device_fs.h"
#include "store/favorites.h"
#include "store/history.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Keyed by bare file name in a sorted map, so two snapshots compare equal whatever order the
// directory iterator returns. A file that was added, removed or changed makes them differ.
std::map<std::string, std::string> FolderFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        // Binary mode keeps the bytes as they are on disk, which a byte-for-byte comparison needs.
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

using StoreFolderTest = StoreTest;

TEST_F(StoreFolderTest, LoadAndSaveWithoutChangesKeepsEveryFileByteForByte) {
    // "http://h/" -> "\store\c1d0.cac", 4 bytes.
    WriteStore("vorna.cac", Hex("0100"
                                "0900 6800 7400 7400 7000 3a00 2f00 2f00 6800 2f00"
                                "0f00 5c00 7300 7400 6f00 7200 6500 5c00 6300 3100 6400 3000 "
                                "2e00 6300 6100 6300"
                                "04000000"));
    WriteStore("c1d0.cac", "body");
    // "http://h/" and "file://\<e acute>.htm".
    WriteStore("vorna.his", Hex("0200"
                                "0900 6800 7400 7400 7000 3a00 2f00 2f00 6800 2f00"
                                "0d00 6600 6900 6c00 6500 3a00 2f00 2f00 5c00 e900 2e00 6800 "
                                "7400 6d00"));
    // "http://h/" as "<U umlaut>n<i diaeresis>".
    WriteStore("vorna.fav", Hex("0100"
                                "0900 6800 7400 7400 7000 3a00 2f00 2f00 6800 2f00"
                                "0300 dc00 6e00 ef00"));
    // One persistent cookie: "\store\c1d1.coo", path "/", domain "h", name "k".
    WriteStore("vorna.coo", Hex("0100 ffff 0100 0700 43436f6f6b6965"
                                "fffeff0f 5c00 7300 7400 6f00 7200 6500 5c00 6300 3100 6400 "
                                "3100 2e00 6300 6f00 6f00"
                                "fffeff01 2f00 fffeff01 6800 fffeff01 6b00 01000000"));
    WriteStore("c1d1.coo", "k=v");
    // Taken after all six files are written and before the first load, so the loads are covered by
    // the comparison as well as the saves.
    const auto before = FolderFiles(m_env.HostPath("\\store"));
    g_settings.MaintainLocal = 1;

    CreateCacheIndex();
    LoadCacheIndex();
    CreateCookieStore();
    LoadCookies();
    CUrlList history, favorites, navigation;
    LoadHistory(history);
    LoadFavorites(favorites);
    // These counts keep the test from passing for the wrong reason: if a loader rejected its file
    // and the matching save then wrote nothing, the folder would also stay unchanged.
    ASSERT_EQ(GetCacheEntries().size(), 1u);
    ASSERT_EQ(GetCookieCount(), 1);
    ASSERT_EQ(history.size(), 2u);
    ASSERT_EQ(favorites.size(), 1u);
    std::string header;
    EXPECT_TRUE(BuildCookieHeader(u"http://h/", header));
    EXPECT_EQ(header, "k=v");
    EXPECT_NE(FindCachedCopy(u"http://h/"), nullptr);

    // Each store is saved while its entries are still in memory, and only then cleared. The false
    // argument must leave the files in place: if a clear removed c1d0.cac or c1d1.coo, the final
    // comparison would fail.
    SaveCacheIndex();
    ClearCache(false);
    DeleteCacheIndex();
    SaveCookies();
    ClearCookies(false);
    DeleteCookieStore();
    SaveHistory(history);
    // The navigation list was never filled; it is here because the call takes both lists.
    ClearHistory(history, navigation);
    SaveFavorites(favorites);
    ClearFavorites(favorites);

    // Covers the four index files and the two content files at once, and would also show a stray
    // file left behind by a save.
    EXPECT_EQ(FolderFiles(m_env.HostPath("\\store")), before);
}

} // namespace
