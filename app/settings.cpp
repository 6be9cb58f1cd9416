// The settings record and its registry form; saved credentials per realm.
#include "app/settings.h"

#include "app/secure_settings.h"
#include "app/size_limits.h"
#include "nav/base64.h"
#include "platform/registry.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "res/strings.h"

#include <cstdio>
#include <cstring>
#include <vector>

CSettings g_settings;

namespace {

// Set as the last step of LoadSettings and cleared by SetDefaultSettings. SaveSettings tests it,
// so that bare defaults do not overwrite stored values.
bool g_loaded = false;

// 260-byte buffers hold 129 UTF-16 characters and the terminator.
constexpr uint32_t kStringBufferBytes = 260;

// One row ties a registry value name to a field of CSettings. Exactly one of the two member
// pointers is set, by the width of the field; Get and Set test only wide, so a row with both null
// would go through a null member pointer.
struct NumericSetting {
    const char16_t* name;
    uint32_t CSettings::*wide;
    uint16_t CSettings::*narrow;
};

// In the order LoadSettings reads them.
const NumericSetting kNumeric[] = {
    {u"Splash", &CSettings::Splash, nullptr},
    {u"ToolBar", &CSettings::ToolBar, nullptr},
    {u"MenuBar", &CSettings::MenuBar, nullptr},
    {u"Verbose", &CSettings::Verbose, nullptr},
    {u"LoadImages", &CSettings::LoadImages, nullptr},
    {u"MaintainHistory", &CSettings::MaintainHistory, nullptr},
    {u"MaintainLocal", &CSettings::MaintainLocal, nullptr},
    {u"MaintainRemote", &CSettings::MaintainRemote, nullptr},
    {u"ConfirmDelete", &CSettings::ConfirmDelete, nullptr},
    {u"EnableCache", &CSettings::EnableCache, nullptr},
    {u"UseProxy", &CSettings::UseProxy, nullptr},
    {u"ProxyPort", nullptr, &CSettings::ProxyPort},
    {u"Cache Size", &CSettings::CacheSize, nullptr},
    {u"AcceptAlways", &CSettings::AcceptAlways, nullptr},
    {u"ConfirmAccept", &CSettings::ConfirmAccept, nullptr},
    {u"MaxCookies", nullptr, &CSettings::MaxCookies},
    {u"MaxHistory", nullptr, &CSettings::MaxHistory},
    {u"MaxFavorites", nullptr, &CSettings::MaxFavorites},
    {u"TimeOut", nullptr, &CSettings::TimeOut},
};

// Widens 16-bit fields, so that every numeric option has the same DWORD form in the registry.
uint32_t Get(const NumericSetting& s) {
    return s.wide ? g_settings.*s.wide : g_settings.*s.narrow;
}

// A 16-bit field keeps the low half only: a stored 65616 (0x10050) becomes 80.
void Set(const NumericSetting& s, uint32_t value) {
    if (s.wide)
        g_settings.*s.wide = value;
    else
        g_settings.*s.narrow = static_cast<uint16_t>(value & 0xFFFF);
}

// Lays the bytes out lowest first, whatever the byte order of the machine: 512000 (0x0007D000) is
// stored as 00 D0 07 00. LoadSettings joins them in the same order.
void WriteDword(RegKey key, const char16_t* name, uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    RegSetValue(key, name, REG_DWORD, bytes, 4);
}

// A REG_SZ with its terminator; text beyond 129 characters is cut so that the value
// still fits the buffer it is read back into.
void WriteString(RegKey key, const char16_t* name, const std::u16string& text) {
    std::u16string stored = text.substr(0, kMaxSettingChars);
    // The size is in bytes and includes the terminator: 129 characters give 260.
    RegSetValue(key, name, REG_SZ, stored.c_str(),
                static_cast<uint32_t>((stored.size() + 1) * sizeof(char16_t)));
}

// Reads a REG_SZ into a 260-byte buffer; false when missing or too large.
bool ReadString(RegKey key, const char16_t* name, std::u16string& text) {
    char16_t buffer[kStringBufferBytes / 2] = {};
    uint32_t size = kStringBufferBytes;
    // On failure text is left as it was, so callers decide on the fallback themselves.
    if (RegQueryValue(key, name, nullptr, buffer, &size) != REG_OK)
        return false;
    // A stored string need not end in a zero; forcing one limits the result to 129 characters.
    buffer[kStringBufferBytes / 2 - 1] = 0;
    // From bytes to characters. The scan ends at this count or at the first zero, whichever comes
    // first.
    std::size_t units = size / 2;
    std::size_t len = 0;
    while (len < units && buffer[len])
        ++len;
    text.assign(buffer, len);
    return true;
}

std::u16string Key(unsigned id) {
    return LoadStringResource(id);
}

} // namespace

// Replaces the whole record, including the run-time proxy values and the auto-load options.
// CachePath and Start are empty afterwards, so InitInstance fills them before it calls
// LoadSettings.
void SetDefaultSettings() {
    g_settings = CSettings{};
    g_loaded = false;
}

bool SettingsLoaded() {
    return g_loaded;
}

// Call again whenever ProxyUser or ProxyPassword changes, as nothing else refreshes the header.
// "user" and "pass" give "Proxy-Authorization: Basic dXNlcjpwYXNz". With both empty the colon
// alone is still encoded, so the line is not empty once this has run.
void BuildProxyAuthorization() {
    std::u16string credentials = g_settings.ProxyUser + u":" + g_settings.ProxyPassword;
    CBase64 coder;
    coder.EncodeText(credentials.c_str());
    g_settings.ProxyAuthorization = std::string("Proxy-Authorization: Basic ") + coder.GetText();
}

void LoadSettings() {
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, Key(IDS_PROGRAM_KEY), false, &key) == REG_OK) {
        for (const auto& s : kNumeric) {
            uint8_t bytes[4];
            uint32_t current = Get(s);
            std::memcpy(bytes, &current, 4);
            uint32_t size = 4;
            long rc = RegQueryValue(key, s.name, nullptr, bytes, &size);
            if (rc != REG_OK || size != 4) {
                WriteDword(key, s.name, current);
                continue;
            }
            Set(s, static_cast<uint32_t>(bytes[0]) | (bytes[1] << 8) | (bytes[2] << 16) |
                       (static_cast<uint32_t>(bytes[3]) << 24));
        }
        std::u16string text;
        if (ReadString(key, u"CachePath", text))
            g_settings.CachePath = text;
        else
            WriteString(key, u"CachePath", g_settings.CachePath);
        if (ReadString(key, u"Start", text))
            g_settings.Start = text;
        else
            WriteString(key, u"Start", g_settings.Start);
        LoadSecureSettings(key);
        LoadSizeLimits(key);
        RegCloseKey(key);
    }

    RegKey hosts = nullptr;
    if (RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\Gatehop", false, &hosts) ==
        REG_OK) {
        uint8_t ip[4];
        uint32_t size = 4;
        if (RegQueryValue(hosts, u"Ipaddr", nullptr, ip, &size) == REG_OK && size == 4) {
            g_settings.ProxyAddress = FormatWide(u"%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
        }
        RegCloseKey(hosts);
    }

    ReadCredentials(kProxyRealm, g_settings.ProxyUser, g_settings.ProxyPassword);
    BuildProxyAuthorization();
    g_loaded = true;
}

void SaveSettings() {
    if (!g_loaded)
        return;
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, Key(IDS_PROGRAM_KEY), false, &key) != REG_OK)
        return;
    for (const auto& s : kNumeric)
        WriteDword(key, s.name, Get(s));
    WriteString(key, u"CachePath", g_settings.CachePath);
    WriteString(key, u"Start", g_settings.Start);
    SaveSecureSettings(key);
    SaveSizeLimits(key);
    RegCloseKey(key);
    if (!g_settings.ProxyAuthorization.empty())
        WriteCredentials(kProxyRealm, g_settings.ProxyUser, g_settings.ProxyPassword);
}

namespace {

// The credentials key's sub-key `path`: a realm, or a realm and the site its login is for.
std::u16string LoginPath(std::u16string_view realm, std::u16string_view site) {
    if (site.empty())
        return std::u16string(realm);
    // An empty realm names the credentials key itself, so its sites sit right below it.
    return realm.empty() ? std::u16string(site)
                         : std::u16string(realm) + u"\\" + std::u16string(site);
}

void ReadLogin(std::u16string_view path, std::u16string& user, std::u16string& password) {
    user.clear();
    password.clear();
    RegKey auth = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, Key(IDS_AUTH_KEY), true, &auth) != REG_OK)
        return;
    RegKey realmKey = nullptr;
    // An empty realm (a challenge without quotes) names the credentials key itself.
    if (RegOpenSubKey(auth, path, false, &realmKey) != REG_OK) {
        RegCloseKey(auth);
        return;
    }
    if (!ReadString(realmKey, u"User", user))
        user.clear();

    // The protected form carries a header, a nonce and a tag besides the text.
    uint8_t pass[1024];
    uint32_t size = sizeof pass;
    uint32_t type = 0;
    if (RegQueryValue(realmKey, u"Pass", &type, pass, &size) == REG_OK) {
        if (type == REG_BINARY) {
            // The protected form; anything we cannot unprotect leaves the password empty.
            if (!UnprotectSecret(pass, size, password) || password.size() > kMaxSettingChars)
                password.clear();
        } else if (type == REG_SZ) {
            ReadString(realmKey, u"Pass", password);
        }
    }
    RegCloseKey(realmKey);
    RegCloseKey(auth);
}

void WriteLogin(std::u16string_view path, std::u16string_view user, std::u16string_view password) {
    RegKey auth = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, Key(IDS_AUTH_KEY), true, &auth) != REG_OK)
        return;
    RegKey realmKey = nullptr;
    if (RegOpenSubKey(auth, path, true, &realmKey) == REG_OK) {
        WriteString(realmKey, u"User", std::u16string(user));
        std::vector<uint8_t> protectedPass = ProtectSecret(password.substr(0, kMaxSettingChars));
        // Without a key the password is not stored at all rather than in the clear; a
        // password saved before stays as it was.
        if (!protectedPass.empty())
            RegSetValue(realmKey, u"Pass", REG_BINARY, protectedPass.data(),
                        static_cast<uint32_t>(protectedPass.size()));
        RegCloseKey(realmKey);
    }
    RegCloseKey(auth);
}

// True when the key holds a login of its own (a "User" or a "Pass" value), not only the
// sites below it.
bool HoldsLogin(RegKey key) {
    uint32_t size = 0;
    return RegQueryValue(key, u"User", nullptr, nullptr, &size) != REG_NOT_FOUND ||
           RegQueryValue(key, u"Pass", nullptr, nullptr, &size) != REG_NOT_FOUND;
}

bool IsProxyRealm(std::u16string_view realm) {
    return EqualsNoCase(realm, kProxyRealm);
}

} // namespace

void ReadCredentials(std::u16string_view realm, std::u16string& user, std::u16string& password) {
    ReadLogin(realm, user, password);
}

void WriteCredentials(std::u16string_view realm, std::u16string_view user,
                      std::u16string_view password) {
    WriteLogin(realm, user, password);
}

bool ReadSiteCredentials(std::u16string_view realm, std::u16string_view site, std::u16string& user,
                         std::u16string& password) {
    user.clear();
    password.clear();
    if (site.empty())
        return false;
    RegKey auth = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, Key(IDS_AUTH_KEY), true, &auth) != REG_OK)
        return false;
    RegKey key = nullptr;
    bool found = RegOpenSubKey(auth, LoginPath(realm, site), false, &key) == REG_OK;
    if (found) {
        found = HoldsLogin(key);
        RegCloseKey(key);
    }
    RegCloseKey(auth);
    if (found)
        ReadLogin(LoginPath(realm, site), user, password);
    return found;
}

void WriteSiteCredentials(std::u16string_view realm, std::u16string_view site,
                          std::u16string_view user, std::u16string_view password) {
    if (!site.empty())
        WriteLogin(LoginPath(realm, site), user, password);
}

bool HasUnboundCredentials(std::u16string_view realm) {
    if (IsProxyRealm(realm))
        return false; // that entry is the proxy's own login
    RegKey auth = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, Key(IDS_AUTH_KEY), true, &auth) != REG_OK)
        return false;
    RegKey key = nullptr;
    bool found = RegOpenSubKey(auth, realm, false, &key) == REG_OK;
    if (found) {
        found = HoldsLogin(key);
        RegCloseKey(key);
    }
    RegCloseKey(auth);
    return found;
}

bool BindCredentials(std::u16string_view realm, std::u16string_view site) {
    if (site.empty() || !HasUnboundCredentials(realm))
        return false;
    RegKey auth = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, Key(IDS_AUTH_KEY), true, &auth) != REG_OK)
        return false;
    RegKey from = nullptr, to = nullptr;
    bool moved = false;
    if (RegOpenSubKey(auth, realm, false, &from) == REG_OK &&
        RegOpenSubKey(auth, LoginPath(realm, site), true, &to) == REG_OK) {
        // The values move as they are stored: a protected password stays protected, and
        // one an older version kept as plain text is not lost when no key can be made.
        moved = true;
        for (const char16_t* name : {u"User", u"Pass"}) {
            uint8_t data[1024];
            uint32_t size = sizeof data;
            uint32_t type = 0;
            if (RegQueryValue(from, name, &type, data, &size) != REG_OK)
                continue;
            if (RegSetValue(to, name, type, data, size) != REG_OK)
                moved = false;
        }
        if (moved) {
            RegDeleteValue(from, u"User");
            RegDeleteValue(from, u"Pass");
        }
    }
    if (to)
        RegCloseKey(to);
    if (from)
        RegCloseKey(from);
    RegCloseKey(auth);
    return moved;
}
