// The history store: grouping by host, filters, limits and the file.
#include "store_fixture.h"

#include "store/history.h"

#include <string>
#include <vector>

namespace {

// Two URLs: "http://a/1" and "http://b/".
const char* const kTwoUrlHistory = "0200"
                                   "0a00 6800 7400 7400 7000 3a00 2f00 2f00 6100 2f00 3100"
                                   "0900 6800 7400 7400 7000 3a00 2f00 2f00 6200 2f00";

// Each test starts with an empty in-memory list, because the framework builds a new fixture object
// per test. Tests call Visit to go through AddToHistory's rules, or fill the list directly when
// they need one those rules would not build.
class HistoryTest : public StoreTest {
  protected:
    bool Visit(const std::u16string& url) { return AddToHistory(m_history, CUrlEntry(url, url)); }
    // Lists the addresses in stored order and checks on the way that the title equals the address
    // and the value is 0, so a test that compares orders also checks these two fields, after a
    // load from file as well.
    std::vector<std::u16string> Urls() const {
        std::vector<std::u16string> urls;
        for (const auto& e : m_history) {
            EXPECT_EQ(e->m_strUrl, e->m_strTitle);
            EXPECT_EQ(e->m_dwValue, 0u);
            urls.push_back(e->m_strUrl);
        }
        return urls;
    }
    CUrlList m_history;
};

TEST_F(HistoryTest, VisitsStandTogetherByHost) {
    EXPECT_TRUE(Visit(u"http://a.example/1"));
    EXPECT_TRUE(Visit(u"http://b.example/1"));
    EXPECT_TRUE(Visit(u"http://a.example/2"));
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://a.example/1", u"http://a.example/2",
                                                   u"http://b.example/1"}));
    // Hosts compare without regard to case.
    EXPECT_TRUE(Visit(u"http://B.EXAMPLE/2"));
    EXPECT_TRUE(Visit(u"http://c.example/"));
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://a.example/1", u"http://a.example/2",
                                                   u"http://b.example/1", u"http://B.EXAMPLE/2",
                                                   u"http://c.example/"}));
}

TEST_F(HistoryTest, AVisitAlreadyRecordedChangesNothing) {
    Visit(u"http://a/1");
    Visit(u"http://b/1");
    Visit(u"http://a/2");
    auto before = Urls();
    EXPECT_FALSE(Visit(u"http://a/1"));
    EXPECT_FALSE(Visit(u"http://b/1"));
    EXPECT_EQ(Urls(), before);
    // The comparison is exact: another spelling is another visit.
    EXPECT_TRUE(Visit(u"http://a/1/"));
}

TEST_F(HistoryTest, TheLimitRemovesTheHeadEvenWhenItIsNotTheOldestVisit) {
    g_settings.MaxHistory = 5;
    Visit(u"http://a/1");
    Visit(u"http://b/1");
    Visit(u"http://a/2"); // joins a, ahead of the older b/1
    Visit(u"http://c/1");
    Visit(u"http://b/2");
    ASSERT_EQ(Urls().size(), 5u);
    // Grouping has made the list a/1, a/2, b/1, b/2, c/1, exactly at the limit of 5. This visit
    // drops a/1 from the head before d/1 goes to the tail.
    Visit(u"http://d/1");
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://a/2", u"http://b/1", u"http://b/2",
                                                   u"http://c/1", u"http://d/1"}));
    // A host whose entries have all left returns at the tail.
    Visit(u"http://a/3");
    Visit(u"http://a/4");
    // Room is made before the host is looked up: the visit to a/3 first drops a/2, the last entry
    // of host a, and so a/3 goes to the tail. Were the entry inserted first, a/3 would join a/2 at
    // the head and the order here would differ.
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://b/2", u"http://c/1", u"http://d/1",
                                                   u"http://a/3", u"http://a/4"}));
}

TEST_F(HistoryTest, CollectFlagsFilterByScheme) {
    struct Case {
        uint32_t local, remote;
        const char16_t* url;
        bool recorded;
    };
    // MaintainLocal decides on file addresses and MaintainRemote on http ones; ftp and https are
    // recorded even with both at 0.
    const Case cases[] = {
        {0, 1, u"file://\\doc\\a.htm", false},
        {1, 1, u"file://\\doc\\a.htm", true},
        {0, 1, u"http://h/", true},
        {1, 0, u"http://h/", false},
        {0, 0, u"ftp://h/f", true},
        {1, 0, u"ftp://h/f", true},
        {0, 0, u"https://h/", true},
        {1, 0, u"file://\\doc\\a.htm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
        m_history.clear();
        g_settings.MaintainLocal = c.local;
        g_settings.MaintainRemote = c.remote;
        EXPECT_EQ(Visit(c.url), c.recorded);
        EXPECT_EQ(m_history.size(), c.recorded ? 1u : 0u);
    }
}

TEST_F(HistoryTest, LocalFilesFormTheLocalGroup) {
    // File addresses are recorded only with this on. HistoryHost gives them one shared group name,
    // which is why b.htm joins a.htm ahead of the http entry.
    g_settings.MaintainLocal = 1;
    EXPECT_EQ(HistoryHost(u"file://\\doc\\a.htm"), u"Local");
    Visit(u"file://\\doc\\a.htm");
    Visit(u"http://h/");
    Visit(u"file://\\doc\\b.htm");
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"file://\\doc\\a.htm", u"file://\\doc\\b.htm",
                                                   u"http://h/"}));
}

TEST_F(HistoryTest, FileLoadsAndSavesByteForByte) {
    // The bytes are a little-endian 16-bit count, then per entry a 16-bit length in UTF-16 units
    // and the units themselves: 0a00 announces the 10 units of the first URL. The file holds no
    // titles, so loading has to fill them from the addresses for Urls to pass.
    WriteStore("vorna.his", Hex(kTwoUrlHistory));
    LoadHistory(m_history);
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://a/1", u"http://b/"}));
    SaveHistory(m_history);
    EXPECT_EQ(ReadStore("vorna.his"), Hex(kTwoUrlHistory));
}

TEST_F(HistoryTest, SavedHistoryReadsBackInOrder) {
    const std::vector<std::u16string> urls = {u"http://z/\u00fc", u"http://a/", u"http://z/2",
                                              u"http://m/?q=\u4e2d"};
    // Pushed directly, so the two z entries stay apart. AddToHistory would group them, and the
    // test could not tell whether loading keeps the file's order.
    for (const auto& u : urls)
        m_history.push_back(std::make_unique<CUrlEntry>(u, u));
    SaveHistory(m_history);
    CUrlList loaded;
    LoadHistory(loaded);
    m_history.swap(loaded);
    EXPECT_EQ(Urls(), urls);
}

TEST_F(HistoryTest, LoadingAppliesNeitherLimitNorGrouping) {
    g_settings.MaxHistory = 50;
    CUrlList sixty;
    for (int i = 0; i < 60; ++i) {
        // Hosts alternate and the letters repeat after 26, so entry 26 equals entry 0. The saved
        // list breaks the limit, the grouping and the rule against repeats at once.
        std::u16string url =
            (i % 2 ? u"http://a/" : u"http://b/") + std::u16string(1, u'A' + i % 26);
        sixty.push_back(std::make_unique<CUrlEntry>(url, url));
    }
    std::vector<std::u16string> order;
    for (const auto& e : sixty)
        order.push_back(e->m_strUrl);
    SaveHistory(sixty);
    LoadHistory(m_history);
    EXPECT_EQ(Urls(), order);
    // A visit drops one entry and adds one, so a list loaded above the limit stays at 60 rather
    // than shrinking to 50.
    Visit(u"http://new/");
    EXPECT_EQ(m_history.size(), 60u); // one removal per visit
}

TEST_F(HistoryTest, MaintainHistoryOffNeitherReadsNorWritesTheFile) {
    WriteStore("vorna.his", Hex(kTwoUrlHistory));
    g_settings.MaintainHistory = 0;
    LoadHistory(m_history);
    EXPECT_TRUE(m_history.empty());
    EXPECT_TRUE(Visit(u"http://c/")); // still recorded during the session
    SaveHistory(m_history);
    EXPECT_EQ(ReadStore("vorna.his"), Hex(kTwoUrlHistory));
}

TEST_F(HistoryTest, ClearingEmptiesTheNavigationListToo) {
    Visit(u"http://a/");
    CUrlList navigation;
    navigation.push_back(std::make_unique<CUrlEntry>(u"http://a/", u"http://a/"));
    ClearHistory(m_history, navigation);
    EXPECT_TRUE(m_history.empty());
    EXPECT_TRUE(navigation.empty());
}

TEST_F(HistoryTest, DamagedFilesKeepTheEntriesBeforeTheDamage) {
    const std::string one = "0300 4100 4200 4300"; // "ABC"
    struct Case {
        const char* name;
        std::string hex;
        std::size_t kept;
    };
    // Reading stops at the first record that cannot be read whole. In the last case e903 is 1001,
    // one above the limit, and the intact ABC after those 1001 units is not picked up, so 1 entry
    // is kept.
    const Case cases[] = {
        {"missing count", "", 0},
        {"zero entries", "0000", 0},
        {"count larger than the content", "0900" + one + one, 2},
        {"length cut short", "0200" + one + "03", 1},
        {"characters cut short", "0200" + one + "0300 4100 42", 1},
        {"length above 1000", "0300" + one + "e903" + std::string(4004, '5') + one, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_history.clear();
        WriteStore("vorna.his", Hex(c.hex));
        LoadHistory(m_history);
        EXPECT_EQ(m_history.size(), c.kept);
        for (const auto& e : m_history)
            EXPECT_EQ(e->m_strUrl, u"ABC");
    }
}

TEST_F(HistoryTest, AnUnwritableFileKeepsTheOldOne) {
    WriteStore("vorna.his", Hex(kTwoUrlHistory));
    // Makes the list differ from the file, so a save that got through would show in the
    // comparison.
    Visit(u"http://c/");
    FullDisk full;
    SaveHistory(m_history);
    EXPECT_EQ(ReadStore("vorna.his"), Hex(kTwoUrlHistory));
}

TEST_F(HistoryTest, AnEntryTooLongToReadBackIsLeftOutOfTheFile) {
    // 9 + 1200 = 1209 units, over the 1000 that loading accepts. Written out, it would end the
    // load there, and the b entry behind it would be lost too.
    std::u16string longUrl = u"http://h/" + std::u16string(1200, u'x');
    m_history.push_back(std::make_unique<CUrlEntry>(u"http://a/", u"http://a/"));
    m_history.push_back(std::make_unique<CUrlEntry>(longUrl, longUrl));
    m_history.push_back(std::make_unique<CUrlEntry>(u"http://b/", u"http://b/"));
    SaveHistory(m_history);
    CUrlList loaded;
    LoadHistory(loaded);
    m_history.swap(loaded);
    EXPECT_EQ(Urls(), (std::vector<std::u16string>{u"http://a/", u"http://b/"}));
}

} // namespace
