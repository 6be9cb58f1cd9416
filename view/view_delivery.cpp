// What reaches the view from the document and its worker: pages, failures and finished
// downloads; and the one entry for every navigation.
#include "view/wavelark_view.h"

#include "app/settings.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/html_pane.h"
#include "platform/memory.h"
#include "platform/text.h"

void CWavelarkView::AttachDocument(CWavelarkDoc* doc, std::u16string firstPage) {
    m_pDocument = doc;
    m_strFirstPage = std::move(firstPage);
    DocumentLink link;
    link.isBusy = [doc] { return doc->m_bBusy; };
    link.currentIsFrameset = [doc] {
        return doc->m_pCurrentEntry && doc->m_pCurrentEntry->m_dwValue;
    };
    SetDocumentLink(std::move(link));
    OnMessage(WM_TRANSFER_DONE, [this](WParam w, LParam l) { return OnPageOrImage(w, l); });
    OnMessage(WM_TRANSFER_FAILED, [this](WParam w, LParam l) { return OnTransferFailed(w, l); });
    OnMessage(WM_DOWNLOAD_DONE, [this](WParam, LParam l) { return OnDownloadDone(l); });
    OnMessage(WM_SHOW_DOCUMENT, [this](WParam, LParam) {
        ShowDocumentPane();
        return 0;
    });
    OnMessage(WM_TIMER, [this](WParam id, LParam) -> LResult {
        if (id != kStartPageTimer)
            return 0;
        // The start: the busy state ends and the first page is loaded.
        KillTimer(kStartPageTimer);
        m_pDocument->m_bBusy = false;
        Navigate(m_strFirstPage.empty() ? g_settings.Start : m_strFirstPage, false, false, nullptr);
        return 0;
    });
}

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

namespace {
// Takes the data block over from the record.
void ReleaseBlock(TransferRecord* record) {
    if (record && record->pData) {
        FreeBlock(record->pData);
        record->pData = nullptr;
    }
}
} // namespace

LResult CWavelarkView::OnPageOrImage(WParam wParam, LParam lParam) {
    auto* record = reinterpret_cast<TransferRecord*>(lParam);
    if (!record || !record->pData)
        return 0;
    if (wParam == 0 && m_wndDocPane) {
        m_wndDocPane->SendMessage(WM_SETTEXT, 0, 0);
        m_wndDocPane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(record->pData));
        m_wndDocPane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        ShowDocumentPane();
    }
    ReleaseBlock(record);
    EndOfLoad();
    return 0;
}

LResult CWavelarkView::OnTransferFailed(WParam wParam, LParam lParam) {
    ReleaseBlock(reinterpret_cast<TransferRecord*>(lParam));
    if (wParam == 0) {
        ShowAboutPage(u"about:navigation cancelled");
        if (!m_strAnchor.empty() && m_wndDocPane) {
            m_wndDocPane->SendMessage(DTM_ANCHORW, 0,
                                      reinterpret_cast<LParam>(m_strAnchor.c_str()));
            m_strAnchor.clear();
        }
    }
    SetUrlBoxText(m_pDocument ? m_pDocument->m_strUrl : std::u16string());
    if (m_pDocument)
        m_pDocument->m_bBusy = false;
    return 0;
}

LResult CWavelarkView::OnDownloadDone(LParam lParam) {
    ReleaseBlock(reinterpret_cast<TransferRecord*>(lParam));
    if (m_pDocument) {
        m_pDocument->m_bBusy = false;
        SetUrlBoxText(m_pDocument->m_strUrl);
    }
    return 0;
}

void CWavelarkView::EndOfLoad() {
    if (m_pDocument) {
        SetUrlBoxText(m_pDocument->m_strUrl);
        m_pDocument->m_bBusy = false;
    }
    if (!m_strAnchor.empty() && m_wndDocPane) {
        m_wndDocPane->SendMessage(DTM_ANCHORW, 0, reinterpret_cast<LParam>(m_strAnchor.c_str()));
        m_strAnchor.clear();
    }
}
