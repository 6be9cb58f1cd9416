// What the panes report: inline images and style sheets of the document pane (queued)
// and activated links and forms of all three panes (navigated, or scrolled to within
// the page).
#include "app/settings.h"
#include "platform/html_pane.h"
#include "platform/text.h"
#include "view/wavelark_view.h"

namespace {
// A pane's 8-bit target as an address, cut to the request's address buffer without
// splitting a character.
std::u16string TargetText(const char* target) {
    std::u16string url = AnsiToWide(target ? target : "");
    if (url.size() > kPaneTargetChars) {
        std::size_t cut = kPaneTargetChars;
        if (url[cut - 1] >= 0xD800 && url[cut - 1] <= 0xDBFF)
            --cut; // keep a surrogate pair whole
        url.resize(cut);
    }
    return url;
}
} // namespace

LResult CWavelarkView::OnPaneNotify(const NotifyHeader& header) {
    const auto& nm = reinterpret_cast<const NmHtmlView&>(header);
    const bool fromDocPane = header.idFrom == IDC_HTML_DOC;
    if (header.code == NM_CONTEXTMENU)
        return OnContextMenu(reinterpret_cast<const NmPaneContext&>(header));
    if (header.code == NM_INLINE_IMAGE && fromDocPane) {
        if (g_settings.LoadImages) {
            auto request = std::make_unique<CImageRequest>();
            request->m_strUrl = TargetText(nm.target);
            request->m_dwCookie = nm.cookie;
            request->m_nBitDepth = ImageBitDepth(request->m_strUrl);
            m_imageQueue.push_back(std::move(request));
        }
    } else if (header.code == NM_STYLESHEET && fromDocPane) {
        QueueStyleSheet(TargetText(nm.target), nm.cookie);
    } else if (header.code == NM_HOTSPOT && !Busy()) {
        std::u16string url = TargetText(nm.target);
        if (fromDocPane && !url.empty() && url[0] == u'#') {
            // A named anchor of this page: scrolled to, nothing fetched.
            std::string name = nm.target ? nm.target + 1 : "";
            if (m_wndDocPane)
                m_wndDocPane->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>(name.c_str()));
        } else if (fromDocPane) {
            Navigate(url, nm.data != nullptr, false, nm.data);
        } else {
            Navigate(url, false, false, nullptr);
        }
    }
    return 0;
}
