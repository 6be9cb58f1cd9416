// Address splitting: scheme, user, password, host (without port), port and path.
#include "platform/url_crack.h"

#include "platform/text.h"

namespace {

// Splits an address by plain searches, decoding no escapes. The first CrackUrl checks the scheme,
// then cuts what follows "//" into authority and path, and the authority into user info, host and
// port; without "//" everything after the colon is the path. The second CrackUrl runs the first
// and copies one part into a caller's buffer. CreateFileUrl goes the other way, from a path to an
// address.
struct SchemeName {
    const char16_t* name;
    int number;
};

constexpr SchemeName kSchemes[] = {
    {u"ftp", kSchemeFtp},           {u"gopher", kSchemeGopher}, {u"http", kSchemeHttp},
    {u"https", kSchemeHttps},       {u"file", kSchemeFile},     {u"news", kSchemeNews},
    {u"mailto", kSchemeMailto},     {u"socks", kSchemeSocks},   {u"javascript", kSchemeJavascript},
    {u"vbscript", kSchemeVbscript},
};

bool IsAlpha(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

bool CrackUrl(std::u16string_view url, CrackedUrl& parts) {
    parts = CrackedUrl{};
    std::size_t colon = url.find(u':');
    // An empty address has no colon and stops at the first test, so url[0] is read only when it
    // exists.
    if (colon == std::u16string_view::npos || colon == 0 || !IsAlpha(url[0]))
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char16_t c = url[i];
        if (!IsAlpha(c) && !IsDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    parts.schemeName = std::u16string(url.substr(0, colon));
    // A name missing from the table is no error: scheme keeps its default and the spelling stays
    // in schemeName.
    for (const auto& s : kSchemes)
        if (EqualsNoCase(parts.schemeName, s.name))
            parts.scheme = s.number;

    std::u16string_view rest = url.substr(colon + 1);
    if (rest.size() >= 2 && rest[0] == u'/' && rest[1] == u'/') {
        rest.remove_prefix(2);
        std::size_t end = rest.find_first_of(u"/\\?#");
        std::u16string_view authority = rest.substr(0, end);
        parts.path =
            end == std::u16string_view::npos ? std::u16string() : std::u16string(rest.substr(end));
        // The last '@' splits here but the first ':' below, so "a@b:c:d@h" gives user "a@b",
        // password "c:d" and host "h".
        std::size_t at = authority.rfind(u'@');
        if (at != std::u16string_view::npos) {
            std::u16string_view userInfo = authority.substr(0, at);
            std::size_t sep = userInfo.find(u':');
            parts.user = std::u16string(userInfo.substr(0, sep));
            if (sep != std::u16string_view::npos)
                parts.password = std::u16string(userInfo.substr(sep + 1));
            authority.remove_prefix(at + 1);
        }
        std::u16string_view portText;
        if (!authority.empty() && authority[0] == u'[') {
            std::size_t close = authority.find(u']');
            if (close == std::u16string_view::npos)
                return false;
            // In "[::1]:8080" the ']' is at index 4, so the host is the 3 units "::1" and the port
            // text is "8080".
            parts.host = std::u16string(authority.substr(1, close - 1));
            std::u16string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != u':')
                    return false;
                portText = after.substr(1);
            }
        } else {
            std::size_t sep = authority.rfind(u':');
            parts.host = std::u16string(authority.substr(0, sep));
            if (sep != std::u16string_view::npos)
                portText = authority.substr(sep + 1);
        }
        if (!portText.empty()) {
            // Five digits reach 99999 at most, so the sum cannot overflow before the range check.
            // An empty port, as in "host:", leaves the default.
            if (portText.size() > 5)
                return false;
            int port = 0;
            for (char16_t c : portText) {
                if (!IsDigit(c))
                    return false;
                port = port * 10 + (c - u'0');
            }
            if (port > 65535)
                return false;
            parts.port = port;
        }
    } else {
        parts.path = std::u16string(rest);
    }
    return true;
}

bool CrackUrl(std::u16string_view url, UrlPart part, char16_t* buffer, std::size_t capacity,
              int* scheme) {
    if (buffer && capacity)
        buffer[0] = 0;
    CrackedUrl parts;
    if (!CrackUrl(url, parts))
        return false;
    // Written before the copy, so it is set even when the text does not fit or no buffer was
    // given.
    if (scheme)
        *scheme = parts.scheme;
    const std::u16string& text = part == UrlPart::Scheme ? parts.schemeName
                                 : part == UrlPart::Host ? parts.host
                                                         : parts.path;
    return buffer && CopyToBuffer(buffer, capacity, text);
}

std::u16string CreateFileUrl(std::u16string_view devicePath) {
    return u"file://" + std::u16string(devicePath);
}
