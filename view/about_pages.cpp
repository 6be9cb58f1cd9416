// The about: pages, answered from the string table.
#include "view/wavelark_view.h"

#include "nav/status.h"
#include "res/strings.h"

namespace {
struct AboutKey {
    const char16_t* key;
    unsigned stringId;
};
// Searched as substrings of the whole address, in this order; the first found wins.
constexpr AboutKey kAboutKeys[] = {
    {u"blank", IDS_ABOUT_BLANK_PAGE},     {u"info", IDS_ABOUT_INFO_PAGE},
    {u"vorna", IDS_ABOUT_MAKER_PAGE},     {u"cancelled", IDS_ABOUT_CANCELLED_PAGE},
    {u"credits", IDS_ABOUT_CREDITS_PAGE},
};
} // namespace

void CWavelarkView::ShowAboutPage(const std::u16string& url) {
    m_bDocumentShown = 1;
    m_bHistoryShown = 0;
    m_bFavoritesShown = 0;
    if (m_wndFramePane)
        m_wndFramePane->Show(false);
    if (m_wndListPane)
        m_wndListPane->Show(false);
    if (m_wndDocPane)
        m_wndDocPane->Show(true);
    unsigned id = IDS_ABOUT_UNKNOWN_PAGE;
    for (const auto& k : kAboutKeys) {
        if (url.find(k.key) != std::u16string::npos) {
            id = k.stringId;
            break;
        }
    }
    WriteAboutPage(id);
    SetUrlBoxText(url);
}

void CWavelarkView::WriteAboutPage(unsigned stringId) {
    WritePage(m_wndDocPane.get(), LoadStringResource(stringId));
}
