// The settings record: every option, named by its registry value name, with the
// run-time proxy values. Filled from the registry at start-up, written back at exit.
#pragma once
#include <cstdint>
#include <string>

struct CSettings {
    uint32_t Splash = 1;
    uint32_t ToolBar = 1;
    uint32_t MenuBar = 1;
    uint32_t Verbose = 0;
    uint32_t LoadImages = 1;
    uint32_t MaintainHistory = 1;
    uint32_t MaintainLocal = 0;
    uint32_t MaintainRemote = 1;
    uint32_t ConfirmDelete = 1;
    uint32_t EnableCache = 1;
    uint32_t UseProxy = 0;
    uint16_t ProxyPort = 80;
    uint32_t CacheSize = 512000; // "Cache Size", bytes
    uint32_t AcceptAlways = 0;
    uint32_t ConfirmAccept = 0;
    uint16_t MaxCookies = 100;
    uint16_t MaxHistory = 50;
    uint16_t MaxFavorites = 20;
    uint16_t TimeOut = 20; // seconds
    std::u16string CachePath;
    std::u16string Start;

    // Secure pages (values of our own, see app/secure_settings.cpp).
    uint32_t SecureHttp = 0;     // 1: https addresses are fetched, verified
    std::u16string SecureCaFile; // device path of extra trusted authorities (PEM)

    // The most bytes one page and one inline image may grow to (values of our own, see
    // app/size_limits.h).
    uint32_t MaxPageSize = 64u << 20;
    uint32_t MaxImageSize = 16u << 20;

    // Run-time proxy values kept elsewhere than under the program key.
    std::u16string ProxyAddress = u"0.0.0.0";
    std::u16string ProxyUser;
    std::u16string ProxyPassword;
    std::string ProxyAuthorization; // one header line, 8-bit

    // Auto-load options of the session (not stored).
    uint32_t UseMetaRefresh = 1;
    uint32_t RefreshPeriod = 10;
    uint32_t NotifyAcoustically = 1;
};

// The application-wide record.
extern CSettings g_settings;

// Longest text a stored string value holds (260-byte buffer with terminator).
constexpr std::size_t kMaxSettingChars = 129;

// Sets every option to its start-up default (not the stored values).
void SetDefaultSettings();
// Reads the stored values over the defaults; writes missing ones back.
void LoadSettings();
// Writes every option; does nothing unless LoadSettings ran.
void SaveSettings();
bool SettingsLoaded();

// The name under which the proxy's login is kept.
constexpr std::u16string_view kProxyRealm = u"Proxy";

// Saved credentials under a realm name alone: the proxy's login (kProxyRealm), and the
// servers' logins that older versions saved before they were bound to a site.
void ReadCredentials(std::u16string_view realm, std::u16string& user, std::u16string& password);
void WriteCredentials(std::u16string_view realm, std::u16string_view user,
                      std::u16string_view password);

// A server's saved login, bound to the realm and to the site ("http://host:port") it was
// typed for: kept below the realm's key, in a sub-key named by the site. Read answers
// false (and empty texts) when that site has none.
bool ReadSiteCredentials(std::u16string_view realm, std::u16string_view site, std::u16string& user,
                         std::u16string& password);
void WriteSiteCredentials(std::u16string_view realm, std::u16string_view site,
                          std::u16string_view user, std::u16string_view password);
// True when an older version saved a login for a server's realm without its site. The
// proxy's own login, which shares the name "Proxy", never counts as one.
bool HasUnboundCredentials(std::u16string_view realm);
// Moves that login to `site`: from then on it is offered there and nowhere else.
bool BindCredentials(std::u16string_view realm, std::u16string_view site);

// "Proxy-Authorization: Basic <base64 of user:password>" from the settings.
void BuildProxyAuthorization();
