// Tidying the cache folder at load: files with the stores' own names that no index
// names go, and nothing else does.
#include "store_fixture.h"

#include "platform/device_fs.h"
#include "store/cookie_archive.h"
#include "store/favorites.h"
#include "store/history.h"
#include "store/store_sweep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Fills the folder with a cache index naming one page, a cookie archive naming two cookies,
// lookalike names that must stay and orphans that must go. A test calls Load() and compares
// Files() with AllFiles() when nothing may go, or with KeptFiles() after a full sweep.
class StoreSweepTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::vector<std::unique_ptr<CCacheEntry>> index;
        // The paths in the indexes decide what is spared: c1a2b.cac is listed here and stays,
        // while c1a2e.cac has the same form, is in no index and goes.
        index.push_back(std::make_unique<CCacheEntry>(u"http://h/", u"\\store\\c1a2b.cac", 4));
        WriteStore("vorna.cac", SerializeCacheIndex(index));
        std::vector<std::unique_ptr<CCookie>> cookies;
        cookies.push_back(std::make_unique<CCookie>(u"\\store\\c1a2c.coo", u"/", u"h", u"A", 1));
        cookies.push_back(std::make_unique<CCookie>(u"\\store\\c1a2ds.coo", u"/", u"h", u"B", 1));
        WriteStore("vorna.coo", SerializeCookieArchive(cookies));
        for (const char* name : kKept)
            WriteStore(name, "x");
        for (const char* name : kOrphans)
            WriteStore(name, "x");
        // The name has the form of a cache page and no index lists it, so only its being a folder
        // keeps it.
        std::filesystem::create_directories(HostFile("c9f9f.cac")); // a folder, not a file
    }
    // Each store is created before it is loaded. The two lists are thrown away, since the tests
    // look at what the loads leave in the folder.
    void Load() {
        CreateCacheIndex();
        LoadCacheIndex();
        CreateCookieStore();
        LoadCookies();
        CUrlList history, favorites;
        LoadHistory(history);
        LoadFavorites(favorites);
    }
    // Folders are listed along with files, so c9f9f.cac belongs in both expected sets.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(HostFile("")))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::set<std::string> AllFiles() const {
        std::set<std::string> names{"vorna.cac", "vorna.coo", "c9f9f.cac"};
        names.insert(std::begin(kKept), std::end(kKept));
        names.insert(std::begin(kOrphans), std::end(kOrphans));
        return names;
    }
    std::set<std::string> KeptFiles() const {
        std::set<std::string> names{"vorna.cac", "vorna.coo", "c9f9f.cac"};
        names.insert(std::begin(kKept), std::end(kKept));
        return names;
    }

    // Named by the indexes, or not names the stores give.
    static constexpr const char* kKept[] = {
        "c1a2b.cac",
        "c1a2c.coo",
        "c1a2ds.coo",
        "notes.txt",
        "C77.CAC",
        "c.cac",
        "c1.cac",
        "c12g4.cac",
        "c1a2b.cac.bak",
        "xc12.cac",
        "c12.cac.gz",
        "vorna.cac.tmp",
        "vorna.txt.tmp-1-2",
        "vorna.coo.tmp-x-1",
        "c12.coox",
        "c1234567890abcdef0.cac",
    };
    // Left by killed runs: pages, session and lasting cookies, half-written store files.
    static constexpr const char* kOrphans[] = {
        "c1a2e.cac",          "c1d2e3f4a5b6c7d8.cac", "c3c4.coo",          "c3c5s.coo",
        "vorna.cac.tmp-77-0", "vorna.coo.tmp-1-2",    "vorna.his.tmp-5-9", "vorna.fav.tmp-123-45",
    };
};

} // namespace

TEST_F(StoreSweepTest, StoreFilesThatNoIndexNamesGoAtLoad) {
    // Checking the 27 names at the start shows that the 8 missing afterwards went during Load().
    ASSERT_EQ(Files(), AllFiles());
    Load();
    EXPECT_EQ(Files(), KeptFiles());
    EXPECT_EQ(GetCacheEntries().size(), 1u);
    EXPECT_EQ(GetCookieCount(), 2);
}

TEST_F(StoreSweepTest, WithoutAnyIndexEveryStoreFileIsAnOrphan) {
    std::filesystem::remove(HostFile("vorna.cac"));
    std::filesystem::remove(HostFile("vorna.coo"));
    Load();
    std::set<std::string> left = KeptFiles();
    // The page and the two cookies lose their protection along with the indexes, so c1a2b.cac now
    // goes like c1a2e.cac. The 14 names left are the folder and the lookalikes.
    for (const char* named : {"vorna.cac", "vorna.coo", "c1a2b.cac", "c1a2c.coo", "c1a2ds.coo"})
        left.erase(named);
    EXPECT_EQ(Files(), left);
}

TEST_F(StoreSweepTest, ADamagedOrUnreadableIndexLeavesItsKindAlone) {
    // The cache index is cut inside its one record; the cookie store cannot be read.
    std::string index = ReadStore("vorna.cac");
    WriteStore("vorna.cac", index.substr(0, index.size() - 2));
    std::filesystem::remove(HostFile("vorna.coo"));
    // A folder under the archive's name makes the read fail although the name exists, unlike the
    // missing archive of the test before. The file has to be removed first, as create_directories
    // cannot replace it.
    std::filesystem::create_directories(HostFile("vorna.coo"));
    Load();
    std::set<std::string> left = AllFiles();
    // Only the temporaries go.
    for (const char* temp :
         {"vorna.cac.tmp-77-0", "vorna.coo.tmp-1-2", "vorna.his.tmp-5-9", "vorna.fav.tmp-123-45"})
        left.erase(temp);
    EXPECT_EQ(Files(), left);
}

TEST_F(StoreSweepTest, NothingGoesWhileAnotherProgramUsesTheFolder) {
    // What a second running browser holds: the folder, locked shared.
    int other = ::open(HostFile("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // flock belongs to the open file description, so this lock conflicts with one taken through
    // another open of the folder even inside one process, and can play the second program.
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    Load();
    EXPECT_EQ(Files(), AllFiles());
    // This program holds it too now: the other one's next start leaves it alone as well.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    // The other lock is gone with its descriptor, and the stores are torn down so that Load()
    // creates them afresh. This time the orphans go.
    DeleteCacheIndex();
    DeleteCookieStore();
    Load();
    EXPECT_EQ(Files(), KeptFiles());
}

TEST_F(StoreSweepTest, ACachePathWithoutTrailingBackslashSweepsItsOwnNamesOnly) {
    // "\store\pre" puts the files at "\store\prec....cac"; plain "c....cac" files there
    // are not this cache's.
    g_settings.CachePath = u"\\store\\pre";
    WriteStore("prec55.cac", "x");
    WriteStore("prec1a2b.cac", "x");
    std::vector<std::unique_ptr<CCacheEntry>> index;
    index.push_back(std::make_unique<CCacheEntry>(u"http://h/", u"\\store\\prec1a2b.cac", 1));
    WriteStore("prevorna.cac", SerializeCacheIndex(index));
    CreateCacheIndex();
    LoadCacheIndex();
    EXPECT_FALSE(StoreExists("prec55.cac"));
    EXPECT_TRUE(StoreExists("prec1a2b.cac"));
    // An orphan under the default path, but without the prefix "pre" it is outside this cache.
    EXPECT_TRUE(StoreExists("c1a2e.cac"));
}

TEST(StoreFileName, TheFormsTheStoresGive) {
    struct Case {
        const char16_t* name;
        bool cache, cookie;
    };
    // The rows mark the edges: c and two lowercase hexadecimal digits pass, one digit does not; 15
    // digits pass, 17 do not. An s before the extension is accepted once, and for cookies only.
    const Case cases[] = {
        {u"c1a.cac", true, false},   {u"c1d2e3f4a5b6c7d8.cac", true, false},
        {u"c1a.coo", false, true},   {u"c1as.coo", false, true},
        {u"c1as.cac", false, false}, {u"c1.cac", false, false},
        {u"c1A.cac", false, false},  {u"c1d2e3f4a5b6c7d8e9.cac", false, false},
        {u"d1a.cac", false, false},  {u"c1a.cac ", false, false},
        {u"cs.coo", false, false},   {u"c1ss.coo", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.name)));
        EXPECT_EQ(IsStoreFileName(c.name, StoreFileKind::Cache), c.cache);
        EXPECT_EQ(IsStoreFileName(c.name, StoreFileKind::Cookie), c.cookie);
        EXPECT_FALSE(IsStoreFileName(c.name, StoreFileKind::None));
    }
}
