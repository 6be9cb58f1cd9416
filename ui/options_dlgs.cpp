// The option dialogs: their data exchange with ranges, and the enabling clicks.
#include "ui/options_dlgs.h"

#include "app/settings.h"
#include "res/strings.h"

CGeneralOptionsDlg::CGeneralOptionsDlg(std::u16string currentUrl)
    : Dialog(IDD_GENERAL_OPTIONS), m_strCurrentUrl(std::move(currentUrl)) {
    // Both buttons only replace the field's text; nothing is applied before OK.
    OnCommand(IDC_GEN_CURRENT, [this] { SetItemText(IDC_GEN_START, m_strCurrentUrl); });
    OnCommand(IDC_GEN_BLANK,
              [this] { SetItemText(IDC_GEN_START, LoadStringResource(IDS_ABOUT_BLANK)); });
}

void CGeneralOptionsDlg::DoDataExchange(DataExchange& dx) {
    // The stored form holds 129 characters; a longer start page would be dropped for the
    // default at the next start, so it is refused here with the framework's message.
    dx.Text(IDC_GEN_START, m_strStart, kMaxSettingChars);
    dx.Check(IDC_GEN_CONFIRM_DELETE, m_bConfirmDelete);
    dx.Check(IDC_GEN_SPLASH, m_bSplash);
    dx.Check(IDC_GEN_VERBOSE, m_bVerbose);
}

CCacheDlg::CCacheDlg() : Dialog(IDD_CACHE) {
    OnCommand(IDC_CACHE_ENABLE, [this] { EnableSettings(); });
}

void CCacheDlg::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_CACHE_LOCATION, m_strLocation, kMaxSettingChars);
    dx.Check(IDC_CACHE_ENABLE, m_bCaching);
    dx.UInt(IDC_CACHE_SIZE, m_nSize, 10, 16000);
}

bool CCacheDlg::OnInitDialog() {
    bool result = Dialog::OnInitDialog();
    EnableSettings();
    return result;
}

void CCacheDlg::EnableSettings() {
    bool on = IsChecked(IDC_CACHE_ENABLE);
    EnableItem(IDC_CACHE_SIZE, on);
    EnableItem(IDC_CACHE_LOCATION, on);
}

CHistoryDlg::CHistoryDlg() : Dialog(IDD_HISTORY) {}

void CHistoryDlg::DoDataExchange(DataExchange& dx) {
    dx.UInt(IDC_HIST_MAX, m_nMaxEntries, 5, 500);
    dx.Check(IDC_HIST_MAINTAIN, m_bMaintain);
}

bool CHistoryDlg::OnInitDialog() {
    bool result = Dialog::OnInitDialog();
    // The button that matches both collect flags; none when both are off.
    if (m_bCollectLocal && m_bCollectRemote)
        SetCheck(IDC_HIST_ALL, true);
    else if (m_bCollectRemote)
        SetCheck(IDC_HIST_REMOTE, true);
    else if (m_bCollectLocal)
        SetCheck(IDC_HIST_LOCAL, true);
    return result;
}

void CHistoryDlg::OnOK() {
    bool all = IsChecked(IDC_HIST_ALL);
    m_bCollectLocal = all || IsChecked(IDC_HIST_LOCAL);
    m_bCollectRemote = all || IsChecked(IDC_HIST_REMOTE);
    Dialog::OnOK();
}

CAutoLoadDlg::CAutoLoadDlg() : Dialog(IDD_AUTO_LOAD) {}

void CAutoLoadDlg::DoDataExchange(DataExchange& dx) {
    dx.UInt(IDC_AUTO_PERIOD, m_nPeriod, 3, 3600);
    dx.Check(IDC_AUTO_META, m_bUseMeta);
    dx.Check(IDC_AUTO_NOTIFY, m_bNotify);
}

CCookiesDlg::CCookiesDlg() : Dialog(IDD_COOKIES) {
    OnCommand(IDC_COOKIES_ENABLE, [this] { EnableSettings(); });
}

void CCookiesDlg::DoDataExchange(DataExchange& dx) {
    dx.Check(IDC_COOKIES_ENABLE, m_bEnabled);
    dx.Check(IDC_COOKIES_CONFIRM, m_bConfirm);
    dx.UInt(IDC_COOKIES_MAX, m_nMaxCookies, 10, 1000);
}

bool CCookiesDlg::OnInitDialog() {
    bool result = Dialog::OnInitDialog();
    EnableSettings();
    return result;
}

void CCookiesDlg::EnableSettings() {
    bool on = IsChecked(IDC_COOKIES_ENABLE);
    EnableItem(IDC_COOKIES_MAX, on);
    EnableItem(IDC_COOKIES_CONFIRM, on);
}
