// The page cache: lookups, stores, eviction, the index file and file names.
#include "store_fixture.h"

#include "platform/clock.h"
#include "platform/device_fs.h"

#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace {

// Two entries: "http://a/" -> "\store\c5.cac", 300 bytes; "http://b/x" -> "\store\c6.cac",
// 7 bytes.
const char* const kTwoEntryIndex =
    "0200"
    "0900 6800 7400 7400 7000 3a00 2f00 2f00 6100 2f00"
    "0d00 5c00 7300 7400 6f00 7200 6500 5c00 6300 3500 2e00 6300 6100 6300"
    "2c010000"
    "0a00 6800 7400 7400 7000 3a00 2f00 2f00 6200 2f00 7800"
    "0d00 5c00 7300 7400 6f00 7200 6500 5c00 6300 3600 2e00 6300 6100 6300"
    "07000000";

// Gives each test a fresh index on top of the store fixture. The index is global state behind free
// functions, so a test that wants to see what a restart would read calls DeleteCacheIndex,
// CreateCacheIndex and LoadCacheIndex in that order.
class PageCacheTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        CreateCacheIndex();
    }
    void Add(const std::u16string& url, std::size_t size, char fill = 'x') {
        std::string body(size, fill);
        AddToCache(url, body.data(), static_cast<uint32_t>(size));
    }
    std::vector<std::u16string> Urls() const {
        std::vector<std::u16string> urls;
        for (const auto& e : GetCacheEntries())
            urls.push_back(e.m_strUrl);
        return urls;
    }
};

TEST_F(PageCacheTest, EvictsOnlyTheOldestWhenTheFourthEntryDoesNotFit) {
    g_settings.CacheSize = 512000;
    Add(u"http://h/1", 200000);
    Add(u"http://h/2", 200000);
    Add(u"http://h/3", 100000);
    std::string firstFile = Host(GetCacheEntries()[0].m_strFile);
    ASSERT_TRUE(std::filesystem::exists(firstFile));
    EXPECT_EQ(GetCacheTotalSize(), 500000u);

    // 500000 + 150000 exceeds 512000, and dropping h/1 alone brings the total to 450000, so h/2
    // and h/3 stay.
    Add(u"http://h/4", 150000);
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://h/2", u"http://h/3", u"http://h/4"}));
    EXPECT_EQ(GetCacheTotalSize(), 450000u);
    EXPECT_FALSE(std::filesystem::exists(firstFile));
}

TEST_F(PageCacheTest, HeldIndexWritesKeepDroppedFilesUntilTheRunEndsOrTheyGrow) {
    g_settings.CacheSize = 1000;
    // Eviction under the hold drops the entry at once but delays deleting its file, until the
    // dropped files pass half of CacheSize, 500 bytes here, or the held index is written.
    HoldCacheIndexWrites(true);
    struct Release {
        ~Release() { HoldCacheIndexWrites(false); }
    } release;
    Add(u"http://h/1", 400);
    Add(u"http://h/2", 400);
    const std::string first = Host(GetCacheEntries()[0].m_strFile);
    const std::string second = Host(GetCacheEntries()[1].m_strFile);
    Add(u"http://h/3", 400); // 1 makes way: 400 bytes kept, not past half the cache
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://h/2", u"http://h/3"}));
    EXPECT_TRUE(std::filesystem::exists(first));
    Add(u"http://h/4", 400); // 2 makes way: 800 bytes kept would be past it
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    // The entries are now h/3 and h/4. Storing h/5 drops h/3; the earlier deletion brought the
    // kept bytes back to 0, so these 400 stay under 500 and the file remains.
    const std::string third = Host(GetCacheEntries()[0].m_strFile);
    Add(u"http://h/5", 400);
    EXPECT_TRUE(std::filesystem::exists(third));

    HoldCacheIndexWrites(false);
    WriteHeldCacheIndex();
    EXPECT_FALSE(std::filesystem::exists(third));
    // The index file written names what the index holds, every file of it there.
    ClearCache(false);
    // Memory was emptied without touching the files, so these entries can only come from the index
    // file just written.
    LoadCacheIndex();
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://h/4", u"http://h/5"}));
    for (const auto& e : GetCacheEntries())
        EXPECT_TRUE(std::filesystem::exists(Host(e.m_strFile)));
}

TEST_F(PageCacheTest, StoringAUrlAgainReplacesItsEntryAtTheEnd) {
    Add(u"http://h/a", 10, 'a');
    Add(u"http://h/b", 20, 'b');
    std::string oldFile = Host(GetCacheEntries()[0].m_strFile);
    // The old 10-byte entry leaves and the new one goes to the end, giving 20 + 30 = 50 bytes. The
    // new body gets a file of its own, so oldFile must be gone rather than overwritten.
    Add(u"http://h/a", 30, 'c');

    auto entries = GetCacheEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_strUrl, u"http://h/b");
    EXPECT_EQ(entries[1].m_strUrl, u"http://h/a");
    EXPECT_EQ(entries[1].m_dwSize, 30u);
    EXPECT_EQ(GetCacheTotalSize(), 50u);
    EXPECT_FALSE(std::filesystem::exists(oldFile));
    EXPECT_EQ(m_env.ReadFile(Host(entries[1].m_strFile)), std::string(30, 'c'));
}

TEST_F(PageCacheTest, EmptyAndOversizedBodiesAreNeverCached) {
    g_settings.CacheSize = 1000;
    Add(u"http://h/keep", 600);
    Add(u"http://h/empty", 0);
    Add(u"http://h/huge", 1001);
    EXPECT_EQ(Urls(), std::vector<std::u16string>{u"http://h/keep"});
    EXPECT_EQ(GetCacheTotalSize(), 600u);
    // The size is compared with CacheSize before any eviction: 1001 could not fit in 1000 even
    // with the cache empty, so the 600-byte entry is spared.
    EXPECT_FALSE(MakeRoomInCache(1001));
    EXPECT_EQ(GetCacheEntries().size(), 1u); // nothing evicted for a body that cannot fit
}

TEST_F(PageCacheTest, CacheSizeZeroMissesAndStoresNothing) {
    Add(u"http://h/a", 10);
    ASSERT_NE(FindCachedCopy(u"http://h/a"), nullptr);
    // Size 0 turns off lookups and stores but leaves the index alone, so the entry for h/a is
    // still listed at the end.
    g_settings.CacheSize = 0;
    EXPECT_EQ(FindCachedCopy(u"http://h/a"), nullptr);
    Add(u"http://h/b", 10);
    EXPECT_EQ(Urls(), std::vector<std::u16string>{u"http://h/a"});
}

TEST_F(PageCacheTest, LookupOpensTheCopyAndMatchesTheWholeUrlExactly) {
    Add(u"http://h/Page", 5, 'p');
    auto file = FindCachedCopy(u"http://h/Page");
    ASSERT_NE(file, nullptr);
    char buf[16] = {};
    EXPECT_EQ(file->Read(buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf), "ppppp");
    EXPECT_EQ(file->Length(), 5u);
    EXPECT_NE(file->FileName().find(u".cac"), std::u16string::npos);
    EXPECT_EQ(FindCachedCopy(u"http://h/page"), nullptr);
    EXPECT_EQ(FindCachedCopy(u"http://h/Pag"), nullptr);
    EXPECT_EQ(Urls().size(), 1u); // a hit does not move the entry, a miss drops nothing
}

TEST_F(PageCacheTest, AFileDeletedByHandDropsItsEntryOnLookup) {
    Add(u"http://h/a", 10);
    Add(u"http://h/b", 20);
    // The index learns of the missing file at the lookup that follows. The entry goes then, and
    // its 20 bytes come off the total of 30.
    std::filesystem::remove(Host(GetCacheEntries()[1].m_strFile));
    EXPECT_EQ(FindCachedCopy(u"http://h/b"), nullptr);
    EXPECT_EQ(Urls(), std::vector<std::u16string>{u"http://h/a"});
    EXPECT_EQ(GetCacheTotalSize(), 10u);
}

TEST_F(PageCacheTest, AFileThatCannotBeOpenedMissesButKeepsItsEntry) {
    Add(u"http://h/a", 10);
    std::string file = Host(GetCacheEntries()[0].m_strFile);
    std::filesystem::remove(file);
    // A directory under the file's name still exists but cannot be read as a file. The lookup
    // tells this from a missing file: it returns null but keeps the entry and its 10 bytes.
    std::filesystem::create_directories(file); // there, but no readable file
    EXPECT_EQ(FindCachedCopy(u"http://h/a"), nullptr);
    EXPECT_EQ(Urls(), std::vector<std::u16string>{u"http://h/a"});
    EXPECT_EQ(GetCacheTotalSize(), 10u);
}

TEST_F(PageCacheTest, TheWorkersStoreNeverMeetsAHalfClearedIndex) {
    g_settings.CacheSize = 5000;
    // Stores 300 bodies of 100 bytes under 26 addresses while the main thread looks up, clears and
    // saves. A repeated address replaces its entry, so at most 2600 bytes are held and the limit
    // of 5000 is not what removes entries here.
    std::thread worker([] {
        std::string body(100, 'w');
        for (int i = 0; i < 300; ++i)
            AddToCache(u"http://h/" + std::u16string(1, u'a' + i % 26), body.data(), 100);
    });
    for (int i = 0; i < 300; ++i) {
        FindCachedCopy(u"http://h/c");
        if (i % 3 == 0)
            ClearCache(true);
        if (i % 5 == 0)
            SaveCacheIndex();
    }
    // Joined before anything is compared: the entries and the total are read by separate calls,
    // and a store between them would make them disagree.
    worker.join();
    uint64_t sum = 0;
    // A clear and a store that interleaved badly would leave an entry whose file is deleted, or a
    // total that differs from the sum of the sizes.
    for (const auto& e : GetCacheEntries()) {
        sum += e.m_dwSize;
        EXPECT_TRUE(std::filesystem::exists(Host(e.m_strFile)));
    }
    EXPECT_EQ(GetCacheTotalSize(), sum);
    EXPECT_LE(sum, 5000u);
}

TEST_F(PageCacheTest, EnableCacheOffLeavesEverythingAlone) {
    // A valid index lies on disk, so each step has something to get wrong: the load must not read
    // it, and the save must not replace it with the empty index.
    WriteStore("vorna.cac", Hex(kTwoEntryIndex));
    g_settings.EnableCache = 0;
    LoadCacheIndex();
    EXPECT_TRUE(GetCacheEntries().empty());
    Add(u"http://h/a", 10);
    EXPECT_TRUE(GetCacheEntries().empty());
    EXPECT_EQ(FindCachedCopy(u"http://a/"), nullptr);
    SaveCacheIndex();
    EXPECT_EQ(ReadStore("vorna.cac"), Hex(kTwoEntryIndex));
}

TEST_F(PageCacheTest, ClearDeletesTheFilesOnlyWhenAsked) {
    Add(u"http://h/a", 10);
    std::string kept = Host(GetCacheEntries()[0].m_strFile);
    ClearCache(false);
    EXPECT_TRUE(GetCacheEntries().empty());
    EXPECT_EQ(GetCacheTotalSize(), 0u);
    EXPECT_TRUE(std::filesystem::exists(kept));

    Add(u"http://h/b", 10);
    std::string removed = Host(GetCacheEntries()[0].m_strFile);
    // Deletes the files of the entries present now. The file of h/a lost its entry in the earlier
    // clear, so this call does not reach it.
    ClearCache(true);
    EXPECT_FALSE(std::filesystem::exists(removed));
    EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(PageCacheTest, IndexFileLoadsAndSavesByteForByte) {
    WriteStore("vorna.cac", Hex(kTwoEntryIndex));
    LoadCacheIndex();
    auto entries = GetCacheEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_strUrl, u"http://a/");
    EXPECT_EQ(entries[0].m_strFile, u"\\store\\c5.cac");
    // Stored as 2c010000, a little-endian 32-bit value: 0x12c = 300. The entry count and the
    // string lengths are 16 bits wide.
    EXPECT_EQ(entries[0].m_dwSize, 300u);
    EXPECT_EQ(entries[1].m_strUrl, u"http://b/x");
    EXPECT_EQ(entries[1].m_strFile, u"\\store\\c6.cac");
    EXPECT_EQ(entries[1].m_dwSize, 7u);
    EXPECT_EQ(GetCacheTotalSize(), 307u);

    std::filesystem::remove(HostFile("vorna.cac"));
    SaveCacheIndex();
    EXPECT_EQ(ReadStore("vorna.cac"), Hex(kTwoEntryIndex));
}

TEST_F(PageCacheTest, PlainTextAndPictureEntriesAreMarkedAfterTheRecords) {
    // The marker "Ktxt" and a byte per record follow the records; a reader of the
    // records alone stops before them.
    const std::string marked = std::string(kTwoEntryIndex) + "4b747874 0001";
    const std::string picture = std::string(kTwoEntryIndex) + "4b747874 0201";
    using B = CachedBody;
    struct Case {
        const char* name;
        std::string hex;
        CachedBody first, second;
    };
    // An ill-formed tail costs the kinds, not the records: with one kind byte for two records, or
    // with another marker, both entries still load and count as pages.
    const Case cases[] = {
        {"marked", marked, B::Page, B::PlainText},
        {"a picture", picture, B::Picture, B::PlainText},
        {"no marker", kTwoEntryIndex, B::Page, B::Page},
        {"a byte short", std::string(kTwoEntryIndex) + "4b747874 01", B::Page, B::Page},
        {"another marker", std::string(kTwoEntryIndex) + "4b747879 0101", B::Page, B::Page},
        // A kind this reader does not know is a page.
        {"an unknown kind", std::string(kTwoEntryIndex) + "4b747874 07ff", B::Page, B::Page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteCacheIndex();
        CreateCacheIndex();
        WriteStore("vorna.cac", Hex(c.hex));
        LoadCacheIndex();
        auto entries = GetCacheEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].m_body, c.first);
        EXPECT_EQ(entries[1].m_body, c.second);
    }
    // Saved as it was read; an index of pages only keeps the records alone.
    for (const std::string& hex : {marked, picture}) {
        DeleteCacheIndex();
        CreateCacheIndex();
        WriteStore("vorna.cac", Hex(hex));
        LoadCacheIndex();
        std::filesystem::remove(HostFile("vorna.cac"));
        SaveCacheIndex();
        EXPECT_EQ(ReadStore("vorna.cac"), Hex(hex));
    }

    // What a store says its body was reads back as such in the next run.
    DeleteCacheIndex();
    CreateCacheIndex();
    AddToCache(u"http://h/notes", "text", 4, B::PlainText);
    AddToCache(u"http://h/page", "<p>", 3, B::Page);
    AddToCache(u"http://h/chart", "\x89PNG", 4, B::Picture);
    SaveCacheIndex();
    DeleteCacheIndex();
    CreateCacheIndex();
    LoadCacheIndex();
    for (const auto& [url, body] :
         {std::pair{u"http://h/notes", B::PlainText}, std::pair{u"http://h/page", B::Page},
          std::pair{u"http://h/chart", B::Picture}}) {
        CachedBody found = body == B::Page ? B::Picture : B::Page; // anything else
        EXPECT_NE(FindCachedCopy(url, &found), nullptr);
        EXPECT_EQ(found, body);
    }
}

TEST_F(PageCacheTest, SavedIndexReadsBackInOrder) {
    std::u16string wide = u"http://h/\u00e9\u4e2d?q=1";
    Add(wide, 3);
    Add(u"http://h/2", 4);
    SaveCacheIndex();
    auto before = GetCacheEntries();
    DeleteCacheIndex();
    CreateCacheIndex();
    LoadCacheIndex();
    auto after = GetCacheEntries();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].m_strUrl, before[i].m_strUrl);
        EXPECT_EQ(after[i].m_strFile, before[i].m_strFile);
        EXPECT_EQ(after[i].m_dwSize, before[i].m_dwSize);
    }
    EXPECT_EQ(GetCacheTotalSize(), 7u);
}

TEST_F(PageCacheTest, DamagedIndexFilesKeepTheRecordsBeforeTheDamage) {
    // One whole record: a 16-bit length of 9 and the address, a 16-bit length of 8 and the path,
    // then a 32-bit size of 5.
    const std::string good = "0900 6800 7400 7400 7000 3a00 2f00 2f00 6100 2f00"
                             "0800 5c00 7300 7400 6f00 7200 6500 5c00 5800"
                             "05000000"; // "http://a/" -> "\\store\\X", 5 bytes
    struct Case {
        const char* name;
        std::string hex;
        std::size_t kept;
        uint32_t total;
    };
    // Loading keeps the whole records before the first bad one, and the total counts those alone.
    // The length limit is tried from both sides: e903 is 1001 and ends the load, while e803 is
    // 1000 and is accepted, with that record's size of 9 in the total.
    const Case cases[] = {
        {"empty file", "", 0, 0},
        {"count only, zero", "0000", 0, 0},
        {"count cut short", "02", 0, 0},
        {"count larger than the content", "0500" + good, 1, 5},
        {"second record cut in its URL", "0200" + good + "0900 6800 74", 1, 5},
        {"second record without its size", "0200" + good + "0100 5900 0100 5a00 0500", 1, 5},
        {"URL length above 1000", "0200" + good + "e903" + std::string(4000, '4'), 1, 5},
        {"path length above 1000", "0200" + good + "0100 5900 ffff", 1, 5},
        {"length of exactly 1000 is accepted",
         "0100 e803" + std::string(4000, '4') +
             "0800 5c00 7300 7400 6f00 7200 6500 5c00 5800 09000000",
         1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteCacheIndex();
        CreateCacheIndex();
        WriteStore("vorna.cac", Hex(c.hex));
        LoadCacheIndex();
        EXPECT_EQ(GetCacheEntries().size(), c.kept);
        EXPECT_EQ(GetCacheTotalSize(), c.total);
    }
}

TEST_F(PageCacheTest, CachePathIsAPlainPrefix) {
    g_settings.CachePath = u"\\Temp";
    // The prefix gets no separator: \Temp and vorna.cac join to \Tempvorna.cac in the root folder,
    // so the root is the folder that has to exist.
    std::filesystem::create_directories(m_env.HostPath("\\"));
    Add(u"http://h/a", 4);
    SaveCacheIndex();
    EXPECT_TRUE(std::filesystem::exists(m_env.HostPath("\\Tempvorna.cac")));
    std::u16string file = GetCacheEntries()[0].m_strFile;
    EXPECT_EQ(file.rfind(u"\\Tempc", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(Host(file)));
}

TEST_F(PageCacheTest, AnUnwritableIndexLeavesTheOldFile) {
    WriteStore("vorna.cac", Hex(kTwoEntryIndex));
    Add(u"http://h/a", 4);
    // The replacement is written beside the file first; the disk is full.
    FullDisk full;
    SaveCacheIndex();
    EXPECT_EQ(ReadStore("vorna.cac"), Hex(kTwoEntryIndex));
}

TEST_F(PageCacheTest, StoreFileNamesHaveTheTimeFormAndNeverRepeat) {
    std::set<std::u16string> names;
    for (int i = 0; i < 2000; ++i) {
        std::u16string name = MakeStoreFileName(i % 2 == 1);
        // insert returns false in second for a name already in the set. A loop this tight may ask
        // several times within one clock tick, so the time alone would not keep the names apart.
        EXPECT_TRUE(names.insert(name).second);
        ASSERT_EQ(name.rfind(u"\\store\\c", 0), 0u);
        std::u16string tail = name.substr(8);
        std::u16string ext = tail.substr(tail.size() - 4);
        EXPECT_EQ(ext, i % 2 ? u".coo" : u".cac");
        for (char16_t c : tail.substr(0, tail.size() - 4))
            EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    }
}

TEST_F(PageCacheTest, StoreFileNameOfTheExampleTime) {
    g_settings.CachePath = u"\\Temp\\";
    EXPECT_EQ(FormatStoreFileName(0x1BE9A3C5D2E8F10ULL, false), u"\\Temp\\c1be9a3c5d2e8f10.cac");
    EXPECT_EQ(FormatStoreFileName(0x1BE9A3C5D2E8F10ULL, true), u"\\Temp\\c1be9a3c5d2e8f10.coo");
    // The upper and lower 32 bits are written one after the other without leading zeros: here they
    // are 1 and 0, giving c10 rather than c100000000.
    EXPECT_EQ(FormatStoreFileName(0x100000000ULL, false), u"\\Temp\\c10.cac");
}

TEST_F(PageCacheTest, StoreFileNamesPassOverFilesAlreadyThere) {
    // A time well ahead of every name made so far, whose first names are taken on disk.
    const uint64_t ahead = GetFileTimeNow() + 36000000000ULL; // one hour
    // Takes the .cac names for ahead, ahead + 1 and ahead + 2, so ahead + 3 is the first one free.
    for (uint64_t t = ahead; t < ahead + 3; ++t)
        m_env.WriteFile(Host(FormatStoreFileName(t, false)), "old");
    EXPECT_EQ(MakeStoreFileNameFrom(ahead, false), FormatStoreFileName(ahead + 3, false));
    // The same tick again, and a tick from the past, move on from the last name.
    EXPECT_EQ(MakeStoreFileNameFrom(ahead, true), FormatStoreFileName(ahead + 4, true));
    // Both extensions share one sequence: the .coo request before gave ahead + 4, although no .coo
    // file stood in its way, and so this .cac request with an older tick gets ahead + 5.
    EXPECT_EQ(MakeStoreFileNameFrom(ahead - 1000, false), FormatStoreFileName(ahead + 5, false));
    EXPECT_EQ(m_env.ReadFile(Host(FormatStoreFileName(ahead, false))), "old");
}

TEST_F(PageCacheTest, OperationsWithoutAnIndexDoNothing) {
    // Undoes the fixture's CreateCacheIndex. The calls after it have to cope without an index: the
    // lookup returns null, and none of them may create an index or write the index file.
    DeleteCacheIndex();
    Add(u"http://h/a", 4);
    EXPECT_EQ(FindCachedCopy(u"http://h/a"), nullptr);
    ClearCache(true);
    SaveCacheIndex();
    LoadCacheIndex();
    EXPECT_FALSE(StoreExists("vorna.cac"));
    EXPECT_FALSE(CacheIndexExists());
}

} // namespace
