// The one entry for every navigation: about: addresses answered here, the fragment kept
// for the end of the load, everything else handed to the document's request.
#include "view/wavelark_view.h"

#include "nav/wavelark_doc.h"
#include "platform/text.h"

void CWavelarkView::Navigate(const std::u16string& address, bool bNoCache, bool bFromHistory,
                             const char* postData) {
    std::u16string url = address;
    if (url.size() >= 6 && EqualsNoCase(std::u16string_view(url).substr(0, 6), u"about:")) {
        ShowAboutPage(url);
        return;
    }
    std::size_t hash = url.rfind(u'#');
    if (hash != std::u16string::npos) {
        m_strAnchor = url.substr(hash + 1);
        url.resize(hash);
    }
    if (m_pDocument && m_pDocument->OpenUrl(url, false, nullptr, bNoCache, bFromHistory, postData))
        ShowDocumentPane();
    m_bNoCache = bNoCache ? 1 : 0;
}
