// The five option dialogs of the File > Options menu: General Options (template 140),
// Cache (137), History (138), Auto Load (144) and Cookies (145). Each holds copies of the
// values it edits; its command (ui/dialog_commands.cpp) fills them, shows the dialog and
// applies them after OK.
#pragma once
#include <string>

#include "platform/dialog.h"

constexpr unsigned IDD_CACHE = 137;
constexpr unsigned IDD_HISTORY = 138;
constexpr unsigned IDD_GENERAL_OPTIONS = 140;
constexpr unsigned IDD_AUTO_LOAD = 144;
constexpr unsigned IDD_COOKIES = 145;

// General Options.
constexpr unsigned IDC_GEN_START = 1001;
constexpr unsigned IDC_GEN_CURRENT = 1002;
constexpr unsigned IDC_GEN_CONFIRM_DELETE = 1011;
constexpr unsigned IDC_GEN_VERBOSE = 1012;
constexpr unsigned IDC_GEN_SPLASH = 1017;
constexpr unsigned IDC_GEN_BLANK = 1023;
// Cache.
constexpr unsigned IDC_CACHE_ENABLE = 1003;
constexpr unsigned IDC_CACHE_SIZE = 1004;
constexpr unsigned IDC_CACHE_LOCATION = 1005;
// History.
constexpr unsigned IDC_HIST_MAINTAIN = 1006;
constexpr unsigned IDC_HIST_ALL = 1009;
constexpr unsigned IDC_HIST_REMOTE = 1010;
constexpr unsigned IDC_HIST_LOCAL = 1011;
constexpr unsigned IDC_HIST_MAX = 1012;
// Auto Load.
constexpr unsigned IDC_AUTO_META = 1036;
constexpr unsigned IDC_AUTO_PERIOD = 1037;
constexpr unsigned IDC_AUTO_NOTIFY = 1038;
// Cookies.
constexpr unsigned IDC_COOKIES_ENABLE = 1039;
constexpr unsigned IDC_COOKIES_MAX = 1040;
constexpr unsigned IDC_COOKIES_CONFIRM = 1041;

class CGeneralOptionsDlg : public Dialog {
  public:
    // `currentUrl`: what the Current button puts into the start page field.
    explicit CGeneralOptionsDlg(std::u16string currentUrl);
    void DoDataExchange(DataExchange& dx) override;

    std::u16string m_strStart;
    bool m_bConfirmDelete = false;
    bool m_bSplash = false;
    bool m_bVerbose = false;

  private:
    std::u16string m_strCurrentUrl;
};

class CCacheDlg : public Dialog {
  public:
    CCacheDlg();
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

    std::u16string m_strLocation;
    bool m_bCaching = false;
    unsigned m_nSize = 0; // units of 1000 bytes

  private:
    void EnableSettings(); // size and location follow "Enable Caching"
};

class CHistoryDlg : public Dialog {
  public:
    CHistoryDlg();
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    unsigned m_nMaxEntries = 0;
    bool m_bMaintain = false;
    bool m_bCollectLocal = false;
    bool m_bCollectRemote = false;
};

class CAutoLoadDlg : public Dialog {
  public:
    CAutoLoadDlg();
    void DoDataExchange(DataExchange& dx) override;

    unsigned m_nPeriod = 0; // seconds
    bool m_bUseMeta = false;
    bool m_bNotify = false;
};

class CCookiesDlg : public Dialog {
  public:
    CCookiesDlg();
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

    bool m_bEnabled = false;
    bool m_bConfirm = false;
    unsigned m_nMaxCookies = 0;

  private:
    void EnableSettings(); // the limit and the confirmation follow "Enable Cookies"
};
