// Secure pages for the navigation request.
#include "nav/secure_http.h"

#include "app/app_values.h"
#include "app/settings.h"
#include "nav/status.h"
#include "nav/url.h"
#include "platform/internet.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/url_crack.h"
#include "res/strings.h"

namespace {

struct FailureReason {
    uint32_t error;
    unsigned stringId;
};

// This table decides two things: which errors IsSecureFailure accepts, and which reason the
// message gives. An error added here also stops OpenHttp from falling back to a cached copy.
constexpr FailureReason kReasons[] = {
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, IDS_SECURE_DATE},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, IDS_SECURE_HOST},
    {ERROR_INTERNET_SEC_INVALID_CERT, IDS_SECURE_SELF_SIGNED},
    {ERROR_INTERNET_INVALID_CA, IDS_SECURE_UNTRUSTED},
    {ERROR_INTERNET_SEC_CERT_REVOKED, IDS_SECURE_REVOKED},
    {ERROR_INTERNET_SEC_CERT_ERRORS, IDS_SECURE_INVALID},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, IDS_SECURE_HANDSHAKE},
};

} // namespace

bool FetchesSecurely(int scheme) {
    return scheme == kSchemeHttps && g_settings.SecureHttp != 0;
}

// Goes by the scheme alone; the SecureHttp setting is not consulted here.
uint32_t ConnectionFlagsFor(const std::u16string& address) {
    return GetUrlScheme(address) == kSchemeHttps ? INTERNET_FLAG_SECURE : 0;
}

// Scheme, host and port must all match, so a header remembered for an https address is not sent to
// the same host over http.
bool AuthorizationFits(const std::u16string& address) {
    return !g_strAuthorizationHeader.empty() && g_nAuthorizationScheme == GetUrlScheme(address) &&
           g_strAuthorizationHost == GetUrlHostAndPort(address);
}

// There is one slot: a 401 answered for a second host replaces the header kept for the first.
void RememberAuthorization(const std::string& header, const std::u16string& address) {
    g_strAuthorizationHeader = header;
    g_strAuthorizationHost = GetUrlHostAndPort(address);
    g_nAuthorizationScheme = GetUrlScheme(address);
}

bool IsSecureFailure(uint32_t error) {
    for (const FailureReason& r : kReasons)
        if (r.error == error)
            return true;
    return false;
}

// An error that is not in the table gets the IDS_SECURE_INVALID reason, so the text always names
// one.
std::u16string SecureFailureText(const std::u16string& host, uint32_t error) {
    unsigned reason = IDS_SECURE_INVALID;
    for (const FailureReason& r : kReasons)
        if (r.error == error)
            reason = r.stringId;
    std::u16string why = LoadStringResource(reason);
    // The host goes in first and the reason second, so the resource string must take them in that
    // order.
    return FormatWide(LoadStringResource(IDS_SECURE_FAILED).c_str(), host.c_str(), why.c_str());
}

void ReportSecureFailure(const std::u16string& host, uint32_t error) {
    // As every status report: only while the program has its window.
    if (!HasStatusUrlBox())
        return;
    MessageBoxFormatted(IDS_SECURE_FAILED, SecureFailureText(host, error), MB_OK);
}
