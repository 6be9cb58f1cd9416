// The Connection dialog (template 141): proxy address and port, proxy user name and
// password, the receive timeout, and whether secure pages (https) are fetched.
#pragma once
#include "platform/dialog.h"

#include <string>

constexpr unsigned IDD_CONNECTION = 141;
constexpr unsigned IDC_CONN_TIMEOUT = 1025;
constexpr unsigned IDC_CONN_USE_PROXY = 1026;
constexpr unsigned IDC_CONN_ADDRESS = 1027;
constexpr unsigned IDC_CONN_USER = 1030;
constexpr unsigned IDC_CONN_PASSWORD = 1035;
constexpr unsigned IDC_CONN_PORT = 1042;
// The secure-pages switch (the SecureHttp setting).
constexpr unsigned IDC_CONN_SECURE = 1043;

constexpr std::size_t kMaxProxyAddressChars = 39;

class CConnectionDlg : public Dialog {
  public:
    CConnectionDlg();
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

    std::u16string m_strAddress;
    unsigned m_nTimeOut = 0;
    bool m_bUseProxy = false;
    std::u16string m_strPassword;
    std::u16string m_strUser;
    unsigned m_nPort = 0;
    bool m_bSecureHttp = false;

  private:
    // The address, port, user name and password edits follow "Use Proxy".
    void EnableProxyFields();
};
