// The Connection dialog.
#include "app/connection_dlg.h"

namespace {
constexpr unsigned kProxyFields[] = {IDC_CONN_ADDRESS, IDC_CONN_PORT, IDC_CONN_USER,
                                     IDC_CONN_PASSWORD};
}

CConnectionDlg::CConnectionDlg() : Dialog(IDD_CONNECTION) {
    // A click takes effect at once, while the dialog is still open.
    OnCommand(IDC_CONN_USE_PROXY, [this] { EnableProxyFields(); });
}

bool CConnectionDlg::OnInitDialog() {
    bool result = Dialog::OnInitDialog();
    // The command handler answers clicks only, so the state at opening must be set here.
    EnableProxyFields();
    return result;
}

void CConnectionDlg::EnableProxyFields() {
    bool on = IsChecked(IDC_CONN_USE_PROXY);
    for (unsigned id : kProxyFields)
        EnableItem(id, on);
}

void CConnectionDlg::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_CONN_ADDRESS, m_strAddress);
    // Seconds; MakeWavelarkSession multiplies them by 1000.
    dx.UInt(IDC_CONN_TIMEOUT, m_nTimeOut, 1, 120);
    dx.Check(IDC_CONN_USE_PROXY, m_bUseProxy);
    dx.Text(IDC_CONN_PASSWORD, m_strPassword);
    dx.Text(IDC_CONN_USER, m_strUser);
    // The upper bound keeps the port within the 16 bits that OnConfigureConnection narrows it to.
    dx.UInt(IDC_CONN_PORT, m_nPort, 1, 9999);
    dx.Check(IDC_CONN_SECURE, m_bSecureHttp);
}
