// HTTP Basic authentication: the prompt for a realm's user name and password, the
// saved credentials per realm, and the "Authorization: Basic" header line.
#pragma once
#include "platform/dialog.h"

#include <string>
#include <string_view>

class HttpFile;

// Control ids of the prompt (template 143).
constexpr unsigned IDD_AUTH = 143;
constexpr unsigned IDC_AUTH_REALM = 1032;
constexpr unsigned IDC_AUTH_USER = 1030;
constexpr unsigned IDC_AUTH_PASSWORD = 1031;
constexpr unsigned IDC_AUTH_SAVE = 1033;

// The longest challenge text read, terminator excluded.
constexpr std::size_t kMaxChallengeBytes = 259;
// The longest user name or password sent, in bytes.
constexpr std::size_t kMaxCredentialBytes = 259;

class CAuthDlg : public Dialog {
  public:
    CAuthDlg() : Dialog(IDD_AUTH) {}
    void DoDataExchange(DataExchange& dx) override;

    std::u16string m_strRealm;
    std::u16string m_strUser;
    std::u16string m_strPassword;
    bool m_bSave = false;
};

// The realm of a challenge: the text after its first double quote up to the next one
// (to the end when there is none); empty without a double quote.
std::string RealmFromChallenge(std::string_view challenge);

// "Authorization: Basic " and the Base64 text of "user:password" (8-bit).
std::string BuildAuthorizationHeader(std::string_view user, std::string_view password);

// The site a login is bound to: "http://host:port" or "https://host:port" of `address`
// (host in lower case, the scheme's port when the address names none); empty for an
// address of another scheme.
std::u16string LoginSite(std::u16string_view address);

// Asks for credentials for the realm of `request`'s 401 answer, prefilled from the
// ones saved for that realm at the site that answered, saves them when asked, and puts the header
// line into `header`. Answers 1, or 0 when the user cancelled (nothing changes then).
int Authenticate(const HttpFile& request, std::string& header);

// Asks for the proxy's login after the proxy answered 407, prefilled from the proxy's
// saved login (never from a server's), takes it into the settings (and the saved login
// when asked) and rebuilds the proxy's header line. Answers 1, or 0 when cancelled.
int AuthenticateProxy(const HttpFile& request);
