// Cookies set with the Secure attribute while secure pages are on or off.
#include "store_fixture.h"

#include <string>

namespace {

class SecureCookieTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        g_settings.AcceptAlways = 1;
        CreateCookieStore();
    }
    static std::string Header(const std::u16string& url) {
        std::string value;
        BuildCookieHeader(url, value);
        return value;
    }
};

} // namespace

TEST_F(SecureCookieTest, SecureCookiesGoOnlyToHttpsWhenSecurePagesAreOn) {
    StoreCookie(u"https://a.example.com/", "S=1; path=/; Secure");
    StoreCookie(u"https://a.example.com/", "T=2; path=/; SECURE=yes");
    StoreCookie(u"https://a.example.com/", "P=3; path=/");
    StoreCookie(u"https://a.example.com/", "Q=4; path=/; insecure; x=secure");
    ASSERT_EQ(GetCookieCount(), 4);

    g_settings.SecureHttp = 1;
    EXPECT_EQ(Header(u"https://a.example.com/x"), "S=1; T=2; P=3; Q=4");
    EXPECT_EQ(Header(u"http://a.example.com/x"), "P=3; Q=4");
    // Off, the cookie store behaves as it always did: the attribute is not looked at.
    g_settings.SecureHttp = 0;
    EXPECT_EQ(Header(u"http://a.example.com/x"), "S=1; T=2; P=3; Q=4");
}

TEST_F(SecureCookieTest, TheSecureMarkSurvivesARestart) {
    g_settings.SecureHttp = 1;
    StoreCookie(u"https://a.example.com/",
                "S=1; path=/; secure; expires=Thu, 01-Jan-2099 00:00:00 GMT");
    StoreCookie(u"https://a.example.com/", "P=2; path=/; expires=Thu, 01-Jan-2099 00:00:00 GMT");
    SaveCookies();
    DeleteCookieStore();
    CreateCookieStore();
    LoadCookies();
    ASSERT_EQ(GetCookieCount(), 2);
    EXPECT_EQ(Header(u"http://a.example.com/"), "P=2");
    EXPECT_EQ(Header(u"https://a.example.com/"), "S=1; P=2");
    // The store file keeps its fixed content: the mark is in the cookie file's name.
    EXPECT_NE(GetCookies()[0]->m_strFile.find(u"s.coo"), std::u16string::npos);
    EXPECT_EQ(m_env.ReadFile(Host(GetCookies()[0]->m_strFile)), "S=1");
}
