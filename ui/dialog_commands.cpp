// The dialog commands: each copies the current values into its dialog, shows it, and
// applies the values only after OK (and, for some, a Yes to a further question). What OK
// changed is written at once, the settings to the registry and a store to its file, as
// the close would write them: a crash later loses none of it.
#include "ui/dialog_commands.h"

#include "app/settings.h"
#include "nav/wavelark_doc.h"
#include "platform/frame_window.h"
#include "platform/message_box.h"
#include "res/strings.h"
#include "store/cookies.h"
#include "store/favorites.h"
#include "store/favorites_menu.h"
#include "store/history.h"
#include "store/page_cache.h"
#include "ui/favorites_dlg.h"
#include "ui/options_dlgs.h"
#include "ui/source_dlg.h"
#include "view/wavelark_view.h"

void OnOptionsGeneral(CWavelarkDoc& doc) {
    CGeneralOptionsDlg dlg(doc.m_strUrl);
    dlg.m_bConfirmDelete = g_settings.ConfirmDelete != 0;
    dlg.m_bSplash = g_settings.Splash != 0;
    dlg.m_bVerbose = g_settings.Verbose != 0;
    dlg.m_strStart =
        g_settings.Start.empty() ? LoadStringResource(IDS_ABOUT_BLANK) : g_settings.Start;
    if (dlg.DoModal() != IDOK)
        return;
    g_settings.ConfirmDelete = dlg.m_bConfirmDelete;
    g_settings.Splash = dlg.m_bSplash;
    g_settings.Start = dlg.m_strStart;
    g_settings.Verbose = dlg.m_bVerbose;
    SaveSettings();
}

void OnOptionsCache(CWavelarkDoc& doc) {
    CCacheDlg dlg;
    dlg.m_bCaching = g_settings.EnableCache != 0;
    dlg.m_nSize = g_settings.CacheSize / 1000;
    dlg.m_strLocation = g_settings.CachePath;
    if (dlg.DoModal() != IDOK)
        return;
    // Asked every time, whatever ConfirmDelete says: the new values apply to an empty
    // cache only.
    if (MessageBoxString(IDS_CONFIRM_CLEAR_CACHE, MB_YESNO) != IDYES)
        return;
    ClearCache(true); // the emptied index is written before the files go
    const bool moved = g_settings.CachePath != dlg.m_strLocation;
    g_settings.EnableCache = dlg.m_bCaching;
    g_settings.CacheSize = dlg.m_nSize * 1000;
    g_settings.CachePath = dlg.m_strLocation;
    // The next start reads the stores from the new folder: they are there from now on,
    // as the close would put them there.
    if (moved) {
        SaveHistory(doc.m_historyList);
        SaveFavorites(doc.m_favoritesList);
    }
    SaveSettings();
}

void OnOptionsHistory(CWavelarkDoc& doc) {
    CHistoryDlg dlg;
    dlg.m_bMaintain = g_settings.MaintainHistory != 0;
    dlg.m_bCollectLocal = g_settings.MaintainLocal != 0;
    dlg.m_bCollectRemote = g_settings.MaintainRemote != 0;
    dlg.m_nMaxEntries = g_settings.MaxHistory;
    if (dlg.DoModal() != IDOK)
        return;
    if (MessageBoxString(IDS_CONFIRM_CLEAR_HISTORY, MB_YESNO) != IDYES)
        return;
    ClearHistory(doc.m_historyList, doc.m_navList);
    // Written while the old settings hold: the history kept until now is emptied on
    // disk too, even when it is kept no longer.
    SaveHistory(doc.m_historyList);
    // The navigation list is gone: so are the current position and entry.
    doc.m_posCurrent = doc.m_navList.end();
    doc.m_pCurrentEntry = nullptr;
    if (CDocumentView* view = doc.GetFirstView())
        view->PostMessage(WM_HISTORY_CHANGED, 0, reinterpret_cast<LParam>(&doc.m_historyList));
    g_settings.MaintainHistory = dlg.m_bMaintain;
    g_settings.MaintainLocal = dlg.m_bCollectLocal;
    g_settings.MaintainRemote = dlg.m_bCollectRemote;
    g_settings.MaxHistory = static_cast<uint16_t>(dlg.m_nMaxEntries);
    SaveSettings();
}

// No further question follows OK, because applying these values discards no stored data.
void OnOptionsAutoLoad() {
    CAutoLoadDlg dlg;
    dlg.m_bUseMeta = g_settings.UseMetaRefresh != 0;
    dlg.m_bNotify = g_settings.NotifyAcoustically != 0;
    dlg.m_nPeriod = g_settings.RefreshPeriod;
    if (dlg.DoModal() != IDOK)
        return;
    g_settings.UseMetaRefresh = dlg.m_bUseMeta;
    g_settings.NotifyAcoustically = dlg.m_bNotify;
    g_settings.RefreshPeriod = static_cast<uint16_t>(dlg.m_nPeriod);
}

void OnOptionsCookies() {
    CCookiesDlg dlg;
    dlg.m_bEnabled = g_settings.AcceptAlways != 0;
    dlg.m_bConfirm = g_settings.ConfirmAccept != 0;
    dlg.m_nMaxCookies = g_settings.MaxCookies;
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_nMaxCookies != g_settings.MaxCookies &&
        MessageBoxString(IDS_CONFIRM_CLEAR_COOKIES, MB_YESNO) == IDYES)
        ClearCookies(true); // writes the emptied store file
    // The settings apply whatever the answer.
    g_settings.AcceptAlways = dlg.m_bEnabled;
    g_settings.ConfirmAccept = dlg.m_bConfirm;
    g_settings.MaxCookies = static_cast<uint16_t>(dlg.m_nMaxCookies);
    SaveSettings();
}

void EditFavorites(CWavelarkDoc& doc, const std::u16string& addUrl) {
    CFavoritesDlg dlg(doc.m_favoritesList, addUrl);
    if (dlg.DoModal() != IDOK)
        return;
    SaveFavorites(doc.m_favoritesList);
    if (CDocumentView* view = doc.GetFirstView())
        view->SendMessage(WM_FAVORITES_CHANGED, 0, reinterpret_cast<LParam>(&doc.m_favoritesList));
    RebuildFavoritesMenu(doc.GetFrame() ? doc.GetFrame()->GetMenu() : nullptr, doc.m_favoritesList,
                         doc.m_nFavMenuItems);
}

// The view keeps ownership of the source; the dialog gets just a raw pointer and the length. The
// result of DoModal is ignored because nothing is applied here.
void OnEditSource(CWavelarkView& view) {
    CSourceDlg dlg(view.m_pSource.get(), view.m_nSourceLength);
    dlg.DoModal();
}

void RegisterDialogCommands(CWavelarkDoc& doc, CWavelarkView& view) {
    CWavelarkDoc* d = &doc;
    doc.OnCommand(ID_OPTIONS_GENERAL, [d] { OnOptionsGeneral(*d); });
    doc.OnCommand(ID_OPTIONS_AUTOLOAD, [] { OnOptionsAutoLoad(); });
    doc.OnCommand(ID_OPTIONS_CACHE, [d] { OnOptionsCache(*d); });
    doc.OnCommand(ID_OPTIONS_COOKIES, [] { OnOptionsCookies(); });
    doc.OnCommand(ID_OPTIONS_HISTORY, [d] { OnOptionsHistory(*d); });
    doc.OnCommand(ID_OPTIONS_FAVORITES, [d] { EditFavorites(*d, {}); });
    doc.OnCommand(
        ID_FAV_ADD, [d] { EditFavorites(*d, d->m_strUrl); },
        [d](CommandUI& ui) { ui.Enable(!d->m_strUrl.empty()); });
    CWavelarkView* v = &view;
    view.OnCommand(
        ID_EDIT_SOURCE, [v] { OnEditSource(*v); },
        [d](CommandUI& ui) { ui.Enable(!d->m_strUrl.empty()); });
}
