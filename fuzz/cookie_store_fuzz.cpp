// Fuzz target: the cookie store file (the object archive of the cookie array). The
// cookies read back must write out in the archive layout and read back the same; that
// image must be stable when written again.
#include "store/cookie_archive.h"
#include "store/cookies.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

using CookieArray = std::vector<std::unique_ptr<CCookie>>;

bool Same(const CookieArray& a, const CookieArray& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const CCookie &x = *a[i], &y = *b[i];
        if (x.m_strFile != y.m_strFile || x.m_strPath != y.m_strPath ||
            x.m_strDomain != y.m_strDomain || x.m_strName != y.m_strName ||
            x.m_bPersistent != y.m_bPersistent)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CookieArray cookies;
    ParseCookieArchive(bytes, cookies, kMaxCookieCount);
    Check(cookies.size() <= kMaxCookieCount);
    std::string saved = SerializeCookieArchive(cookies);
    CookieArray again;
    ParseCookieArchive(saved, again, kMaxCookieCount);
    Check(Same(cookies, again));
    Check(SerializeCookieArchive(again) == saved);
    // The domain rule on whatever the file holds.
    for (const auto& c : cookies) {
        Check(CookieDomainMatches(c->m_strDomain, c->m_strDomain));
        (void)CookieDomainMatches(c->m_strPath, c->m_strDomain);
    }
    return 0;
}
