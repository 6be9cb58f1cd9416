/*
 * Checks how addresses are split, classified and resolved. CrackUrl does the strict splitting;
 * GetUrlScheme, GetUrlHost and GetUrlPath give a fallback answer for text that is no full address.
 * CUrlBase remembers the scheme, host and directory of the page last given to CommitUrl, and
 * ResolveUrl completes relative references from them. CommitUrl also updates global state, namely
 * the current address and the authorization and cookie confirmation held for a host, so the test
 * of that state sets those globals itself.
 */
#include "app/app_values.h"
#include "nav/resource_type.h"
#include "nav/url.h"
#include "platform/url_crack.h"

#include <gtest/gtest.h>

TEST(UrlCrack, SplitsComponents) {
    CrackedUrl p;
    ASSERT_TRUE(CrackUrl(u"http://user:pw@Host.example:8080/a/b?x=1", p));
    EXPECT_EQ(p.scheme, kSchemeHttp);
    EXPECT_EQ(p.host, u"Host.example");
    EXPECT_EQ(p.port, 8080);
    EXPECT_EQ(p.user, u"user");
    EXPECT_EQ(p.password, u"pw");
    EXPECT_EQ(p.path, u"/a/b?x=1");
    ASSERT_TRUE(CrackUrl(u"http://[::1]:81/", p));
    // The brackets of an IPv6 address are not part of the host.
    EXPECT_EQ(p.host, u"::1");
    EXPECT_EQ(p.port, 81);
    ASSERT_TRUE(CrackUrl(u"file://\\home\\me\\page.html", p));
    EXPECT_EQ(p.scheme, kSchemeFile);
    EXPECT_EQ(p.host, u"");
    EXPECT_EQ(p.path, u"\\home\\me\\page.html");
    EXPECT_FALSE(CrackUrl(u"host/index.htm", p));
    // A port that is not a plain number, or is above 65535, fails the whole address.
    EXPECT_FALSE(CrackUrl(u"http://host:80x/", p));
    EXPECT_FALSE(CrackUrl(u"http://host:99999/", p));
}

TEST(UrlCrack, RefusesComponentsThatDoNotFit) {
    // Room for four characters and the closing zero: host just fits, longhost is refused and
    // leaves an empty string instead of a cut one.
    char16_t small[5];
    EXPECT_FALSE(CrackUrl(u"http://longhost/", UrlPart::Host, small, 5, nullptr));
    EXPECT_EQ(small[0], 0);
    EXPECT_TRUE(CrackUrl(u"http://host/", UrlPart::Host, small, 5, nullptr));
    EXPECT_EQ(std::u16string(small), u"host");
}

TEST(Url, SchemeCodes) {
    // The scheme counts just at the start, so about: inside a query changes nothing. Text with no
    // scheme, or with an unknown one, gives -1.
    struct Case {
        const char16_t* url;
        int code;
    } cases[] = {
        {u"http://h/", 3},
        {u"HTTPS://h/", 4},
        {u"ftp://h/", 1},
        {u"file://\\a.htm", 5},
        {u"mailto:a@b", 7},
        {u"gopher://h/", 2},
        {u"news:comp", 6},
        {u"about:blank", 100},
        {u"host/index.htm", -1},
        {u"", -1},
        {u"http://h/?q=about:x", 3},
        {u"javascript:alert(1)", -1}, // the scheme does not fit the 10-character buffer
        {u"foo:bar", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetUrlScheme(c.url), c.code);
}

TEST(Url, PathRules) {
    // In these cases a '/' is added when the path is a single name with no dot and no query: /docs
    // becomes /docs/, but /docs.old and /a/b stay as they are. An empty path becomes a lone '/'.
    struct Case {
        const char16_t* url;
        const char16_t* path;
    } cases[] = {
        {u"http://host", u"/"},
        {u"http://host/docs", u"/docs/"},
        {u"http://host/docs.old", u"/docs.old"},
        {u"http://host/a/b", u"/a/b"},
        {u"http://host/page.htm", u"/page.htm"},
        {u"docs", u"docs/"},
        {u"pics/a.gif", u"pics/a.gif"},
        {u"", u"/"},
        {u"http://host/a?b=c", u"/a?b=c"}, // a query gets no '/' appended
        {u"http://host/find?q=docs", u"/find?q=docs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetUrlPath(std::u16string(c.url)), c.path);
    EXPECT_EQ(GetUrlHost(std::u16string(u"http://host:8080/x")), u"host");
    EXPECT_EQ(GetUrlHost(std::u16string(u"no address")), u"");
}

TEST(Url, BoundedBuffersWithHostileInput) {
    std::u16string huge =
        u"http://" + std::u16string(5000, u'h') + u"/" + std::u16string(5000, u'p');
    EXPECT_EQ(GetUrlHost(huge), u"");
    // Neither host nor path fits: the text itself is the path, cut to the buffer.
    EXPECT_EQ(GetUrlPath(huge).size(), kUrlChars - 1);
    char16_t tiny[3] = {1, 1, 1};
    GetUrlPath(u"abcdef", tiny, 3);
    EXPECT_EQ(std::u16string(tiny), u"ab");
    CUrlBase base;
    std::u16string resolved = base.ResolveUrl(huge);
    EXPECT_LT(resolved.size(), kUrlChars);
    std::u16string stray = u"http://h/\x01\xFFFF\xD800";
    EXPECT_EQ(GetUrlScheme(stray), 3);
}

TEST(Url, ResolvesAgainstTheBase) {
    CUrlBase base;
    EXPECT_EQ(base.ResolveUrl(u""), u"/");
    EXPECT_EQ(base.ResolveUrl(u"http://host"), u"http://host/");
    EXPECT_EQ(base.ResolveUrl(u"http://host/docs"), u"http://host/docs/");
    EXPECT_EQ(base.ResolveUrl(u"http://host/index.htm"), u"http://host/index.htm");
    base.CommitUrl(u"http://host/dir/page.htm");
    EXPECT_EQ(base.m_strBaseDir, u"/dir/");
    EXPECT_EQ(base.m_strBaseHost, u"host");
    EXPECT_EQ(base.ResolveUrl(u"pics/a.gif"), u"http://host/dir/pics/a.gif");
    EXPECT_EQ(base.ResolveUrl(u"/top.htm"), u"http://host/top.htm");
    // Empty text leads to the root of the host, not to the committed directory.
    EXPECT_EQ(base.ResolveUrl(u""), u"http://host/");
    // A scheme without a host borrows the committed host.
    EXPECT_EQ(base.ResolveUrl(u"ftp:/x.txt"), u"ftp://host/x.txt");
    EXPECT_EQ(base.ResolveUrl(u"https://other/s"), u"https://other/s/");
    EXPECT_EQ(base.ResolveUrl(u"foo://h2/x.htm"), u"http://h2/x.htm");
}

TEST(Url, LocalFilesResolveWithBackslashes) {
    CUrlBase base;
    base.CommitUrl(u"file://\\dir\\page.htm");
    EXPECT_EQ(base.m_strBaseScheme, u"file://");
    // The directory keeps its first separator and ends in '/'; ResolveUrl turns that into a
    // backslash, so img.gif resolves to \dir\img.gif.
    EXPECT_EQ(base.m_strBaseDir, u"\\dir/");
    EXPECT_EQ(base.m_strBaseHost, u"");
    EXPECT_EQ(base.ResolveUrl(u"img.gif"), u"file://\\dir\\img.gif");
    EXPECT_EQ(base.ResolveUrl(u"file://\\x/y.htm"), u"file://\\x\\y.htm");
}

TEST(Url, CommitForgetsCredentialsOnAnotherHost) {
    CUrlBase base;
    base.CommitUrl(u"http://a/x.htm");
    g_strAuthorizationHeader = "Authorization: Basic eDp5\r\n";
    g_strCookieConfirmedHost = u"a";
    base.CommitUrl(u"http://a/y.htm");
    EXPECT_FALSE(g_strAuthorizationHeader.empty());
    EXPECT_EQ(g_strCurrentUrl, u"http://a/y.htm");
    base.CommitUrl(u"http://b/");
    EXPECT_TRUE(g_strAuthorizationHeader.empty());
    EXPECT_TRUE(g_strCookieConfirmedHost.empty());
    g_strAuthorizationHeader = "x";
    g_strCookieConfirmedHost = u"b";
    // A local file has no host, so nothing held for b may stay.
    base.CommitUrl(u"file://\\p.htm");
    EXPECT_TRUE(g_strAuthorizationHeader.empty());
    EXPECT_TRUE(g_strCookieConfirmedHost.empty());
    EXPECT_EQ(base.m_strBaseHost, u"");

    // What was obtained for the page's own host survives its commit.
    g_strAuthorizationHeader = "Authorization: Basic eDp5";
    // The last commit was a file, so the old base host cannot match c. The header survives because
    // its own host, stored with the port, equals that of the new page; the cookie confirmation is
    // stored without a port.
    g_strAuthorizationHost = u"c:81";
    g_strCookieConfirmedHost = u"c";
    base.CommitUrl(u"http://c:81/page.htm");
    EXPECT_FALSE(g_strAuthorizationHeader.empty());
    EXPECT_EQ(g_strCookieConfirmedHost, u"c");
    base.CommitUrl(u"http://c/page.htm"); // another port is another server
    EXPECT_TRUE(g_strAuthorizationHeader.empty());
}

TEST(ResourceType, ExtensionTableInOrder) {
    // An extension also counts inside longer text: .gifx gives 102 like .gif, and the a.gif in the
    // query gives show.asp 102. An extension that is not recognised, such as .jpe, gives 100, the
    // same as a path without one.
    struct Case {
        const char16_t* path;
        int type;
    } cases[] = {
        {u"/index.html", 100}, {u"/index.HTM", 100},  {u"/", 100},
        {u"/docs/", 100},      {u"/readme.txt", 100}, {u"/a.gif", 102},
        {u"/a.JPG", 102},      {u"/a.jpeg", 102},     {u"/a.bmp", 102},
        {u"/a.2bp", 102},      {u"/a.jpe", 100},      {u"/a.zip", 105},
        {u"/a.cab", 105},      {u"/a.exe", 106},      {u"/a.pdf", 106},
        {u"/a.dll", 106},      {u"/x.y.exe", 106},    {u"/dir.d/file", 100},
        {u"/a.gifx", 102},     {u"/a.htmlx", 100},    {u"/show.asp?pic=a.gif", 102},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetResourceType(c.path), c.type);
}

TEST(Url, PortsStayWithTheirHost) {
    CUrlBase base;
    EXPECT_EQ(base.ResolveUrl(u"http://host:8080/a.htm"), u"http://host:8080/a.htm");
    EXPECT_EQ(base.ResolveUrl(u"http://[::1]:81/x.htm"), u"http://[::1]:81/x.htm");
    base.CommitUrl(u"http://host:8080/dir/a.htm");
    // GetUrlHost drops the port, yet addresses resolved after the commit carry it, so the base has
    // to keep it as well.
    EXPECT_EQ(GetUrlHost(std::u16string(u"http://host:8080/dir/a.htm")), u"host");
    EXPECT_EQ(base.ResolveUrl(u"b.htm"), u"http://host:8080/dir/b.htm");
    EXPECT_EQ(base.ResolveUrl(u"/c.htm"), u"http://host:8080/c.htm");
}
