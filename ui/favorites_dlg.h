// The favorites editor (template 139): adds, replaces and removes favourites on a
// working copy of the favorites store; only OK puts the copy into the store.
#pragma once
#include <string>

#include "platform/dialog.h"
#include "store/url_entry.h"

constexpr unsigned IDD_FAVORITES = 139;
constexpr unsigned IDC_FAV_REMOVE = 1002;
constexpr unsigned IDC_FAV_LIST = 1013;
constexpr unsigned IDC_FAV_URL = 1014;
constexpr unsigned IDC_FAV_ADD = 1015;
constexpr unsigned IDC_FAV_REPLACE = 1016;
constexpr unsigned IDC_FAV_ENTRY = 1018;

// The entry text a new favourite from Fav > Add... starts with.
inline constexpr char16_t kEnterEntryText[] = u"- Enter entry -";

class CFavoritesDlg : public Dialog {
  public:
    // `store`: the favorites store (target URL, menu entry text); `addUrl`: an address
    // to offer for adding, or empty.
    CFavoritesDlg(CUrlList& store, std::u16string addUrl);
    ~CFavoritesDlg() override;

    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    const CUrlList& WorkingList() const { return m_working; }
    const CUrlEntry* Selected() const { return m_pSelected; }

    // Exchanged with the two fields; the editor itself reads the fields.
    std::u16string m_strEntry;
    std::u16string m_strUrl;

  private:
    void OnSelectLine();
    void OnAdd();
    void OnReplace();
    void OnRemove();
    // True when a favourite other than `except` has this entry text or target URL.
    bool Taken(const std::u16string& url, const std::u16string& entry,
               const CUrlEntry* except) const;
    int LineOf(const CUrlEntry* favorite) const;
    void SelectLine(int line); // the line's favourite fills the fields

    CUrlList& m_store;
    CUrlList m_working;
    std::u16string m_strAddUrl;
    CUrlEntry* m_pSelected = nullptr;
};
