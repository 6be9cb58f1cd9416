// The authentication prompt and the Basic header line.
#include "nav/auth.h"

#include "app/settings.h"
#include "nav/base64.h"
#include "platform/internet.h"
#include "platform/message_box.h"
#include "platform/text.h"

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

int Authenticate(const HttpFile& request, std::string& header) {
    std::string challenge;
    request.QueryHeader("WWW-Authenticate", challenge);
    challenge = std::string(CutUtf8(challenge, kMaxChallengeBytes));
    std::u16string realm = AnsiToWide(RealmFromChallenge(challenge));

    CAuthDlg dialog;
    dialog.m_strRealm = realm;
    ReadCredentials(realm, dialog.m_strUser, dialog.m_strPassword);
    dialog.m_bSave = true;
    if (dialog.DoModal() != IDOK)
        return 0;

    // The limit counts bytes, so the cut follows the conversion; WriteCredentials below gets the
    // uncut text.
    std::string user(CutUtf8(WideToAnsi(dialog.m_strUser), kMaxCredentialBytes));
    std::string password(CutUtf8(WideToAnsi(dialog.m_strPassword), kMaxCredentialBytes));
    header = BuildAuthorizationHeader(user, password);
    if (dialog.m_bSave)
        WriteCredentials(realm, dialog.m_strUser, dialog.m_strPassword);
    return 1;
}
