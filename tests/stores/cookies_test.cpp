// The cookie store: storing, sending, replacing, limits, clearing and the acceptance rule.
#include "store_fixture.h"

#include "app/app_values.h"

#include <string>
#include <vector>

namespace {

class CookieTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        g_settings.AcceptAlways = 1;
        g_strCookieConfirmedHost.clear();
        CreateCookieStore();
    }
    // Also checks on each call that the result of BuildCookieHeader agrees with the value: true
    // with text, false with none. Tests can therefore compare with "" to say that nothing is sent.
    static std::string Header(const std::u16string& url) {
        std::string value;
        bool any = BuildCookieHeader(url, value);
        EXPECT_EQ(any, !value.empty());
        return value;
    }
    // Names in store order, oldest first, which is what the replacing and eviction tests look at.
    static std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        for (const auto& c : GetCookies())
            names.push_back(c->m_strName);
        return names;
    }
};

const std::u16string kShop = u"http://a.example.com/shop/index.html";

TEST_F(CookieTest, ASessionCookieWithPathSlashGoesToTheWholeHostUntilClose) {
    StoreCookie(kShop, "SID=42; path=/");
    ASSERT_EQ(GetCookieCount(), 1);
    const CCookie& c = *GetCookies()[0];
    EXPECT_EQ(c.m_strName, u"SID");
    EXPECT_EQ(c.m_strPath, u"/");
    EXPECT_EQ(c.m_strDomain, u"a.example.com");
    EXPECT_EQ(c.m_bPersistent, 0u);
    // The cookie's own file receives the text before the first semicolon; the attributes live in
    // the record.
    EXPECT_EQ(m_env.ReadFile(Host(c.m_strFile)), "SID=42");
    EXPECT_NE(c.m_strFile.find(u".coo"), std::u16string::npos);

    for (const char16_t* url : {u"http://a.example.com/", u"http://a.example.com/other/x.html",
                                u"http://a.example.com/shop/index.html?q=1"})
        EXPECT_EQ(Header(url), "SID=42");
    // Without a domain attribute the domain is the full host name, so a sibling host gets nothing.
    EXPECT_EQ(Header(u"http://b.example.com/"), "");

    // The path is copied before the save, which drops this session cookie; the reference c must
    // not be used afterwards.
    std::string file = Host(c.m_strFile);
    SaveCookies();
    EXPECT_EQ(GetCookieCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(ReadStore("vorna.coo"), Hex("0000"));
}

TEST_F(CookieTest, WithoutAPathAttributeTheFullRequestPathIsTheCookiePath) {
    // The secure attribute is here to supply the semicolon, without which the value would be
    // ignored, while leaving the path unset.
    StoreCookie(kShop, "SID=42; secure");
    ASSERT_EQ(GetCookieCount(), 1);
    EXPECT_EQ(GetCookies()[0]->m_strPath, u"/shop/index.html");
    EXPECT_EQ(Header(kShop), "SID=42");
    EXPECT_EQ(Header(kShop + u"?q=1"), "SID=42");
    // The cookie path leads the request path; standing elsewhere in it is not enough.
    EXPECT_EQ(Header(u"http://a.example.com/x/shop/index.html"), "");
    // The cookie path does lead this one, but the next character is 2, not a slash or the end.
    EXPECT_EQ(Header(u"http://a.example.com/shop/index.html2"), "");
    EXPECT_EQ(Header(u"http://a.example.com/shop/"), "");
    EXPECT_EQ(Header(u"http://a.example.com/"), "");
    // A page with a query sets a cookie for its path, not for that one query.
    ClearCookies(true);
    StoreCookie(kShop + u"?id=7", "SID=43; secure");
    EXPECT_EQ(GetCookies()[0]->m_strPath, u"/shop/index.html");
    EXPECT_EQ(Header(kShop + u"?id=8"), "SID=43");
}

TEST_F(CookieTest, ACookiePathCoversTheRequestPathsBelowItOnly) {
    struct Case {
        const char16_t* request;
        const char16_t* cookie;
        bool sent;
    };
    // A cookie path matches when it leads the request path and the match ends at a boundary: the
    // end of the request, a slash closing the cookie path, or a slash coming next in the request.
    // Thus /admin covers /admin/users but not /administrator, where an i follows. Letter case
    // counts, a query in the cookie path is cut off first, and an empty path covers everything.
    const Case cases[] = {
        {u"/admin", u"/admin", true},
        {u"/admin/", u"/admin", true},
        {u"/admin/users", u"/admin", true},
        {u"/admin/users", u"/admin/", true},
        {u"/public/admin/", u"/admin", false},
        {u"/administrator", u"/admin", false},
        {u"/admin", u"/admin/", false},
        {u"/Admin/x", u"/admin", false},
        {u"/", u"/", true},
        {u"/anything/at/all", u"/", true},
        {u"/shop/index.html", u"/shop/index.html?old=1", true}, // a query stored by older runs
        {u"/a", u"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CookiePathMatches(c.request, c.cookie), c.sent)
            << testing::PrintToString(std::u16string(c.request)) << " "
            << testing::PrintToString(std::u16string(c.cookie));
    }

    StoreCookie(u"http://a.example.com/admin/login", "ADM=1; path=/admin");
    // The request's query takes no part in matching: here /admin/panel matches by itself, while in
    // the last request the path is just / and the /admin behind the question mark does not help.
    EXPECT_EQ(Header(u"http://a.example.com/admin/panel?x=/admin"), "ADM=1");
    EXPECT_EQ(Header(u"http://a.example.com/public/admin/"), "");
    EXPECT_EQ(Header(u"http://a.example.com/?next=/admin"), "");
}

TEST_F(CookieTest, AMaxAgeMakesItLastingAndZeroOrLessRemovesIt) {
    struct Case {
        const char* value;
        bool stored;
        uint32_t persistent;
    };
    // The attribute name is found in any letter case and with blanks around the equals sign. A
    // value that is not a plain number leaves a session cookie. Zero, in any number of digits, or
    // a negative number means that nothing is stored.
    const Case cases[] = {
        {"A=1; Max-Age=3600", true, 1},
        {"A=1; path=/shop; max-age = 60 ; HttpOnly", true, 1},
        {"A=1; MAX-AGE=1", true, 1},
        {"A=1; Max-Age=soon", true, 0}, // not a number: passed over
        {"A=1; Max-Age=", true, 0},
        {"A=1; Max-Age=+5", true, 0},
        {"A=max-age=5; path=/", true, 0}, // in the value, not an attribute
        {"A=1; Max-Age=0", false, 0},
        {"A=1; Max-Age=000", false, 0},
        {"A=1; Max-Age=-1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case starts from an empty store, so the count below speaks for this value alone.
        ClearCookies(true);
        StoreCookie(kShop, c.value);
        ASSERT_EQ(GetCookieCount(), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(GetCookies()[0]->m_bPersistent, c.persistent);
        }
    }

    // A login kept with Max-Age survives a restart; Max-Age=0 later logs it out, and
    // that survives a restart too.
    ClearCookies(true);
    StoreCookie(kShop, "LOGIN=alice; path=/; Max-Age=86400");
    StoreCookie(kShop, "KEEP=1; path=/; Max-Age=86400");
    // Stands in for closing and reopening the program. The list is cleared with false so that the
    // cookies' own files stay on disk: the reloaded records point to them, and without them the
    // header would be empty.
    auto restart = [] {
        SaveCookies();
        ClearCookies(false);
        DeleteCookieStore();
        CreateCookieStore();
        LoadCookies();
    };
    restart();
    EXPECT_EQ(Header(kShop), "LOGIN=alice; KEEP=1");
    // Taken while the cookie is still at index 0; after the removal that place belongs to KEEP.
    std::string loginFile = Host(GetCookies()[0]->m_strFile);
    // A removal finds its cookie by domain, path and name, as a replacement does; the value plays
    // no part.
    StoreCookie(kShop, "LOGIN=; path=/; Max-Age=0");
    EXPECT_EQ(Header(kShop), "KEEP=1");
    restart();
    EXPECT_EQ(Header(kShop), "KEEP=1");
    EXPECT_FALSE(std::filesystem::exists(loginFile));
    // A removal for another path leaves the cookie alone.
    StoreCookie(kShop, "KEEP=; path=/shop; Max-Age=-1");
    EXPECT_EQ(Header(kShop), "KEEP=1");
}

TEST_F(CookieTest, AValueWithoutASemicolonIsIgnored) {
    // A semicolon is required even when no attribute follows, as in "a=1;".
    StoreCookie(kShop, "A=1");
    StoreCookie(kShop, "");
    EXPECT_EQ(GetCookieCount(), 0);
    EXPECT_EQ(Header(kShop), "");
}

TEST_F(CookieTest, AnExpiryAttributeMakesItPersistentWhateverTheDate) {
    StoreCookie(kShop, "A=1; expires=Thu, 01-Jan-1970 00:00:00 GMT");
    StoreCookie(kShop, "B=2; path=/");
    StoreCookie(kShop, "C=3; EXPIRES=Fri, 31-Dec-2100 00:00:00 GMT");
    // B has no expiry, so the save drops it, while A stays although its date is long past: the
    // presence of the attribute decides, and the date is not read.
    SaveCookies();
    ClearCookies(false);
    DeleteCookieStore();

    CreateCookieStore();
    LoadCookies();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"C"}));
    EXPECT_EQ(Header(kShop), "A=1; C=3");
}

TEST_F(CookieTest, AttributesAreFoundInAnyLetterCase) {
    struct Case {
        const char* value;
        const char16_t* name;
        const char16_t* path;
        uint32_t persistent;
    };
    // The path is the text behind the equals sign as it stands, so " /odd" keeps its leading blank
    // and "path=" gives an empty path. The search covers the whole value, which is why xpath=1 is
    // both the cookie's name and a path of "1". A text with no equals sign is stored under the
    // name Name.
    const Case cases[] = {
        {"A=1; PATH=/up", u"A", u"/up", 0},
        {"A=1; Path=/mixed", u"A", u"/mixed", 0},
        {"A=1;pAtH = /odd", u"A", u" /odd", 0},
        {"A=1; path=/p; expires=x", u"A", u"/p", 1},
        {"A=1; Expires=x", u"A", u"/shop/index.html", 1},
        {"A=1; Max=Path; secure", u"A", u"/shop/index.html", 0}, // not where an attribute stands
        {"A=1; expires", u"A", u"/shop/index.html", 0},          // no "=" after it
        {"xpath=1; secure", u"xpath", u"1", 0},                  // a plain substring search
        {"token; path=/", u"Name", u"/", 0},
        {"A=1;path=", u"A", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ClearCookies(true);
        StoreCookie(kShop, c.value);
        ASSERT_EQ(GetCookieCount(), 1);
        EXPECT_EQ(GetCookies()[0]->m_strName, c.name);
        EXPECT_EQ(GetCookies()[0]->m_strPath, c.path);
        EXPECT_EQ(GetCookies()[0]->m_bPersistent, c.persistent);
    }
}

TEST_F(CookieTest, ACookieOfTheSameDomainPathAndNameIsReplacedAtTheEnd) {
    StoreCookie(kShop, "A=1; path=/");
    StoreCookie(kShop, "B=1; path=/");
    // The file name is noted first, because the replacement below gets a file of its own and the
    // old one is deleted.
    std::string oldFile = Host(GetCookies()[0]->m_strFile);
    StoreCookie(kShop, "A=2; path=/");
    // Replacing removes the old record and appends the new one, so A moves behind B instead of
    // keeping its place.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"A"}));
    EXPECT_FALSE(std::filesystem::exists(oldFile));
    EXPECT_EQ(m_env.ReadFile(Host(GetCookies()[1]->m_strFile)), "A=2");
    // Another path keeps both.
    StoreCookie(kShop, "A=3; path=/shop");
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"A", u"A"}));
}

TEST_F(CookieTest, MatchingCookiesAreSentInStoringOrder) {
    StoreCookie(kShop, "first=1; path=/");
    StoreCookie(u"http://b.example.com/", "other=1; path=/");
    StoreCookie(kShop, "second=2; path=/shop");
    // The order is that of storing, not of path length: the cookie for /shop comes second although
    // its path is the closer match.
    EXPECT_EQ(Header(kShop), "first=1; second=2");
    EXPECT_EQ(Header(u"http://a.example.com/"), "first=1");
}

TEST_F(CookieTest, DomainMatchRule) {
    struct Case {
        const char16_t* host;
        const char16_t* domain;
        bool match;
    };
    // The host must end with the domain, and the match must begin at a label: the domain equals
    // the host, starts with a dot, or has a dot before it in the host. In badexample.com a d
    // stands there, so example.com fails. A domain of .example.com is longer than the bare host
    // example.com and cannot match it. An empty domain matches just an empty host.
    const Case cases[] = {
        {u"a.example.com", u".example.com", true},
        {u"a.example.com", u"example.com", true},
        {u"example.com", u"example.com", true},
        {u"example.com", u".example.com", false},
        {u"example.com.example.net", u".example.com", false},
        {u"badexample.com", u"example.com", false},
        {u"A.example.com", u"a.example.com", false}, // case-sensitive
        {u"a.example.com", u"", false},
        {u"", u"", true},
        {u"x.y", u"a.x.y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.host) + u" / " + c.domain));
        EXPECT_EQ(CookieDomainMatches(c.host, c.domain), c.match);
    }
}

TEST_F(CookieTest, ADomainCookieIsSentWithinItsDomainOnly) {
    StoreCookie(u"http://a.example.com/", "D=1; domain=.example.com; path=/");
    ASSERT_EQ(GetCookieCount(), 1);
    EXPECT_EQ(GetCookies()[0]->m_strDomain, u".example.com");
    EXPECT_EQ(Header(u"http://a.example.com/"), "D=1");
    EXPECT_EQ(Header(u"http://b.a.example.com/x"), "D=1");
    EXPECT_EQ(Header(u"http://example.com.example.net/"), "");
    // The stored domain keeps its leading dot, which shuts out the bare domain itself.
    EXPECT_EQ(Header(u"http://example.com/"), "");
}

TEST_F(CookieTest, ADomainTheHostDoesNotMatchIsRefused) {
    // The domain attribute goes through the same match against the setting host. Neither
    // .example.com nor other.net ends b.example.net, but example.net does, even without a leading
    // dot.
    StoreCookie(u"http://b.example.net/", "D=1; domain=.example.com; path=/");
    StoreCookie(u"http://b.example.net/", "D=1; DOMAIN=other.net; path=/");
    EXPECT_EQ(GetCookieCount(), 0);
    StoreCookie(u"http://b.example.net/", "D=1; domain=example.net; path=/");
    EXPECT_EQ(GetCookieCount(), 1);
}

TEST_F(CookieTest, TheLimitEvictsTheOldestOnePerNewCookie) {
    g_settings.MaxCookies = 10;
    for (int i = 0; i < 10; ++i)
        StoreCookie(kShop, "c" + std::to_string(i) + "=1; path=/");
    ASSERT_EQ(GetCookieCount(), 10);
    std::string oldest = Host(GetCookies()[0]->m_strFile);
    // The eleventh cookie pushes out c0, the oldest, along with its file.
    StoreCookie(kShop, "c10=1; path=/");
    EXPECT_EQ(GetCookieCount(), 10);
    EXPECT_EQ(GetCookies()[0]->m_strName, u"c1");
    EXPECT_FALSE(std::filesystem::exists(oldest));

    g_settings.MaxCookies = 5; // lowered without clearing
    // One cookie goes for each one that comes, so the count stays at 10 - 1 + 1 = 10 and does not
    // shrink to the new limit of 5. The front moves on by one each time: c1 leaves here, c2 at the
    // next store.
    StoreCookie(kShop, "c11=1; path=/");
    EXPECT_EQ(GetCookieCount(), 10);
    EXPECT_EQ(GetCookies()[0]->m_strName, u"c2");
    StoreCookie(kShop, "c12=1; path=/");
    EXPECT_EQ(GetCookieCount(), 10);
    EXPECT_EQ(GetCookies()[0]->m_strName, u"c3");
}

TEST_F(CookieTest, ClearingEmptiesTheStoreAndDeletesTheFilesWhenAsked) {
    g_settings.MaxCookies = 2;
    StoreCookie(kShop, "A=1; path=/");
    StoreCookie(kShop, "B=1; path=/");
    // Both paths are needed after the clearing, when the records that held them are gone.
    std::string a = Host(GetCookies()[0]->m_strFile), b = Host(GetCookies()[1]->m_strFile);
    ClearCookies(true);
    EXPECT_EQ(GetCookieCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
    StoreCookie(kShop, "C=1; path=/");
    StoreCookie(kShop, "D=1; path=/");
    // The limit is 2, so both fitting in shows that clearing also starts the count again from
    // zero.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"C", u"D"})); // nothing evicted

    std::string c = Host(GetCookies()[0]->m_strFile);
    // With false the list is emptied but the files stay, as a reload from the store file needs
    // them.
    ClearCookies(false);
    EXPECT_EQ(GetCookieCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(c));
}

TEST_F(CookieTest, TheHeaderValueStopsAt2000Bytes) {
    const std::string big(900, 'v');
    StoreCookie(kShop, "a=" + big + "; path=/");
    StoreCookie(kShop, "b=" + big + "; path=/");
    StoreCookie(kShop, "c=" + big + "; path=/");
    std::string value = Header(kShop);
    // Each text is 902 bytes. Two of them and a separator make 902 + 2 + 902 = 1806, leaving 194
    // bytes: the separator and the first 192 bytes of the third text. The last cookie is cut
    // short, not left out.
    EXPECT_EQ(value.size(), 2000u);
    EXPECT_EQ(value.substr(0, 906), "a=" + big + "; b=");
    EXPECT_EQ(value.substr(1806, 4), "; c=");

    // A separator with no room for text after it is left out.
    ClearCookies(true);
    StoreCookie(kShop, "a=" + std::string(1996, 'v') + ";"); // a text of 1998 bytes
    StoreCookie(kShop, "b=1; path=/");
    // 1998 + 2 fills the 2000 bytes with the separator alone, so it is dropped; in the next case
    // 1997 + 2 + 1 leaves room for the single letter b.
    EXPECT_EQ(Header(kShop), "a=" + std::string(1996, 'v'));
    ClearCookies(true);
    StoreCookie(kShop, "a=" + std::string(1995, 'v') + ";"); // 1997 bytes: room for one more
    StoreCookie(kShop, "b=1; path=/");
    EXPECT_EQ(Header(kShop), "a=" + std::string(1995, 'v') + "; b");
}

TEST_F(CookieTest, OversizedValuesAreIgnoredAndBytesAreKeptAsReceived) {
    // The size checked is that of the whole value, attributes included: this text of 1994 bytes is
    // refused because of the path behind it, while the test above stores a text of 1998 bytes
    // followed by a bare semicolon.
    StoreCookie(kShop, "big=" + std::string(1990, 'x') + "; path=/"); // 2003 bytes
    EXPECT_EQ(GetCookieCount(), 0);
    StoreCookie(kShop, "ok=" + std::string(1987, 'x') + "; path=/"); // 1999 bytes
    EXPECT_EQ(GetCookieCount(), 1);

    ClearCookies(true);
    // The bytes ff and 80 are not valid UTF-8, so any conversion on the way to the file or back
    // into the header would change them. The tab, blank and quotes must survive as well.
    const std::string raw = "k=\xff\x80\t \"q\"";
    StoreCookie(kShop, raw + "; path=/");
    ASSERT_EQ(GetCookieCount(), 1);
    EXPECT_EQ(m_env.ReadFile(Host(GetCookies()[0]->m_strFile)), raw);
    EXPECT_EQ(Header(kShop), raw);
}

TEST_F(CookieTest, ACookieWhoseFileHasGoneIsNotSent) {
    StoreCookie(kShop, "A=1; path=/");
    StoreCookie(kShop, "B=2; path=/");
    std::filesystem::remove(Host(GetCookies()[0]->m_strFile));
    // The text is read from the file when the header is built; a missing file skips that cookie
    // and leaves no stray separator.
    EXPECT_EQ(Header(kShop), "B=2");
}

TEST_F(CookieTest, ACookieFileThatCannotBeWrittenRecordsNothing) {
    // The folder does not exist, so the cookie's file cannot be created, and no record may be left
    // pointing to it.
    g_settings.CachePath = u"\\no-such-folder\\";
    StoreCookie(kShop, "A=1; path=/");
    EXPECT_EQ(GetCookieCount(), 0);
}

TEST_F(CookieTest, AnIdenticalSecondHeaderEndsTheAnswersCookies) {
    // The second value repeats the one before it, which ends the list: B is not reached.
    AcceptCookies(kShop, {"A=1; path=/", "A=1; path=/", "B=1; path=/"});
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"A"});
    // Here B stands between the two equal values, so all three are stored. The last A replaces the
    // first and lands behind B.
    AcceptCookies(kShop, {"A=1; path=/", "B=1; path=/", "A=1; path=/"});
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"A"}));
    // AcceptCookies leaves the bare host name here, without scheme or path.
    EXPECT_EQ(g_strCookieConfirmedHost, u"a.example.com");
}

TEST_F(CookieTest, NothingIsAcceptedWithCookiesDisabled) {
    // The setting is checked on the way through AcceptCookies, so the test goes in there and not
    // through StoreCookie.
    g_settings.AcceptAlways = 0;
    AcceptCookies(kShop, {"A=1; path=/"});
    EXPECT_EQ(GetCookieCount(), 0);
}

TEST_F(CookieTest, AnUnwritableStoreFileKeepsTheOldFileAndTheCookies) {
    WriteStore("vorna.coo", Hex("0000"));
    StoreCookie(kShop, "A=1; path=/");
    std::string file = Host(GetCookies()[0]->m_strFile);
    // Comes after the cookie is stored, since that needs a working disk for the cookie's own file.
    // From here on the save fails.
    FullDisk full;
    SaveCookies();
    EXPECT_EQ(ReadStore("vorna.coo"), Hex("0000"));
    // A save that succeeds would drop this session cookie and delete its file; a failed one must
    // leave both alone.
    EXPECT_EQ(GetCookieCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(file));
}

} // namespace
