// The authentication prompt and the Basic header line.
#include "nav/auth.h"

#include "app/settings.h"
#include "nav/base64.h"
#include "platform/internet.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/url_crack.h"
#include "res/strings.h"

// Answers a server's Basic challenge: the realm is cut out of the challenge text, used to look up
// saved credentials, and shown in a modal prompt whose fields are tied to the dialog's members
// here. Only after OK are those members turned into the header line and, if the save box is
// ticked, written back for the realm.
void CAuthDlg::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_AUTH_REALM, m_strRealm);
    dx.Text(IDC_AUTH_USER, m_strUser);
    dx.Text(IDC_AUTH_PASSWORD, m_strPassword);
    dx.Check(IDC_AUTH_SAVE, m_bSave);
}

std::string RealmFromChallenge(std::string_view challenge) {
    std::size_t open = challenge.find('"');
    if (open == std::string_view::npos)
        return {};
    std::string_view rest = challenge.substr(open + 1);
    // Without a closing quote, find gives npos and substr keeps the whole rest.
    return std::string(rest.substr(0, rest.find('"')));
}

// User "a" and password "b" are joined as "a:b", which is coded as "YTpi".
std::string BuildAuthorizationHeader(std::string_view user, std::string_view password) {
    std::string credentials = std::string(user) + ":" + std::string(password);
    CBase64 coder;
    coder.Encode(reinterpret_cast<const uint8_t*>(credentials.data()),
                 static_cast<uint32_t>(credentials.size()));
    return std::string("Authorization: Basic ") + coder.GetText();
}

std::u16string LoginSite(std::u16string_view address) {
    CrackedUrl parts;
    if (!CrackUrl(address, parts) || parts.host.empty() ||
        (parts.scheme != kSchemeHttp && parts.scheme != kSchemeHttps))
        return {};
    int port = parts.port ? parts.port : parts.scheme == kSchemeHttps ? 443 : 80;
    std::u16string host = parts.host;
    for (char16_t& c : host)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    bool v6 = host.find(u':') != std::u16string::npos && host.front() != u'[';
    return (parts.scheme == kSchemeHttps ? u"https://" : u"http://") +
           (v6 ? u"[" + host + u"]" : host) + u":" + AnsiToWide(std::to_string(port));
}

namespace {
// The login to offer at `site` for `realm`: the one saved for that site, or one saved by
// an older version without a site once the user agreed to give it to this site (it is
// bound to it then). Nothing else is offered: not another site's, nor the proxy's.
void SavedLoginFor(const std::u16string& realm, const std::u16string& site, std::u16string& user,
                   std::u16string& password) {
    if (ReadSiteCredentials(realm, site, user, password) || site.empty())
        return;
    if (!HasUnboundCredentials(realm))
        return;
    std::u16string text =
        FormatWide(LoadStringResource(IDS_AUTH_UNBOUND).c_str(), realm.c_str(), site.c_str());
    if (MessageBoxFormatted(IDS_AUTH_UNBOUND, text, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (BindCredentials(realm, site))
        ReadSiteCredentials(realm, site, user, password);
}
} // namespace

int Authenticate(const HttpFile& request, std::string& header) {
    std::string challenge;
    request.QueryHeader("WWW-Authenticate", challenge);
    challenge = std::string(CutUtf8(challenge, kMaxChallengeBytes));
    std::u16string realm = AnsiToWide(RealmFromChallenge(challenge));
    // The login belongs to the site that asked for it: scheme, host and port.
    std::u16string site = LoginSite(AnsiToWide(request.GetEffectiveUrl()));

    CAuthDlg dialog;
    dialog.m_strRealm = realm;
    SavedLoginFor(realm, site, dialog.m_strUser, dialog.m_strPassword);
    dialog.m_bSave = true;
    if (dialog.DoModal() != IDOK)
        return 0;

    std::string user(CutUtf8(WideToAnsi(dialog.m_strUser), kMaxCredentialBytes));
    std::string password(CutUtf8(WideToAnsi(dialog.m_strPassword), kMaxCredentialBytes));
    header = BuildAuthorizationHeader(user, password);
    if (dialog.m_bSave)
        WriteSiteCredentials(realm, site, dialog.m_strUser, dialog.m_strPassword);
    return 1;
}

int AuthenticateProxy(const HttpFile& request) {
    std::string challenge;
    request.QueryHeader("Proxy-Authenticate", challenge);
    challenge = std::string(CutUtf8(challenge, kMaxChallengeBytes));

    // The proxy's own login, and no server's, is what the proxy is offered.
    CAuthDlg dialog;
    dialog.m_strRealm = AnsiToWide(RealmFromChallenge(challenge));
    dialog.m_strUser = g_settings.ProxyUser;
    dialog.m_strPassword = g_settings.ProxyPassword;
    dialog.m_bSave = true;
    if (dialog.DoModal() != IDOK)
        return 0;
    g_settings.ProxyUser = dialog.m_strUser.substr(0, kMaxSettingChars);
    g_settings.ProxyPassword = dialog.m_strPassword.substr(0, kMaxSettingChars);
    BuildProxyAuthorization();
    if (dialog.m_bSave)
        WriteCredentials(kProxyRealm, g_settings.ProxyUser, g_settings.ProxyPassword);
    return 1;
}
