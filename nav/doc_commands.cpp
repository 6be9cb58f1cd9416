// The document's command map: Goto URL, Stop, Reload, Move Back and Forward, Home,
// Open File, the favourites of the Fav menu and the four Clear commands, each with
// its enabling rule. Commands reach the document after the view and before the frame.
#include "nav/doc_commands.h"

#include "app/settings.h"
#include "nav/document_view.h"
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/cursor.h"
#include "platform/frame_window.h"
#include "platform/internet.h"
#include "platform/message_box.h"
#include "platform/sip.h"
#include "platform/url_crack.h"
#include "res/strings.h"
#include "store/cookies.h"
#include "store/favorites.h"
#include "store/favorites_menu.h"
#include "store/history.h"
#include "store/page_cache.h"
#include "store/picture_cache.h"
#include "ui/file_browser_dlg.h"
#include "ui/main_frame.h"

namespace {

bool IsBlankOrControl(char16_t c) {
    return c <= u' ' || c == 0x7F;
}

// Cuts `text` to at most `size` units without splitting a surrogate pair.
void CutTo(std::u16string& text, std::size_t size) {
    if (text.size() <= size)
        return;
    text.resize(size);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.pop_back();
}

// The question before a Clear command, asked only while ConfirmDelete is on.
bool ConfirmClear(unsigned stringId) {
    if (!g_settings.ConfirmDelete)
        return true;
    return MessageBoxString(stringId, MB_YESNO) == IDYES;
}

} // namespace

std::u16string CompleteTypedAddress(const std::u16string& typed, bool* fileScheme) {
    std::u16string text = typed.substr(0, kUrlBoxReadChars);
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    text = text.substr(first, last - first);
    if (fileScheme)
        *fileScheme = false;
    if (text.empty())
        return text;

    CrackedUrl parts;
    bool isAddress = CrackUrl(text, parts);
    // "localhost:8080/x" names a host and a port, not a scheme "localhost".
    if (isAddress && parts.scheme == kSchemeUnknown) {
        std::size_t colon = text.find(u':');
        if (colon + 1 < text.size() && text[colon + 1] >= u'0' && text[colon + 1] <= u'9')
            isAddress = false;
    }
    std::u16string address = isAddress ? text : u"http://" + text;
    // The address buffers hold kMaxAddressChars characters: a longer address is cut
    // here, so the list shows what is fetched.
    CutTo(address, kMaxAddressChars);
    if (fileScheme)
        *fileScheme = isAddress && parts.scheme == kSchemeFile;
    return address;
}

void CWavelarkDoc::RegisterCommands() {
    auto notBusy = [this](CommandUI& ui) { ui.Enable(!m_bBusy); };
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(
        ID_CACHE_CLEAR, [this] { OnClearCache(); },
        [](CommandUI& ui) { ui.Enable(g_settings.EnableCache != 0); });
    OnCommand(
        ID_COOKIES_CLEAR, [this] { OnClearCookies(); },
        [](CommandUI& ui) { ui.Enable(g_settings.AcceptAlways != 0); });
    OnCommand(
        ID_FAVORITES_CLEAR, [this] { OnClearFavorites(); },
        [this](CommandUI& ui) { ui.Enable(!m_favoritesList.empty()); });
    OnCommand(
        ID_HISTORY_CLEAR, [this] { OnClearHistory(); },
        [this](CommandUI& ui) { ui.Enable(!m_historyList.empty()); });
    OnCommand(
        ID_GOTO_URL, [this] { OnGotoUrl(); }, notBusy);
    OnCommand(
        ID_STOP, [this] { OnStop(); }, [this](CommandUI& ui) { ui.Enable(m_bBusy); });
    OnCommand(
        ID_RELOAD, [this] { OnReload(); },
        [this](CommandUI& ui) { ui.Enable(!m_bBusy && !m_strUrl.empty()); });
    OnCommand(
        ID_MOVE_BACK, [this] { OnMoveBack(); },
        [this](CommandUI& ui) { ui.Enable(CanMoveBack()); });
    OnCommand(
        ID_MOVE_FORWARD, [this] { OnMoveForward(); },
        [this](CommandUI& ui) { ui.Enable(CanMoveForward()); });
    OnCommand(
        ID_HOME, [this] { OnHome(); }, notBusy);
    for (unsigned id = ID_FAVORITE_FIRST; id <= ID_FAVORITE_LAST; ++id)
        OnCommand(id, [this, id] { OnFavorite(id); });
}

void CWavelarkDoc::ShowDocumentPane() {
    if (m_pView)
        m_pView->SendMessage(WM_SHOW_DOCUMENT);
}

void CWavelarkDoc::NavigateView(const std::u16string& url, bool bNoCache, bool bFromHistory) {
    if (m_pView)
        m_pView->Navigate(url, bNoCache, bFromHistory, nullptr);
}

void CWavelarkDoc::OnGotoUrl() {
    SipShowIM(false);
    if (!m_pFrame)
        return;
    bool file = false;
    std::u16string address = CompleteTypedAddress(m_pFrame->GetUrlBox().GetText(), &file);
    if (address.empty())
        return; // nothing but blanks: there is nowhere to go
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pFrame))
        frame->AddUrlToList(address);
    ShowDocumentPane();
    NavigateView(address, file, false);
}

void CWavelarkDoc::OnStop() {
    // The worker is told through its abort and wake events and let go without waiting;
    // it reports the unfinished transfer to the view, which clears the busy flag.
    if (m_pTransfer->HasWorker())
        m_pTransfer->Stop();
    // A request still waiting for its answer is abandoned at once; the worker is idle
    // then and says nothing, and the navigation request reports the stop itself.
    if (m_pWaitingCancel) {
        m_bWaitStopped = true;
        m_pWaitingCancel->Cancel();
    }
}

void CWavelarkDoc::OnReload() {
    if (m_strUrl.empty())
        return;
    ShowDocumentPane();
    NavigateView(m_strUrl, true, false);
}

bool CWavelarkDoc::CanMoveBack() const {
    if (m_navList.empty() || !m_pCurrentEntry || m_posCurrent == m_navList.end())
        return false;
    return m_posCurrent != m_navList.begin() && !m_bBusy;
}

bool CWavelarkDoc::CanMoveForward() const {
    if (m_navList.empty() || !m_pCurrentEntry || m_posCurrent == m_navList.end())
        return false;
    return std::next(m_posCurrent) != m_navList.end() && !m_bBusy;
}

void CWavelarkDoc::OnMoveBack() {
    if (m_posCurrent == m_navList.end() || m_posCurrent == m_navList.begin())
        return;
    // The position moves before the page is fetched and stays if the fetch fails.
    --m_posCurrent;
    m_pCurrentEntry = m_posCurrent->get();
    ShowDocumentPane();
    NavigateView(m_pCurrentEntry->m_strUrl, false, true);
}

void CWavelarkDoc::OnMoveForward() {
    if (m_posCurrent == m_navList.end() || std::next(m_posCurrent) == m_navList.end())
        return;
    ++m_posCurrent;
    m_pCurrentEntry = m_posCurrent->get();
    ShowDocumentPane();
    NavigateView(m_pCurrentEntry->m_strUrl, false, true);
}

void CWavelarkDoc::OnHome() {
    ShowDocumentPane();
    NavigateView(g_settings.Start, false, false);
}

void CWavelarkDoc::OnFileOpen() {
    SipShowIM(false);
    CFileBrowserDlg dialog(u"HTML Files (*.html)|*.html|All Files (*.*)|*.*||",
                           CFileBrowserDlg::kFileMustExist);
    dialog.SetTitle(u"Open File");
    dialog.SetInitialDir(u"\\");
    if (dialog.DoModal() != IDOK)
        return;
    std::u16string path = dialog.GetPathName();
    if (path.empty())
        return;
    std::u16string url = CreateFileUrl(path);
    // The address must fit its 1000-character buffer; a longer one is not built.
    if (url.size() > kMaxAddressChars)
        return;
    ShowDocumentPane();
    NavigateView(url, true, false);
}

void CWavelarkDoc::OnFavorite(unsigned id) {
    Menu* menu = m_pFrame ? m_pFrame->GetMenu() : nullptr;
    if (!menu)
        return;
    const MenuItem* item = menu->FindItem(id);
    if (!item)
        return;
    std::u16string text = item->text;
    CutTo(text, kMenuTextChars - 1);
    for (const auto& favorite : m_favoritesList) {
        if (favorite->m_strTitle == text) {
            // Copied: the list may change while the page is fetched.
            std::u16string target = favorite->m_strUrl;
            ShowDocumentPane();
            NavigateView(target, false, false);
            return;
        }
    }
}

void CWavelarkDoc::OnClearFavorites() {
    if (!ConfirmClear(IDS_CONFIRM_CLEAR_FAVORITES))
        return;
    ClearFavorites(m_favoritesList);
    // Cleared on disk at once, as the close would leave it.
    SaveFavorites(m_favoritesList);
    if (m_pView)
        m_pView->SendMessage(WM_FAVORITES_CHANGED, 0, reinterpret_cast<LParam>(&m_favoritesList));
    RebuildFavoritesMenu(m_pFrame ? m_pFrame->GetMenu() : nullptr, m_favoritesList,
                         m_nFavMenuItems);
}

void CWavelarkDoc::OnClearHistory() {
    if (!ConfirmClear(IDS_CONFIRM_CLEAR_HISTORY))
        return;
    ClearHistory(m_historyList, m_navList);
    SaveHistory(m_historyList);
    // The navigation list is empty now: no entry is current.
    m_posCurrent = m_navList.end();
    m_pCurrentEntry = nullptr;
    PostToView(WM_HISTORY_CHANGED, 0, reinterpret_cast<LParam>(&m_historyList));
}

void CWavelarkDoc::OnClearCache() {
    if (!ConfirmClear(IDS_CONFIRM_CLEAR_CACHE))
        return;
    WaitCursor wait;
    ClearCache(true);
    PictureCache().Clear();
}

void CWavelarkDoc::OnClearCookies() {
    if (!ConfirmClear(IDS_CONFIRM_CLEAR_COOKIES))
        return;
    ClearCookies(true); // writes the emptied store file before the files go
}
