// The cookie store: acceptance, storing, sending, loading and saving.
#include "store/cookies.h"

#include "app/app_values.h"
#include "app/settings.h"
#include "nav/url.h"
#include "platform/device_fs.h"
#include "platform/message_box.h"
#include "platform/public_suffix.h"
#include "platform/text.h"
#include "platform/url_crack.h"
#include "res/strings.h"
#include "store/cookie_archive.h"
#include "store/page_cache.h"
#include "store/store_file.h"
#include "store/store_sweep.h"

#include <algorithm>
#include <set>

namespace {
using CookieArray = std::vector<std::unique_ptr<CCookie>>;

std::unique_ptr<CookieArray> g_cookieStore;
// Files of lasting cookies gone from the array that the store file on disk may still
// name: deleted only once a store file without them is in place, so that a crash at any
// moment leaves a store file whose cookies all have their files.
std::vector<std::u16string> g_filesToDelete;

void DeleteIfPresent(const std::u16string& path) {
    // A file that cannot be deleted stays behind; the cookie is dropped all the same
    // (later names pass over the file, so it is never taken for a new cookie).
    if (DeviceFileExists(path))
        DeviceDeleteFile(path);
}

// Removes the cookie at `at`. A session cookie's file goes at once (no store file names
// it); a lasting one's once the store file no longer does. Answers whether the cookie
// was a lasting one, that is whether the store file is to be written.
bool RemoveCookieAt(std::size_t at) {
    std::unique_ptr<CCookie> cookie = std::move((*g_cookieStore)[at]);
    g_cookieStore->erase(g_cookieStore->begin() + static_cast<std::ptrdiff_t>(at));
    if (!cookie->m_bPersistent) {
        DeleteIfPresent(cookie->m_strFile);
        return false;
    }
    g_filesToDelete.push_back(std::move(cookie->m_strFile));
    return true;
}

// Writes the store file with the lasting cookies, then deletes the files of the lasting
// cookies removed since. A failed write keeps those files: the old store file still
// names them.
bool WriteStoreAndDeleteDropped() {
    CookieArray kept;
    for (const auto& cookie : *g_cookieStore)
        if (cookie->m_bPersistent)
            kept.push_back(std::make_unique<CCookie>(*cookie));
    if (!WriteStoreFile(StorePath(kCookieStoreFileName), SerializeCookieArchive(kept)))
        return false;
    for (const std::u16string& file : g_filesToDelete)
        DeleteIfPresent(file);
    g_filesToDelete.clear();
    return true;
}

bool RemoveMatchingCookiesUnsaved(const std::u16string& domain, const std::u16string& path,
                                  const std::u16string& name) {
    bool lasting = false;
    for (std::size_t i = g_cookieStore->size(); i-- > 0;) {
        const CCookie& c = *(*g_cookieStore)[i];
        if (c.m_strDomain == domain && c.m_strPath == path && c.m_strName == name)
            lasting = RemoveCookieAt(i) || lasting;
    }
    return lasting;
}

bool EnforceCookieLimitUnsaved() {
    if (g_cookieStore->empty() || g_cookieStore->size() < g_settings.MaxCookies)
        return false;
    return RemoveCookieAt(0);
}

// The request's host and path (at most 260 characters each; the path at least "/").
// The path stops before the query: "?q=1" is no part of the place a cookie belongs to.
void RequestHostAndPath(const std::u16string& url, std::u16string& host, std::u16string& path) {
    host = GetUrlHost(url, kHostChars);
    path = GetUrlPath(url, kHostChars);
    path.erase(std::min(path.find_first_of(u"?#"), path.size()));
    if (path.empty())
        path.push_back(u'/');
}

// Where an attribute `name` stands in any letter case as an attribute of its own: after
// a ";" and blanks, followed by blanks and "=". npos when it does not.
std::size_t FindAttributeNoCase(std::string_view value, std::string_view name) {
    for (std::size_t semicolon = value.find(';'); semicolon != std::string_view::npos;
         semicolon = value.find(';', semicolon + 1)) {
        std::size_t at = value.find_first_not_of(" \t", semicolon + 1);
        if (at == std::string_view::npos)
            return std::string_view::npos;
        if (!EqualsNoCaseAnsi(value.substr(at, name.size()), name))
            continue;
        std::size_t next = value.find_first_not_of(" \t", at + name.size());
        if (next != std::string_view::npos && value[next] == '=')
            return at;
    }
    return std::string_view::npos;
}

// Looks for the attribute `lower` (or, when that text is absent, `upper`) anywhere in
// the value; when a "=" follows it, `text` is what stands after that "=" up to the next
// ";" or the end. When neither spelling leads to a text, the attribute is looked for in
// any letter case where it stands as an attribute ("Path=/", "Domain=.example.com").
bool FindAttribute(std::string_view value, std::string_view lower, std::string_view upper,
                   std::string& text) {
    std::size_t at = value.find(lower);
    if (at == std::string_view::npos)
        at = value.find(upper);
    std::size_t equals = at == std::string_view::npos ? at : value.find('=', at + lower.size());
    if (equals == std::string_view::npos) {
        at = FindAttributeNoCase(value, lower);
        if (at == std::string_view::npos)
            return false;
        equals = value.find('=', at + lower.size());
    }
    std::size_t end = value.find(';', equals + 1);
    text = std::string(value.substr(
        equals + 1, end == std::string_view::npos ? std::string_view::npos : end - equals - 1));
    return true;
}

// What a Max-Age attribute asks for: nothing (absent, or not a number), a lasting
// cookie (a positive number of seconds), or the cookie's removal (zero or less).
enum class MaxAge { None, Lasting, Remove };

MaxAge MaxAgeOf(std::string_view value) {
    constexpr std::string_view name = "max-age";
    std::size_t at = FindAttributeNoCase(value, name);
    if (at == std::string_view::npos)
        return MaxAge::None;
    std::size_t equals = value.find('=', at + name.size());
    std::size_t end = value.find(';', equals + 1);
    std::string_view number = value.substr(
        equals + 1, end == std::string_view::npos ? std::string_view::npos : end - equals - 1);
    std::size_t first = number.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return MaxAge::None;
    number = number.substr(first, number.find_last_not_of(" \t") - first + 1);
    bool negative = number.front() == '-';
    std::string_view digits = number.substr(negative ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return MaxAge::None; // not a number of seconds: the attribute is passed over
    if (negative || digits.find_first_not_of('0') == std::string_view::npos)
        return MaxAge::Remove;
    return MaxAge::Lasting;
}

// A cookie that came with the Secure attribute keeps that mark in the name of its file
// ("c<time>s.coo" instead of "c<time>.coo"), so the store file keeps its fixed content
// and the mark survives a restart.
constexpr std::u16string_view kSecureEnding = u"s.coo";

bool IsSecureCookieFile(std::u16string_view file) {
    return file.size() > kSecureEnding.size() &&
           EqualsNoCase(file.substr(file.size() - kSecureEnding.size()), kSecureEnding);
}

std::u16string MakeCookieFileName(bool secure) {
    for (;;) {
        std::u16string file = MakeStoreFileName(true);
        if (!secure)
            return file;
        file.insert(file.size() - 4, 1, u's'); // before ".coo"
        if (!DeviceNameTaken(file))
            return file;
    }
}

// True when the value carries the attribute Secure (any letter case, a value after "="
// ignored).
bool HasSecureAttribute(std::string_view value) {
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        std::size_t end = value.find(';', at + 1);
        std::string_view attribute = value.substr(
            at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
        attribute = attribute.substr(0, attribute.find('='));
        std::size_t first = attribute.find_first_not_of(" \t");
        std::size_t last = attribute.find_last_not_of(" \t");
        if (first != std::string_view::npos &&
            EqualsNoCaseAnsi(attribute.substr(first, last - first + 1), "secure"))
            return true;
        at = end;
    }
    return false;
}

bool WriteCookieFile(const std::u16string& path, std::string_view text) {
    auto file = DeviceFile::Open(path, DeviceOpenMode::CreateWrite);
    if (!file)
        return false;
    bool written = file->Write(text.data(), std::min(text.size(), kMaxCookieBytes));
    written = file->Close() && written;
    if (!written)
        DeviceDeleteFile(path); // a partial text must not be sent later
    return written;
}

// Reads up to `room` bytes of a cookie file; false when it cannot be opened, when a
// symbolic link leads outside the device root, or when the text holds a control
// character (as a Set-Cookie value with one is never stored, a file with one is never
// sent: it would split the Cookie line).
bool ReadCookieFile(const std::u16string& path, std::size_t room, std::string& out) {
    out.clear();
    auto file = DeviceFile::OpenInsideRoot(path);
    if (!file)
        return false;
    char buffer[kMaxCookieBytes];
    while (room > 0) {
        long n = file->Read(buffer, std::min(room, sizeof buffer));
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
        room -= static_cast<std::size_t>(n);
    }
    return !HasControlCharacter(out);
}
} // namespace

bool CookiePathMatches(std::u16string_view requestPath, std::u16string_view cookiePath) {
    // Stores of earlier runs may hold a path with its query: the query is not compared.
    cookiePath = cookiePath.substr(0, std::min(cookiePath.find_first_of(u"?#"), cookiePath.size()));
    if (requestPath.substr(0, cookiePath.size()) != cookiePath)
        return false;
    return requestPath.size() == cookiePath.size() ||
           (!cookiePath.empty() && cookiePath.back() == u'/') ||
           requestPath[cookiePath.size()] == u'/';
}

bool CookieDomainMatches(std::u16string_view host, std::u16string_view domain) {
    if (host == domain)
        return true;
    if (domain.size() >= host.size() || host.substr(host.size() - domain.size()) != domain)
        return false;
    if (!domain.empty() && domain.front() == u'.')
        return true;
    return host[host.size() - domain.size() - 1] == u'.';
}

void CreateCookieStore() {
    g_cookieStore = std::make_unique<CookieArray>();
    g_filesToDelete.clear();
}

void DeleteCookieStore() {
    g_cookieStore.reset();
    // What was not deleted is still named by the store file on disk.
    g_filesToDelete.clear();
    if (!CacheIndexExists())
        DeviceReleaseFolders();
}

void LoadCookies() {
    if (!g_cookieStore)
        return;
    const std::u16string storePath = StorePath(kCookieStoreFileName);
    std::string bytes;
    bool read = ReadStoreFile(storePath, bytes);
    // Cookie files only this store could name are known when it was read whole, or when
    // there is none at all; a damaged or unreadable one leaves every file alone.
    bool whole = !read && !DeviceNameTaken(storePath);
    if (read)
        whole = ParseCookieArchive(bytes, *g_cookieStore, kMaxCookieCount);
    // An entry naming a file anywhere but directly in the cache directory would be sent
    // as a Cookie header and deleted at Clear: it is dropped, its file left alone.
    std::erase_if(*g_cookieStore,
                  [](const auto& cookie) { return !IsInCacheDirectory(cookie->m_strFile); });
    // Files of session cookies, and of cookies of runs killed before they saved the
    // store, belong to nothing now.
    std::set<std::u16string> kept;
    for (const auto& cookie : *g_cookieStore)
        kept.insert(cookie->m_strFile);
    SweepStoreFolder(whole ? StoreFileKind::Cookie : StoreFileKind::None, kept,
                     kCookieStoreFileName);
}

void SaveCookies() {
    if (!g_cookieStore)
        return;
    // The session cookies go only once the new file is in place: a failed write leaves
    // the old file and the store as they were.
    if (!WriteStoreAndDeleteDropped())
        return;
    for (std::size_t i = g_cookieStore->size(); i-- > 0;)
        if (!(*g_cookieStore)[i]->m_bPersistent)
            RemoveCookieAt(i);
}

void ClearCookies(bool deleteFiles) {
    if (!g_cookieStore)
        return;
    if (!deleteFiles) {
        // Closing: the lasting cookies' files stay, named by the store file just saved.
        g_cookieStore->clear();
        g_filesToDelete.clear();
        return;
    }
    bool lasting = false;
    while (!g_cookieStore->empty())
        lasting = RemoveCookieAt(g_cookieStore->size() - 1) || lasting;
    // The empty store goes to disk before the lasting cookies' files are deleted.
    if (lasting || !g_filesToDelete.empty())
        WriteStoreAndDeleteDropped();
}

bool BuildCookieHeader(const std::u16string& url, std::string& value) {
    value.clear();
    if (!g_cookieStore)
        return false;
    std::u16string host, path;
    RequestHostAndPath(url, host, path);
    // With secure pages on, a cookie set with Secure goes to https addresses only.
    const bool secureOnly = g_settings.SecureHttp && GetUrlScheme(url) != kSchemeHttps;
    for (const auto& cookie : *g_cookieStore) {
        if (!CookieDomainMatches(host, cookie->m_strDomain))
            continue;
        if (secureOnly && IsSecureCookieFile(cookie->m_strFile))
            continue;
        if (!CookiePathMatches(path, cookie->m_strPath))
            continue;
        std::string text;
        if (!ReadCookieFile(cookie->m_strFile, kMaxCookieBytes, text))
            continue;
        if (!value.empty()) {
            // A separator goes in only when some text can follow it.
            if (value.size() + 2 >= kMaxCookieBytes)
                break;
            value += "; ";
        }
        value.append(text, 0, kMaxCookieBytes - value.size());
        if (value.size() >= kMaxCookieBytes)
            break;
    }
    return !value.empty();
}

void RemoveMatchingCookies(const std::u16string& domain, const std::u16string& path,
                           const std::u16string& name) {
    if (g_cookieStore && RemoveMatchingCookiesUnsaved(domain, path, name))
        WriteStoreAndDeleteDropped();
}

void EnforceCookieLimit() {
    if (g_cookieStore && EnforceCookieLimitUnsaved())
        WriteStoreAndDeleteDropped();
}

void StoreCookie(const std::u16string& url, std::string_view value) {
    // A control character (a bare CR or LF above all) could split the Cookie line of a
    // later request: such a value is ignored whole, as browsers do.
    if (!g_cookieStore || value.size() > kMaxSetCookieBytes || HasControlCharacter(value))
        return;
    std::size_t semicolon = value.find(';');
    if (semicolon == std::string_view::npos)
        return;
    std::string_view text = value.substr(0, semicolon);

    std::u16string domain, path, name = u"Name";
    RequestHostAndPath(url, domain, path);
    const std::u16string host = domain;
    uint32_t persistent = 0;
    std::size_t equals = text.find('=');
    if (equals != std::string_view::npos)
        name = AnsiToWide(text.substr(0, equals));

    std::string attribute;
    if (FindAttribute(value, "path", "PATH", attribute))
        path = AnsiToWide(attribute);
    bool domainGiven = FindAttribute(value, "domain", "DOMAIN", attribute);
    if (domainGiven)
        domain = AnsiToWide(attribute);
    if (FindAttribute(value, "expires", "EXPIRES", attribute))
        persistent = 1;
    // A lifetime in seconds lasts beyond the session as a date does; none left (0 or
    // less) takes the cookie away.
    const MaxAge maxAge = MaxAgeOf(value);
    if (maxAge == MaxAge::Lasting)
        persistent = 1;
    if (domainGiven && !CookieDomainMatches(host, domain))
        return;
    // A cookie for a public suffix ("com", "co.uk") would reach every site below it.
    if (domainGiven && IsPublicSuffix(domain))
        return;

    if (maxAge == MaxAge::Remove) {
        RemoveMatchingCookies(domain, path, name);
        return;
    }
    // The new text is written first: while the store file on disk names the cookie it
    // replaces, that one keeps its file. When the new file cannot be written (a full
    // disk), the old cookie stays as it was.
    std::u16string file = MakeCookieFileName(HasSecureAttribute(value));
    if (!WriteCookieFile(file, text))
        return;
    bool lasting = RemoveMatchingCookiesUnsaved(domain, path, name);
    lasting = EnforceCookieLimitUnsaved() || lasting;
    g_cookieStore->push_back(std::make_unique<CCookie>(file, path, domain, name, persistent));
    // Then the store file, at once when the lasting cookies changed, and only then the
    // files of the cookies it no longer names.
    if (lasting || persistent)
        WriteStoreAndDeleteDropped();
}

void AcceptCookies(const std::u16string& url, const std::vector<std::string>& setCookieValues) {
    if (!g_settings.AcceptAlways)
        return;
    const std::u16string host = GetUrlHost(url, kHostChars);
    std::string previous;
    for (const std::string& value : setCookieValues) {
        if (value == previous)
            break;
        if (g_settings.ConfirmAccept && g_strCookieConfirmedHost != host &&
            MessageBoxString(IDS_CONFIRM_COOKIE, MB_YESNO, host) != IDYES)
            continue; // refused: the next header asks again
        g_strCookieConfirmedHost = host;
        StoreCookie(url, value);
        previous = value;
    }
}

const std::vector<std::unique_ptr<CCookie>>& GetCookies() {
    static const CookieArray empty;
    return g_cookieStore ? *g_cookieStore : empty;
}

uint16_t GetCookieCount() {
    return static_cast<uint16_t>(g_cookieStore ? g_cookieStore->size() : 0);
}

bool CookieStoreExists() {
    return g_cookieStore != nullptr;
}
