// Address classification, extraction, resolution and commit.
#include "nav/url.h"

#include "app/app_values.h"
#include "platform/text.h"
#include "platform/url_crack.h"

#include <string>
#include <vector>

// Splits addresses into scheme, host and path, turns links into full addresses, and records the
// page that later links are resolved against. The free functions do the splitting on top of
// CrackUrl, and the string overloads wrap the buffer ones. ResolveUrl fills what a link lacks from
// the base scheme, host and directory, which CommitUrl sets, so a page has to be committed before
// its relative links are resolved. CommitUrl also drops the global authorization and cookie values
// when the host changes.
int GetUrlScheme(const char16_t* url) {
    std::u16string_view text = url ? url : u"";
    char16_t scheme[10];
    int code = kSchemeUnknown;
    if (!CrackUrl(text, UrlPart::Scheme, scheme, 10, &code))
        return kSchemeUnknown;
    if (code == kSchemeUnknown && text.find(u"about:") != std::u16string_view::npos)
        return kSchemeAbout;
    return code;
}

// Clears the buffer before cracking, because GetUrlPath tests the first character to learn whether
// a host was found. A null buffer or zero capacity is left untouched.
void GetUrlHost(const char16_t* url, char16_t* host, std::size_t capacity) {
    if (!host || capacity == 0)
        return;
    host[0] = 0;
    CrackUrl(url ? url : u"", UrlPart::Host, host, capacity, nullptr);
}

namespace {
// The path of `url` as GetUrlPath gives it; with `directorySlash` off, a last part
// without a dot keeps no added '/' (the path exactly as the address wrote it).
void UrlPath(const char16_t* url, char16_t* path, std::size_t capacity, bool directorySlash) {
    if (!path || capacity == 0)
        return;
    std::u16string_view text = url ? url : u"";
    path[0] = 0;
    if (!CrackUrl(text, UrlPart::Path, path, capacity, nullptr)) {
        char16_t host[kHostChars];
        GetUrlHost(url, host, kHostChars);
        // A relative link is no address of its own: the whole text is its path.
        std::u16string_view whole = host[0] ? std::u16string_view(u"/") : text;
        if (whole.size() >= capacity)
            whole = whole.substr(0, capacity - 1);
        CopyToBuffer(path, capacity, whole);
    }
    std::u16string_view p(path);
    if (directorySlash && !p.empty() && p.back() != u'/') {
        bool slashAfterFirst = p.find(u'/', 1) != std::u16string_view::npos;
        bool dot = p.find(u'.') != std::u16string_view::npos;
        // A query is not a directory name: "/find?q=x" must not become "/find?q=x/".
        bool query = p.find(u'?') != std::u16string_view::npos;
        if (!slashAfterFirst && !dot && !query && p.size() + 1 < capacity) {
            path[p.size()] = u'/';
            path[p.size() + 1] = 0;
        }
    }
    if (path[0] == 0 && capacity >= 2) {
        path[0] = u'/';
        path[1] = 0;
    }
}

} // namespace

void GetUrlPath(const char16_t* url, char16_t* path, std::size_t capacity) {
    UrlPath(url, path, capacity, true);
}

int GetUrlScheme(const std::u16string& url) {
    return GetUrlScheme(url.c_str());
}

std::u16string GetUrlHost(const std::u16string& url, std::size_t capacity) {
    // At least one element, so that a capacity of 0 still leaves room for the terminator and gives
    // an empty string.
    std::vector<char16_t> buf(capacity ? capacity : 1, 0);
    GetUrlHost(url.c_str(), buf.data(), buf.size());
    return buf.data();
}

std::u16string GetUrlPath(const std::u16string& url, std::size_t capacity) {
    std::vector<char16_t> buf(capacity ? capacity : 1, 0);
    GetUrlPath(url.c_str(), buf.data(), buf.size());
    return buf.data();
}

std::u16string GetUrlPathAsWritten(const std::u16string& url, std::size_t capacity) {
    std::vector<char16_t> buf(capacity ? capacity : 1, 0);
    UrlPath(url.c_str(), buf.data(), buf.size(), false);
    return buf.data();
}

std::u16string GetUrlHostAndPort(const std::u16string& url) {
    std::u16string host = GetUrlHost(url);
    if (host.empty())
        return host;
    // An IPv6 address keeps its brackets inside an address.
    if (host.find(u':') != std::u16string::npos)
        host = u"[" + host + u"]";
    CrackedUrl parts;
    // With host "::1" and port 8080 the result is "[::1]:8080"; a port of 0 adds nothing.
    if (CrackUrl(url, parts) && parts.port != 0)
        host += u":" + AnsiToWide(std::to_string(parts.port));
    return host;
}

bool CUrlBase::ResolveUrl(char16_t* url, std::size_t capacity, bool bAsWritten) {
    if (!url || capacity == 0)
        return true;
    std::u16string address(url);
    int code = GetUrlScheme(address);
    std::u16string prefix, host;
    int resulting = kSchemeHttp;
    // The port stays with the host: without it the address would name another server.
    auto hostOrBase = [&] {
        std::u16string h = GetUrlHostAndPort(address);
        return h.empty() ? m_strBaseHost : h;
    };
    switch (code) {
    case kSchemeFtp:
        prefix = u"ftp://";
        host = hostOrBase();
        resulting = kSchemeFtp;
        break;
    case kSchemeHttps:
        prefix = u"https://";
        host = hostOrBase();
        resulting = kSchemeHttps;
        break;
    case kSchemeFile:
        prefix = u"file://";
        resulting = kSchemeFile;
        break;
    case kSchemeMailto:
        prefix = u"mailto:";
        resulting = kSchemeMailto;
        break;
    case kSchemeUnknown:
        host = GetUrlHostAndPort(address);
        if (!host.empty()) {
            prefix = u"http://";
        } else {
            prefix = m_strBaseScheme;
            host = m_strBaseHost;
            resulting = m_nBaseScheme;
        }
        break;
    default:
        prefix = u"http://";
        host = hostOrBase();
        break;
    }
    std::u16string path =
        bAsWritten ? GetUrlPathAsWritten(address, kUrlChars) : GetUrlPath(address, kUrlChars);
    if (path.empty() || (path[0] != u'/' && path[0] != u'\\'))
        path = m_strBaseDir + path;
    if (resulting == kSchemeFile)
        for (char16_t& c : path)
            if (c == u'/')
                c = u'\\';
    std::u16string result = prefix + host + path;
    // The buffer holds the terminator too: longer results are cut.
    if (result.size() >= capacity)
        result.resize(capacity - 1);
    CopyToBuffer(url, capacity, result);
    return true;
}

std::u16string CUrlBase::ResolveUrl(const std::u16string& url, bool bAsWritten) {
    std::vector<char16_t> buf(kUrlChars, 0);
    std::u16string_view in(url);
    if (in.size() >= kUrlChars)
        in = in.substr(0, kUrlChars - 1);
    CopyToBuffer(buf.data(), kUrlChars, in);
    ResolveUrl(buf.data(), kUrlChars, bAsWritten);
    return buf.data();
}

void CUrlBase::CommitUrl(const std::u16string& url) {
    m_strUrl = url;
    g_strCurrentUrl = url;
    // Resolved addresses already carry their directory '/'; a form's action does not,
    // and its answer's relative links start from the action's own directory.
    std::u16string path = GetUrlPathAsWritten(url, kUrlChars);
    m_nBaseScheme = GetUrlScheme(url);
    if (m_nBaseScheme == kSchemeFile) {
        m_strBaseScheme = u"file://";
        std::size_t cut = path.rfind(u'\\');
        if (cut != std::u16string::npos) {
            path[cut] = u'/';
            path.resize(cut + 1);
        }
    } else {
        // Relative addresses of a secure page stay secure.
        m_strBaseScheme = m_nBaseScheme == kSchemeHttps ? u"https://" : u"http://";
        std::size_t cut = path.rfind(u'/');
        if (cut != std::u16string::npos)
            path.resize(cut + 1);
    }
    std::u16string host = GetUrlHostAndPort(url);
    if (!host.empty()) {
        // Values obtained for the new host itself (the prompt or the cookie question
        // answered for this very page) are kept; those of another host are forgotten.
        if (host != m_strBaseHost) {
            if (g_strAuthorizationHost != host) {
                g_strAuthorizationHeader.clear();
                g_strAuthorizationHost.clear();
            }
            if (g_strCookieConfirmedHost != GetUrlHost(url))
                g_strCookieConfirmedHost.clear();
        }
        m_strBaseHost = host;
    } else {
        m_strBaseHost.clear();
        g_strAuthorizationHeader.clear();
        g_strAuthorizationHost.clear();
        g_strCookieConfirmedHost.clear();
    }
    m_strBaseDir = path;
}
