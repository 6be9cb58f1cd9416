// The favorites editor: the working list, its list box lines and the four actions.
#include "ui/favorites_dlg.h"

#include "app/settings.h"
#include "platform/message_box.h"
#include "res/strings.h"

// The store is held by reference and must outlive the dialog, while the address is the dialog's
// own copy.
CFavoritesDlg::CFavoritesDlg(CUrlList& store, std::u16string addUrl)
    : Dialog(IDD_FAVORITES), m_store(store), m_strAddUrl(std::move(addUrl)) {
    OnControl(IDC_FAV_LIST, LBN_SELCHANGE, [this] { OnSelectLine(); });
    OnCommand(IDC_FAV_ADD, [this] { OnAdd(); });
    OnCommand(IDC_FAV_REPLACE, [this] { OnReplace(); });
    OnCommand(IDC_FAV_REMOVE, [this] { OnRemove(); });
}

CFavoritesDlg::~CFavoritesDlg() = default;

void CFavoritesDlg::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_FAV_ENTRY, m_strEntry);
    dx.Text(IDC_FAV_URL, m_strUrl);
}

// Fills the working list with copies, so that edits leave the store alone until OK. Each line
// shows the URL and carries the address of its copy as item data, which is how LineOf and
// SelectLine get from one to the other.
bool CFavoritesDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_pSelected = nullptr;
    m_working.clear();
    ClearList(IDC_FAV_LIST);
    if (m_store.empty() && m_strAddUrl.empty())
        return true;
    for (const auto& favorite : m_store) {
        auto copy = std::make_unique<CUrlEntry>(favorite->m_strUrl, favorite->m_strTitle);
        AddListItem(IDC_FAV_LIST, copy->m_strUrl, reinterpret_cast<uintptr_t>(copy.get()));
        m_working.push_back(std::move(copy));
    }
    // With an address to add, no line is selected and m_pSelected stays null, so Replace and
    // Remove do nothing until the user picks a line.
    if (!m_strAddUrl.empty()) {
        SetItemText(IDC_FAV_URL, m_strAddUrl);
        SetItemText(IDC_FAV_ENTRY, kEnterEntryText);
    } else {
        SelectLine(0);
    }
    return true;
}

int CFavoritesDlg::LineOf(const CUrlEntry* favorite) const {
    for (int i = 0; i < GetListCount(IDC_FAV_LIST); ++i)
        if (GetListItemData(IDC_FAV_LIST, i) == reinterpret_cast<uintptr_t>(favorite))
            return i;
    return -1;
}

void CFavoritesDlg::SelectLine(int line) {
    SetListSelection(IDC_FAV_LIST, line);
    // The pointer in the item data is valid only while m_working owns that entry, so a line must
    // go whenever its entry does.
    auto* favorite = reinterpret_cast<CUrlEntry*>(GetListItemData(IDC_FAV_LIST, line));
    if (line < 0 || !favorite)
        return;
    m_pSelected = favorite;
    SetItemText(IDC_FAV_URL, favorite->m_strUrl);
    SetItemText(IDC_FAV_ENTRY, favorite->m_strTitle);
}

void CFavoritesDlg::OnSelectLine() {
    int line = GetListSelection(IDC_FAV_LIST);
    if (line >= 0)
        SelectLine(line);
}

bool CFavoritesDlg::Taken(const std::u16string& url, const std::u16string& entry,
                          const CUrlEntry* except) const {
    for (const auto& favorite : m_working)
        if (favorite.get() != except &&
            (favorite->m_strTitle == entry || favorite->m_strUrl == url))
            return true;
    return false;
}

void CFavoritesDlg::OnAdd() {
    std::u16string url = GetItemText(IDC_FAV_URL);
    std::u16string entry = GetItemText(IDC_FAV_ENTRY);
    if (url.empty() || entry.empty())
        return;
    // The limit counts the working copy, not the store, so removing a favourite makes room at
    // once. With a limit of 20, the twentieth is accepted and the next refused.
    if (m_working.size() >= g_settings.MaxFavorites) {
        MessageBoxString(IDS_FAVORITES_FULL, MB_OK);
        return;
    }
    if (Taken(url, entry, nullptr)) {
        MessageBoxString(IDS_FAVORITE_TAKEN, MB_OK);
        return;
    }
    auto added = std::make_unique<CUrlEntry>(url, entry);
    // Taken before the move: moving the unique_ptr into the list leaves the object where it is, so
    // this pointer remains good.
    CUrlEntry* favorite = added.get();
    m_working.push_back(std::move(added));
    int line = AddListItem(IDC_FAV_LIST, url, reinterpret_cast<uintptr_t>(favorite));
    SetListSelection(IDC_FAV_LIST, line);
    m_pSelected = favorite;
}

void CFavoritesDlg::OnReplace() {
    if (!m_pSelected)
        return;
    std::u16string url = GetItemText(IDC_FAV_URL);
    std::u16string entry = GetItemText(IDC_FAV_ENTRY);
    if (Taken(url, entry, m_pSelected)) {
        MessageBoxString(IDS_FAVORITE_TAKEN, MB_OK);
        return;
    }
    m_pSelected->m_strUrl = url;
    m_pSelected->m_strTitle = entry;
    // The favourite keeps its place in the list; only its line moves to the end.
    DeleteListItem(IDC_FAV_LIST, LineOf(m_pSelected));
    int line = AddListItem(IDC_FAV_LIST, url, reinterpret_cast<uintptr_t>(m_pSelected));
    SetListSelection(IDC_FAV_LIST, line);
}

void CFavoritesDlg::OnRemove() {
    if (!m_pSelected)
        return;
    // Both the line and the entry are looked up through m_pSelected, so it is cleared only after
    // both are gone. SelectLine then sets it to the favourite of the first remaining line.
    DeleteListItem(IDC_FAV_LIST, LineOf(m_pSelected));
    m_working.remove_if([this](const auto& favorite) { return favorite.get() == m_pSelected; });
    m_pSelected = nullptr;
    if (GetListCount(IDC_FAV_LIST) > 0) {
        SelectLine(0);
    } else {
        SetItemText(IDC_FAV_URL, u"");
        SetItemText(IDC_FAV_ENTRY, u"");
    }
}

void CFavoritesDlg::OnOK() {
    if (!UpdateData(true))
        return;
    // Clearing destroys the old entries, so pointers to them do not survive OK. The splice then
    // moves the copies over without copying again and leaves m_working empty.
    m_store.clear();
    m_store.splice(m_store.end(), m_working);
    m_pSelected = nullptr;
    EndDialog(IDOK);
}

void CFavoritesDlg::OnCancel() {
    m_pSelected = nullptr;
    // The lines go before the entries they point to.
    ClearList(IDC_FAV_LIST);
    m_working.clear();
    EndDialog(IDCANCEL);
}
