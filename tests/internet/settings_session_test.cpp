// The session made from the settings, the proxy address check, the realm of a
// challenge, the Basic header and the string each status code or error shows.
#include "internet_fixture.h"

#include "app/session.h"
#include "app/settings.h"
#include "nav/auth.h"
#include "nav/status.h"
#include "res/strings.h"

namespace {

using SessionSettingsTest = InternetTest;

TEST_F(SessionSettingsTest, SessionFollowsTheProxySettings) {
    SetDefaultSettings();
    g_settings.UseProxy = 1;
    g_settings.ProxyPort = 8080;
    g_settings.TimeOut = 20;
    auto proxied = MakeWavelarkSession();
    ASSERT_TRUE(proxied);
    EXPECT_EQ(proxied->GetAccessType(), INTERNET_OPEN_TYPE_PROXY);
    EXPECT_EQ(proxied->GetProxyName(), u"Gatehop:8080");
    EXPECT_EQ(proxied->GetAgent(), u"Wavelark");
    uint32_t timeout = 0;
    proxied->QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
    EXPECT_EQ(timeout, 20000u);

    g_settings.UseProxy = 0;
    g_settings.TimeOut = 7;
    auto direct = MakeWavelarkSession();
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->GetAccessType(), INTERNET_OPEN_TYPE_PRECONFIG);
    EXPECT_EQ(direct->GetProxyName(), u"");
    direct->QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
    EXPECT_EQ(timeout, 7000u);

    EXPECT_TRUE(CreateInternetSession());
    EXPECT_NE(GetInternetSession(), nullptr);
    CloseInternetSession();
    EXPECT_EQ(GetInternetSession(), nullptr);
    SetDefaultSettings();
}

struct AddressCase {
    std::u16string text;
    bool ok;
    std::vector<uint8_t> bytes;
};

TEST_F(SessionSettingsTest, ProxyAddressNumbers) {
    const AddressCase cases[] = {
        {u"10.0.0.1", true, {10, 0, 0, 1}},
        {u"10.0.0.300", true, {10, 0, 0, 44}},
        {u" 192. 168.\t0. 1", true, {192, 168, 0, 1}},
        {u"1.2.3.4.5 trailing", true, {1, 2, 3, 4}},
        {u"1.2.3.4junk", true, {1, 2, 3, 4}},
        {u"-1.2.3.4", true, {255, 2, 3, 4}},
        {u"99999999999999999999.0.0.1", true, {}}, // accepted; bytes not checked
        {u"proxy.example", false, {}},
        {u"1.2.3", false, {}},
        {u"1..2.3", false, {}},
        {u"1 .2.3.4", false, {}},
        {u"", false, {}},
    };
    for (const auto& c : cases) {
        uint8_t bytes[4] = {};
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseProxyAddress(c.text, bytes), c.ok);
        if (c.ok && !c.bytes.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), c.bytes);
        }
    }
}

struct RealmCase {
    const char* challenge;
    const char* realm;
};

TEST_F(SessionSettingsTest, RealmOfAChallenge) {
    const RealmCase cases[] = {
        {"Basic realm=\"Members only\"", "Members only"},
        {"Basic realm=Members", ""},
        {"Basic realm=\"open ended", "open ended"},
        {"Digest realm=\"a\", nonce=\"b\"", "a"},
        {"\"\"", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealmFromChallenge(c.challenge), c.realm) << c.challenge;
}

TEST_F(SessionSettingsTest, BasicHeaderLines) {
    EXPECT_EQ(BuildAuthorizationHeader("", ""), "Authorization: Basic Og==");
    EXPECT_EQ(BuildAuthorizationHeader("Aladdin", "open sesame"),
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    std::string longHeader = BuildAuthorizationHeader(std::string(259, 'u'), std::string(259, 'p'));
    EXPECT_EQ(longHeader.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(longHeader.size(), std::string("Authorization: Basic ").size() + 4 * 173);
}

struct StatusCase {
    uint32_t code;
    unsigned stringId;
};

TEST_F(SessionSettingsTest, StringForEveryCodeAndRange) {
    const StatusCase cases[] = {
        {10, 1},        {11, 2},        {20, 3},        {21, 4},        {30, 5},
        {31, 6},        {40, 7},        {41, 8},        {50, 9},        {51, 10},
        {60, 11},       {70, 12},       {100, 13},      {110, 14},      {0, 0},
        {12, 0},        {101, 0},       {12000, 0},     {12001, 12001}, {12002, 12002},
        {12007, 12007}, {12029, 12029}, {12031, 12031}, {12033, 12033}, {12034, 12034},
        {12036, 12036}, {12109, 12036}, {12110, 12110}, {12149, 12110}, {12150, 12150},
        {12152, 12150}, {12156, 12150}, {12199, 12150}, {12200, 12200}, {12201, 12201},
        {12202, 12202}, {12203, 12203}, {12204, 12150}, {99999, 12150},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusStringFor(c.code), c.stringId) << c.code;
        if (c.stringId) {
            EXPECT_TRUE(HasStringResource(c.stringId)) << c.stringId;
        }
    }
}

} // namespace
