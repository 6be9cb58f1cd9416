// The document's life: construction, start (the stores loaded) and close.
#include "nav/wavelark_doc.h"

#include "app/app_values.h"
#include "app/settings.h"
#include "nav/document_view.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "platform/frame_window.h"
#include "platform/url_box.h"
#include "res/strings.h"
#include "store/cookies.h"
#include "store/favorites.h"
#include "store/favorites_menu.h"
#include "store/history.h"
#include "store/page_cache.h"

namespace {
// The address the URL box's list starts with.
constexpr char16_t kMakerWebAddress[] = u"https://wavelark.example.org/";
} // namespace

CWavelarkDoc::CWavelarkDoc()
    : m_pTransfer(std::make_unique<CTransferState>()), m_bBusy(m_pTransfer->m_bBusy) {
    m_posCurrent = m_navList.end();
    g_strCurrentUrl.clear();
    g_strAuthorizationHeader.clear();
    g_strAuthorizationHost.clear();
    g_strCookieConfirmedHost.clear();
    g_settings.UseMetaRefresh = 1;
    g_settings.NotifyAcoustically = 1;
    g_settings.RefreshPeriod = 10;
    RegisterCommands();
}

CWavelarkDoc::~CWavelarkDoc() = default;

void CWavelarkDoc::PostToView(unsigned message, WParam wParam, LParam lParam) {
    if (m_pView)
        m_pView->PostMessage(message, wParam, lParam);
}

bool CWavelarkDoc::OnNewDocument() {
    // A second run (the New command) leaves the stores, the lists and the transfer
    // record as they are.
    if (m_bInitialized)
        return true;
    m_bInitialized = true;
    m_pTransfer->SetView(m_pView);
    m_bBusy = true;
    SetUrlBoxText(LoadStringResource(IDS_INITIALIZING));

    CreateCacheIndex();
    LoadCacheIndex();
    CreateCookieStore();
    LoadCookies();
    LoadHistory(m_historyList);
    LoadFavorites(m_favoritesList);
    RebuildFavoritesMenu(m_pFrame ? m_pFrame->GetMenu() : nullptr, m_favoritesList,
                         m_nFavMenuItems);

    PostToView(WM_HISTORY_CHANGED, 0, reinterpret_cast<LParam>(&m_historyList));
    PostToView(WM_FAVORITES_CHANGED, 0, reinterpret_cast<LParam>(&m_favoritesList));
    if (m_pFrame)
        m_pFrame->GetUrlBox().AddString(kMakerWebAddress);
    if (m_pView)
        m_pView->SetTimer(kStartPageTimer, m_pView->StartPageDelay());
    return true;
}

void CWavelarkDoc::OnCloseDocument() {
    // The worker is stopped before the stores are saved, so a page it is still putting
    // into the cache never meets a cleared index and every stored file is indexed.
    m_pTransfer->CloseAndWait();
    if (!m_bInitialized)
        return;
    m_bInitialized = false;

    SaveCacheIndex();
    ClearCache(false);
    DeleteCacheIndex();
    SaveCookies();
    ClearCookies(false);
    DeleteCookieStore();
    SaveHistory(m_historyList);
    ClearHistory(m_historyList, m_navList);
    SaveFavorites(m_favoritesList);
    ClearFavorites(m_favoritesList);
    m_navList.clear();
    m_posCurrent = m_navList.end();
    m_pCurrentEntry = nullptr;
}

CUrlListPosition CWavelarkDoc::RecordNavigation(const std::u16string& url,
                                                const std::u16string& title, bool bFromHistory) {
    if (bFromHistory)
        return m_posCurrent;
    if (!m_navList.empty() && m_pCurrentEntry && m_pCurrentEntry->m_strTitle == title &&
        m_pCurrentEntry->m_strUrl == url)
        return m_posCurrent; // a reload adds nothing

    auto entry = std::make_unique<CUrlEntry>(url, title);
    if (AddToHistory(m_historyList, *entry))
        PostToView(WM_HISTORY_CHANGED, 0, reinterpret_cast<LParam>(&m_historyList));

    const std::size_t limit = g_settings.MaxHistory;
    bool currentIsOldest = m_posCurrent != m_navList.end() && m_posCurrent == m_navList.begin();
    // When the current entry is the oldest, dropping it would take the insertion point
    // away: it stays, and the limit is kept after the forward entries are discarded.
    if (!currentIsOldest && !m_navList.empty() && m_navList.size() >= limit) {
        if (m_posCurrent == m_navList.begin())
            m_posCurrent = m_navList.end();
        m_navList.pop_front();
    }
    CUrlListPosition position;
    if (!m_navList.empty() && m_posCurrent != m_navList.end())
        position = m_navList.insert(std::next(m_posCurrent), std::move(entry));
    else
        position = m_navList.insert(m_navList.end(), std::move(entry));
    m_navList.erase(std::next(position), m_navList.end());
    while (m_navList.size() > limit && m_navList.begin() != position)
        m_navList.pop_front();
    return position;
}
