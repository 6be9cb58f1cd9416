// The cookie store: cookies from Set-Cookie headers, each cookie's text in a file of its
// own in the cache directory, the list of them saved as "vorna.coo", and the Cookie
// header built for each request. User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCookie {
  public:
    CCookie() = default;
    CCookie(std::u16string file, std::u16string path, std::u16string domain, std::u16string name,
            uint32_t persistent)
        : m_strFile(std::move(file)), m_strPath(std::move(path)), m_strDomain(std::move(domain)),
          m_strName(std::move(name)), m_bPersistent(persistent) {}
    virtual ~CCookie() = default;

    std::u16string m_strFile;   // full path of the file holding NAME=VALUE
    std::u16string m_strPath;   // the path the cookie applies to
    std::u16string m_strDomain; // the host or domain it applies to
    std::u16string m_strName;
    uint32_t m_bPersistent = 0; // 1 when the Set-Cookie value carried an expiry attribute
};

inline constexpr char16_t kCookieStoreFileName[] = u"vorna.coo";
// Longest Set-Cookie value handled; longer ones are ignored.
inline constexpr std::size_t kMaxSetCookieBytes = 1999;
// Longest cookie text and longest Cookie header value.
inline constexpr std::size_t kMaxCookieBytes = 2000;
// The cookie count is 16 bits wide.
inline constexpr std::size_t kMaxCookieCount = 0xFFFF;

void CreateCookieStore();
// Loads the store file; files with cookie-file names in the cache folder that it does
// not name are deleted when no other program uses the folder.
void LoadCookies();
// Drops the session cookies (and their files) and writes the persistent ones.
void SaveCookies();
// With `deleteFiles` (Clear...), the emptied store file is written before the files are
// deleted; without (the close, after SaveCookies) the files stay.
void ClearCookies(bool deleteFiles);
void DeleteCookieStore();

// The Cookie header value for a request: the texts of the matching cookies, oldest
// first, joined by "; ", at most 2000 bytes. True when anything was produced.
bool BuildCookieHeader(const std::u16string& url, std::string& value);
// Stores one Set-Cookie value received for `url`. When lasting cookies are added,
// replaced or removed, the store file is written at once: the new cookie's file first,
// then the store file, then the replaced cookie's file is deleted, so that a crash at
// any moment leaves the old value or the new one.
void StoreCookie(const std::u16string& url, std::string_view value);
void RemoveMatchingCookies(const std::u16string& domain, const std::u16string& path,
                           const std::u16string& name);
void EnforceCookieLimit();

// The acceptance rule over the Set-Cookie values of one answer, in order: a value equal
// to the previously accepted one ends the answer's cookies; with ConfirmAccept on, a
// host other than the confirmed one is asked about (string 116, Yes accepts).
void AcceptCookies(const std::u16string& url, const std::vector<std::string>& setCookieValues);

// True when a request for `requestPath` (without its query) lies at or below `cookiePath`:
// the two are equal, or the cookie path is a leading part of the request path that ends
// at a "/" of either ("/admin" covers "/admin/x" but not "/administrator" or
// "/public/admin/"). Case-sensitive.
bool CookiePathMatches(std::u16string_view requestPath, std::u16string_view cookiePath);
// True when `host` lies in `domain`: equal, or ending in it at a dot boundary (or the
// domain starts with a dot). Case-sensitive.
bool CookieDomainMatches(std::u16string_view host, std::u16string_view domain);

// The cookies in order, for display and tests; empty when no store exists.
const std::vector<std::unique_ptr<CCookie>>& GetCookies();
uint16_t GetCookieCount();
bool CookieStoreExists();
