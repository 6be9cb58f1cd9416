// Hostile input to the cookie store and the page cache: control characters, public
// suffixes, 8-bit names, store files that name other files, and symbolic links.
#include "store_fixture.h"

#include "platform/clock.h"
#include "platform/device_fs.h"
#include "platform/text.h"
#include "store/cookie_archive.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test plants odd input in the store folder or a Set-Cookie value, then checks what is sent,
// listed and deleted. Two marker files show whether a limit was crossed: outside.txt lies beside
// the device root, and other.txt lies inside the root but not in the store folder.
class StoreSafetyTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        g_settings.AcceptAlways = 1;
        CreateCookieStore();
        CreateCacheIndex();
        m_env.WriteFile(Outside(), "S=outside");
        m_env.WriteFile(m_env.HostPath("\\other.txt"), "S=other");
    }
    static std::string Header(const std::u16string& url) {
        std::string value;
        BuildCookieHeader(url, value);
        return value;
    }
    // A file beside the device root, never to be read, sent or deleted.
    std::string Outside() const { return m_env.Dir() + "/outside.txt"; }
    // A cookie store file listing one cookie for host h, path "/", per file name.
    void WriteCookieIndex(const std::vector<std::u16string>& files) const {
        // Written with the store's own serializer, so the file is well formed and the file names
        // are the only unusual thing in it.
        std::vector<std::unique_ptr<CCookie>> cookies;
        for (const std::u16string& file : files)
            cookies.push_back(std::make_unique<CCookie>(file, u"/", u"h", u"S", 1));
        WriteStore("vorna.coo", SerializeCookieArchive(cookies));
    }
    void WriteCacheIndex(const std::vector<std::u16string>& files) const {
        std::vector<std::unique_ptr<CCacheEntry>> index;
        for (const std::u16string& file : files)
            index.push_back(std::make_unique<CCacheEntry>(u"http://h/" + file.substr(7), file, 9));
        WriteStore("vorna.cac", SerializeCacheIndex(index));
    }
};

const std::u16string kPage = u"http://a.example.com/shop/index.html";

} // namespace

TEST_F(StoreSafetyTest, SetCookieValuesWithControlCharactersAreIgnored) {
    // The value with the NUL is built with an explicit length of 13, because a plain literal would
    // end at the NUL and lose the rest.
    const std::string bad[] = {
        "A=1\r\nX-Injected: 1; path=/",
        "A=1\rX-Injected: 1; path=/",
        "A=1\nX: 1; path=/",
        std::string("A=1\0X; path=/", 13),
        "A=\x01; path=/",
        "A=1; path=/\r",
        "A=1\x7F; path=/",
    };
    // The store is not cleared between values, so the count stays 0 only if every value so far was
    // refused.
    for (const std::string& value : bad) {
        StoreCookie(kPage, value);
        EXPECT_EQ(GetCookieCount(), 0) << testing::PrintToString(value);
    }
    StoreCookie(kPage, "A=1\t2; path=/"); // a tab is allowed
    EXPECT_EQ(Header(kPage), "A=1\t2");
}

TEST_F(StoreSafetyTest, ACookieFileWithAControlCharacterIsNotSent) {
    StoreCookie(kPage, "A=1; path=/");
    StoreCookie(kPage, "B=2; path=/");
    // Changes the file behind the store's back after the cookie was accepted. The check therefore
    // has to happen when the header is built, and it drops that one cookie while B is still sent.
    m_env.WriteFile(Host(GetCookies()[0]->m_strFile), "A=1\r\nX-Injected: 1");
    EXPECT_EQ(Header(kPage), "B=2");
}

TEST_F(StoreSafetyTest, ADomainThatIsAPublicSuffixIsRefused) {
    struct Case {
        const char16_t* url;
        const char* value;
        bool stored;
    };
    const Case cases[] = {
        {u"http://a.example.com/", "A=1; domain=com; path=/", false},
        {u"http://a.example.com/", "A=1; domain=.com; path=/", false},
        {u"http://a.example.com/", "A=1; Domain=.com; path=/", false},
        {u"http://shop.a.co.uk/", "A=1; domain=.co.uk; path=/", false},
        {u"http://x.github.io/", "A=1; domain=github.io; path=/", false}, // private section
        {u"http://shop.a.co.uk/", "A=1; domain=.a.co.uk; path=/", true},
        {u"http://a.example.com/", "A=1; domain=.example.com; path=/", true},
        {u"http://a.example.com/", "A=1; Domain=example.com; path=/", true},
        {u"http://a.intranet/", "A=1; domain=intranet; path=/", true}, // not in the list
        {u"http://a.example.com/", "A=1; path=/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case starts from an empty store, since the expected count is 0 or 1 for that case
        // alone.
        ClearCookies(true);
        StoreCookie(c.url, c.value);
        EXPECT_EQ(GetCookieCount(), c.stored ? 1 : 0);
    }
    ClearCookies(true);
    // The stored domain keeps its leading dot, and the cookie reaches the sibling host
    // b.example.com but not other.com.
    StoreCookie(u"http://a.example.com/", "A=1; Domain=.example.com; Path=/");
    ASSERT_EQ(GetCookieCount(), 1);
    EXPECT_EQ(GetCookies()[0]->m_strDomain, u".example.com");
    EXPECT_EQ(Header(u"http://b.example.com/any"), "A=1");
    EXPECT_EQ(Header(u"http://other.com/"), "");
}

TEST_F(StoreSafetyTest, NamesThatDifferInAByteThatIsNotUtf8StayApart) {
    // A lone E9 or E8 byte is not valid UTF-8. A conversion that put one replacement character for
    // both would give the two cookies the same name, and the second would overwrite the first.
    StoreCookie(kPage, "N\xE9=1; path=/; expires=x");
    StoreCookie(kPage, "N\xE8=2; path=/; expires=x");
    ASSERT_EQ(GetCookieCount(), 2);
    EXPECT_EQ(Header(kPage), "N\xE9=1; N\xE8=2");
    // The names go through the store file as UTF-16 and come back the same.
    SaveCookies();
    // The false argument empties the list but must leave the files, which the load below needs.
    ClearCookies(false);
    LoadCookies();
    ASSERT_EQ(GetCookieCount(), 2);
    EXPECT_NE(GetCookies()[0]->m_strName, GetCookies()[1]->m_strName);
    // The same name replaces the value in its old place, so the header keeps its order and the
    // count does not grow.
    StoreCookie(kPage, "N\xE8=3; path=/; expires=x");
    EXPECT_EQ(Header(kPage), "N\xE9=1; N\xE8=3");
    EXPECT_EQ(WideToAnsi(GetCookies()[0]->m_strName), "N\xE9");
}

TEST_F(StoreSafetyTest, StoreFileEntriesOutsideTheCacheDirectoryAreDropped) {
    WriteStore("c1.coo", "S=1");
    // Five of the six names must go: one outside the folder, one that climbs out with "..", one in
    // a subfolder, the bare folder, and one that differs from the kept name only in case.
    WriteCookieIndex({u"\\other.txt", u"\\store\\..\\other.txt", u"\\store\\sub\\c.coo",
                      u"\\store\\", u"\\store\\c1.coo", u"\\Store\\c1.coo"});
    LoadCookies();
    ASSERT_EQ(GetCookieCount(), 1);
    EXPECT_EQ(GetCookies()[0]->m_strFile, u"\\store\\c1.coo");
    EXPECT_EQ(Header(u"http://h/"), "S=1");

    WriteStore("c2.cac", "cachepage");
    WriteCacheIndex({u"\\other.txt", u"\\store\\c2.cac", u"\\store\\..\\other.txt"});
    LoadCacheIndex();
    ASSERT_EQ(GetCacheEntries().size(), 1u);
    EXPECT_EQ(GetCacheEntries()[0].m_strFile, u"\\store\\c2.cac");
    // Just the 9 bytes of the kept entry count; with the two dropped entries the total would be
    // 27.
    EXPECT_EQ(GetCacheTotalSize(), 9u);

    // Clearing with true deletes the files of the listed entries, so a foreign name that had
    // stayed in a list would cost other.txt here.
    ClearCookies(true);
    ClearCache(true);
    EXPECT_TRUE(std::filesystem::exists(m_env.HostPath("\\other.txt")));
    EXPECT_FALSE(StoreExists("c1.coo"));
    EXPECT_FALSE(StoreExists("c2.cac"));
}

TEST_F(StoreSafetyTest, ALinkOutOfTheDeviceRootIsNeitherReadSentNorFollowedOnDelete) {
    // The link names are ordinary names in the store folder, so a check of the name alone would
    // let them through; only looking at where the link leads tells them apart.
    std::filesystem::create_symlink(Outside(), HostFile("c1.coo"));
    std::filesystem::create_symlink(Outside(), HostFile("c2.cac"));
    // A link that stays inside the device root works as the file does.
    std::filesystem::create_symlink(m_env.HostPath("\\other.txt"), HostFile("c3.coo"));
    WriteCookieIndex({u"\\store\\c1.coo", u"\\store\\c3.coo"});
    WriteCacheIndex({u"\\store\\c2.cac"});
    LoadCookies();
    LoadCacheIndex();
    EXPECT_EQ(Header(u"http://h/"), "S=other");
    // The cache entry stays listed, as its name is in the folder. It is the lookup that refuses to
    // hand out the copy.
    ASSERT_EQ(GetCacheEntries().size(), 1u);
    EXPECT_EQ(FindCachedCopy(u"http://h/c2.cac"), nullptr);

    ClearCookies(true);
    ClearCache(true);
    EXPECT_EQ(m_env.ReadFile(Outside()), "S=outside");
    // is_symlink looks at the link itself and does not follow it, so false means that the link is
    // gone, while the check above shows that its target was left alone.
    EXPECT_FALSE(std::filesystem::is_symlink(HostFile("c1.coo")));
    EXPECT_FALSE(std::filesystem::is_symlink(HostFile("c2.cac")));

    // A new store file never goes through a link that leads nowhere yet (the tick is just
    // ahead of the clock, as names made before by this process may be later).
    const uint64_t time = GetFileTimeNow() + 10000;
    // The target "planted" does not exist. A test for a free name that follows links would find
    // nothing there, take the name as free and create the file outside the root.
    std::filesystem::create_symlink(m_env.Dir() + "/planted",
                                    Host(FormatStoreFileName(time, false)));
    // Given the same tick, the function has to move on to another name that is still in the store
    // folder.
    std::u16string made = MakeStoreFileNameFrom(time, false);
    EXPECT_NE(made, FormatStoreFileName(time, false));
    EXPECT_TRUE(IsInCacheDirectory(made));

    // A store file that is itself such a link is not read either.
    WriteStore("c4.coo", "S=4");
    WriteCookieIndex({u"\\store\\c4.coo"});
    // The moved index is valid and lists an existing cookie file, so a count of 0 comes from
    // refusing the link and not from bad content.
    std::filesystem::rename(HostFile("vorna.coo"), m_env.Dir() + "/outside.coo");
    std::filesystem::create_symlink(m_env.Dir() + "/outside.coo", HostFile("vorna.coo"));
    LoadCookies();
    EXPECT_EQ(GetCookieCount(), 0);
}
