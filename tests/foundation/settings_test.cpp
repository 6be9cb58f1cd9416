/*
 * Checks how program settings and saved credentials travel between a registry file and the global
 * g_settings. A test builds a TempEnvironment first, puts values into its registry, runs the load
 * sequence, then compares g_settings or the text of the registry file. Because g_settings is
 * shared by the tests, the loading ones reset it to defaults before they load. The later tests
 * cover the choice of cache folder and user names and passwords kept per realm, including a
 * password that cannot be protected.
 */
#include "app/settings.h"
#include "app/wavelark_app.h"
#include "platform/registry.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The credential tests spell out subkeys of this path in full, so a change here has to be made
// there too.
const char16_t kProgramKey[] = u"Software\\Vorna Development\\Wavelark";

// Creates the program key, then fills g_settings in rising priority: built-in defaults, the cache
// folder found on disk, the start page, and last whatever the registry holds. LoadSettings has to
// come last, or the earlier steps would overwrite stored values such as CachePath.
void StartLikeTheApplication() {
    RegKey key = nullptr;
    RegOpenKey(RegRoot::CurrentUser, kProgramKey, true, &key);
    RegCloseKey(key);
    SetDefaultSettings();
    FindCacheDirectory();
    g_settings.Start = u"about:info";
    LoadSettings();
}

void SetDword(const char16_t* name, uint32_t value) {
    RegKey key = nullptr;
    RegOpenKey(RegRoot::CurrentUser, kProgramKey, true, &key);
    RegSetValue(key, name, REG_DWORD, &value, 4);
    RegCloseKey(key);
}

// The size passed on is in bytes and counts the terminating null: 130 characters give (130 + 1) *
// 2 = 262 bytes.
void SetString(const char16_t* name, const std::u16string& text) {
    RegKey key = nullptr;
    RegOpenKey(RegRoot::CurrentUser, kProgramKey, true, &key);
    RegSetValue(key, name, REG_SZ, text.c_str(), uint32_t((text.size() + 1) * 2));
    RegCloseKey(key);
}

} // namespace

TEST(Settings, FirstStartWritesEveryDefault) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    StartLikeTheApplication();
    std::string file = env.ReadFile(env.Registry());
    // The dword values are eight hex digits, so ProxyPort 00000050 is 80, Cache Size 0007d000 is
    // 512000 and MaxCookies 00000064 is 100.
    const char* expected[] = {
        "\"Splash\"=dword:00000001",        "\"ToolBar\"=dword:00000001",
        "\"MenuBar\"=dword:00000001",       "\"Verbose\"=dword:00000000",
        "\"LoadImages\"=dword:00000001",    "\"MaintainHistory\"=dword:00000001",
        "\"MaintainLocal\"=dword:00000000", "\"MaintainRemote\"=dword:00000001",
        "\"ConfirmDelete\"=dword:00000001", "\"EnableCache\"=dword:00000001",
        "\"UseProxy\"=dword:00000000",      "\"ProxyPort\"=dword:00000050",
        "\"Cache Size\"=dword:0007d000",    "\"AcceptAlways\"=dword:00000000",
        "\"ConfirmAccept\"=dword:00000000", "\"MaxCookies\"=dword:00000064",
        "\"MaxHistory\"=dword:00000032",    "\"MaxFavorites\"=dword:00000014",
        "\"TimeOut\"=dword:00000014",       "\"CachePath\"=\"\\\\Temp\\\\\"",
        "\"Start\"=\"about:info\"",
    };
    // Each line is searched for separately, so the order in which settings are written does not
    // matter.
    for (const char* line : expected)
        EXPECT_NE(file.find(line), std::string::npos) << line;
    // "Og==" is the Base64 form of a lone colon: an empty user name and an empty password joined
    // by ":".
    EXPECT_EQ(g_settings.ProxyAuthorization, "Proxy-Authorization: Basic Og==");
}

TEST(Settings, StoredValuesReplaceDefaults) {
    TempEnvironment env;
    SetDword(u"ProxyPort", 65616); // low 16 bits: 80
    SetDword(u"MaxHistory", 7);
    SetDword(u"ConfirmDelete", 0);
    // At 130 characters this start page is not accepted, and the expectation below is the
    // about:info set before loading.
    SetString(u"Start", std::u16string(130, u's'));
    SetString(u"CachePath", u"\\Stored\\");
    {
        RegKey key = nullptr;
        RegOpenKey(RegRoot::CurrentUser, kProgramKey, true, &key);
        // Two bytes under a REG_DWORD type, which needs four. The value 1 differs from the default
        // 0, so the check on Verbose would notice if it were taken.
        uint8_t wrong[2] = {1, 0};
        RegSetValue(key, u"Verbose", REG_DWORD, wrong, 2);
        uint8_t big[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        RegSetValue(key, u"LoadImages", REG_BINARY, big, 8);
        RegCloseKey(key);
        // The proxy address comes from a host entry under the LocalMachine root, not from the
        // program key. Its four bytes are read in order: C0 A8 00 01 becomes 192.168.0.1.
        RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\Gatehop", true, &key);
        uint8_t ip[4] = {0xC0, 0xA8, 0x00, 0x01};
        RegSetValue(key, u"Ipaddr", REG_BINARY, ip, 4);
        RegCloseKey(key);
    }
    StartLikeTheApplication();
    EXPECT_EQ(g_settings.ProxyPort, 80);
    EXPECT_EQ(g_settings.MaxHistory, 7);
    EXPECT_EQ(g_settings.ConfirmDelete, 0u);
    EXPECT_EQ(g_settings.Verbose, 0u);    // wrong size: default
    EXPECT_EQ(g_settings.LoadImages, 1u); // too large: default
    EXPECT_EQ(g_settings.Start, u"about:info");
    EXPECT_EQ(g_settings.CachePath, u"\\Stored\\");
    EXPECT_EQ(g_settings.ProxyAddress, u"192.168.0.1");
    // The defaults were written back over the bad values.
    std::string file = env.ReadFile(env.Registry());
    EXPECT_NE(file.find("\"Start\"=\"about:info\""), std::string::npos);
    EXPECT_NE(file.find("\"LoadImages\"=dword:00000001"), std::string::npos);
}

// Each row loads the limits, sets MaxPageSize to setPage and saves. A limit is written if it was
// stored before or was changed in the session: 300000 comes back as 000493e0, and 1000000 with
// nothing stored appears as 000f4240. With nothing stored and no change, the name must be absent.
TEST(Settings, SizeLimitsOfPagesAndImages) {
    struct Case {
        const char* name;
        // Signed 64-bit, so that -1 stays distinct from every 32-bit value that can be stored,
        // zero included.
        int64_t storedPage, storedImage; // -1: not stored
        uint32_t page, image;            // the values in force after loading
        uint32_t setPage;                // what the session changes MaxPageSize to
        const char* savedPage;           // the line saved, or null when none is written
    } cases[] = {
        {"nothing stored", -1, -1, 64u << 20, 16u << 20, 64u << 20, nullptr},
        {"both stored", 300000, 70000, 300000, 70000, 300000, "\"MaxPageSize\"=dword:000493e0"},
        {"zero keeps the default", 0, 0, 64u << 20, 16u << 20, 64u << 20,
         "\"MaxPageSize\"=dword:04000000"},
        {"changed in the session", -1, -1, 64u << 20, 16u << 20, 1000000,
         "\"MaxPageSize\"=dword:000f4240"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempEnvironment env;
        if (c.storedPage >= 0)
            SetDword(u"MaxPageSize", static_cast<uint32_t>(c.storedPage));
        if (c.storedImage >= 0)
            SetDword(u"MaxImageSize", static_cast<uint32_t>(c.storedImage));
        StartLikeTheApplication();
        EXPECT_EQ(g_settings.MaxPageSize, c.page);
        EXPECT_EQ(g_settings.MaxImageSize, c.image);
        // In the first three rows this assigns the value already in force, so only the last row is
        // a real change.
        g_settings.MaxPageSize = c.setPage;
        SaveSettings();
        std::string file = env.ReadFile(env.Registry());
        if (c.savedPage)
            EXPECT_NE(file.find(c.savedPage), std::string::npos) << file;
        else
            EXPECT_EQ(file.find("MaxPageSize"), std::string::npos);
        // A limit the file never held is not written either.
        EXPECT_EQ(file.find("MaxImageSize") != std::string::npos, c.storedImage >= 0);
    }
}

// "Temporary Internet Files" wins over "Temp" when both exist, and a plain file with a similar
// name is passed over because only folders count. The expected paths are relative to the
// environment's root, use backslashes and end in one.
TEST(Settings, CacheDirectorySearch) {
    struct Case {
        std::vector<std::string> dirs, files;
        std::u16string expected;
    } cases[] = {
        {{"Temp"}, {}, u"\\Temp\\"},
        {{"Temp", "Temporary Internet Files"}, {}, u"\\Temporary Internet Files\\"},
        {{"Temp"}, {"Temp Internet.txt"}, u"\\Temp\\"},
        {{}, {}, u"\\cache\\wavelark\\"}, // the user's cache folder under the root
    };
    for (const auto& c : cases) {
        TempEnvironment env;
        for (const auto& d : c.dirs)
            std::filesystem::create_directories(env.Root() + "/" + d);
        for (const auto& f : c.files)
            env.WriteFile(env.Root() + "/" + f, "x");
        // Has to be set before the search, which falls back to this folder when the root holds no
        // suitable one.
        setenv("XDG_CACHE_HOME", (env.Root() + "/cache").c_str(), 1);
        FindCacheDirectory();
        EXPECT_EQ(g_settings.CachePath, c.expected);
    }
    // With no folder under the root and a cache folder that cannot be expressed relative to it,
    // the result is the root itself.
    TempEnvironment outside; // its cache folder lies outside the device root
    FindCacheDirectory();
    EXPECT_EQ(g_settings.CachePath, u"\\");
}

// Neither the program key is created nor LoadSettings called here, so saving must not even create
// the registry file.
TEST(Settings, SaveWritesNothingBeforeLoad) {
    TempEnvironment env;
    SetDefaultSettings();
    SaveSettings();
    EXPECT_FALSE(std::filesystem::exists(env.Registry()));
}

TEST(Settings, CredentialsPerRealm) {
    TempEnvironment env;
    WriteCredentials(u"Members", u"ann", u"pa55");
    std::u16string user, pass;
    ReadCredentials(u"Members", user, pass);
    EXPECT_EQ(user, u"ann");
    EXPECT_EQ(pass, u"pa55");
    // The password must be readable through ReadCredentials yet not appear as plain text in the
    // file.
    EXPECT_EQ(env.ReadFile(env.Registry()).find("pa55"), std::string::npos);
    // The strings still hold ann and pa55 from the read above, so this shows that an unknown realm
    // clears them.
    ReadCredentials(u"Other", user, pass);
    EXPECT_TRUE(user.empty() && pass.empty());
    // A challenge without quotes has the empty realm: the credentials key itself.
    WriteCredentials(u"", u"anon", u"pw0");
    ReadCredentials(u"", user, pass);
    EXPECT_EQ(user, u"anon");
    EXPECT_EQ(pass, u"pw0");
    // Writing the empty realm must leave the realms stored beneath its key untouched.
    ReadCredentials(u"Members", user, pass);
    EXPECT_EQ(user, u"ann");

    // A plain-text password is still read; one that is neither plain text nor our form
    // gives an empty password.
    RegKey key = nullptr;
    RegOpenKey(RegRoot::CurrentUser, u"Software\\Vorna Development\\Wavelark\\Auth\\Old", true,
               &key);
    // Arrays rather than pointers, so that sizeof gives the byte count with the terminating null:
    // 8 for "bob", 12 for "plain".
    const char16_t user2[] = u"bob", pass2[] = u"plain";
    RegSetValue(key, u"User", REG_SZ, user2, sizeof user2);
    RegSetValue(key, u"Pass", REG_SZ, pass2, sizeof pass2);
    RegCloseKey(key);
    ReadCredentials(u"Old", user, pass);
    EXPECT_EQ(user, u"bob");
    EXPECT_EQ(pass, u"plain");
    RegOpenKey(RegRoot::CurrentUser, u"Software\\Vorna Development\\Wavelark\\Auth\\Old", true,
               &key);
    uint8_t junk[] = {1, 2, 3};
    // Replaces only the password; the user name stored earlier must still be returned.
    RegSetValue(key, u"Pass", REG_BINARY, junk, 3);
    RegCloseKey(key);
    ReadCredentials(u"Old", user, pass);
    EXPECT_EQ(user, u"bob");
    EXPECT_EQ(pass, u"");

    // The proxy realm holds the proxy credentials and builds the header.
    SetDefaultSettings();
    // Written before LoadSettings, which picks the pair up. The expected header carries the Base64
    // form of "user:pw".
    WriteCredentials(u"Proxy", u"user", u"pw");
    LoadSettings();
    EXPECT_EQ(g_settings.ProxyUser, u"user");
    EXPECT_EQ(g_settings.ProxyAuthorization, "Proxy-Authorization: Basic dXNlcjpwdw==");
}

TEST(Settings, APasswordIsNeverDeletedBecauseNoKeyCanBeMade) {
    TempEnvironment env;
    // Only a password is stored at first, so the user name bob read back later can only come from
    // WriteCredentials.
    RegKey key = nullptr;
    RegOpenKey(RegRoot::CurrentUser, u"Software\\Vorna Development\\Wavelark\\Auth\\Old", true,
               &key);
    const char16_t pass[] = u"saved";
    RegSetValue(key, u"Pass", REG_SZ, pass, sizeof pass);
    RegCloseKey(key);
    // A key file that cannot be read or made: protection fails.
    std::filesystem::create_directories(env.Dir() + "/secret.key");
    // The user name is updated although the password cannot be: the old password stays, and the
    // new one must not reach the file in plain text.
    WriteCredentials(u"Old", u"bob", u"new");
    std::u16string user, password;
    ReadCredentials(u"Old", user, password);
    EXPECT_EQ(user, u"bob");
    EXPECT_EQ(password, u"saved");
    EXPECT_EQ(env.ReadFile(env.Registry()).find("new"), std::string::npos);
}
