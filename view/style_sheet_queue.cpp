// Linked and imported style sheets of pages over HTTP: the document pane asks for each
// by address and cookie; the view fetches them through the image queue (the same
// navigation request, cache and worker, one fetch at a time, sheets ahead of images)
// and hands each sheet's bytes back to the pane, or tells it the sheet will not come.
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/html_pane.h"
#include "view/wavelark_view.h"

void CWavelarkView::QueueStyleSheet(const std::u16string& url, uint32_t cookie) {
    auto request = std::make_unique<CImageRequest>();
    request->m_strUrl = url;
    request->m_dwCookie = cookie;
    request->m_kind = CImageRequest::Kind::StyleSheet;
    request->m_nPage = m_nPageGeneration;
    // The page is restyled once its sheets are in: they go behind the sheets already
    // waiting and ahead of every image that has not started.
    auto at = m_imageQueue.begin();
    if (m_bFrontInFlight && at != m_imageQueue.end())
        ++at;
    while (at != m_imageQueue.end() && (*at)->m_kind == CImageRequest::Kind::StyleSheet)
        ++at;
    m_imageQueue.insert(at, std::move(request));
    // A pane that restyles later (after the load ended) may ask for what the new sheets
    // import: nothing else will start it, so the view does once this notice is over.
    if (!m_bDeliveringPage && !m_bFrontInFlight && !Busy())
        PostMessage(WM_START_QUEUE);
}

void CWavelarkView::FailRequest(const CImageRequest& request) {
    if (!m_wndDocPane)
        return;
    if (request.m_kind == CImageRequest::Kind::Image)
        m_wndDocPane->SendMessage(DTM_IMAGEFAIL, 0, request.m_dwCookie);
    else if (request.m_nPage == m_nPageGeneration)
        m_wndDocPane->SendMessage(DTM_STYLESHEETFAIL, 0, request.m_dwCookie);
}

void CWavelarkView::DeliverStyleSheet(TransferRecord& record) {
    const CImageRequest& request = *m_imageQueue.front();
    // A sheet is text as the server sent it: no page test and no decoder. An error
    // answer (its body is the server's error page) and an oversized sheet are skipped.
    const uint32_t status = m_pDocument ? m_pDocument->m_dwAnswerStatus : 0;
    const bool answered = status == 0 || (status >= 200 && status < 300);
    if (request.m_nPage != m_nPageGeneration || !m_wndDocPane) {
        // asked for by a page that has gone: its bytes reach no one
    } else if (answered && record.dwLength <= kMaxStyleSheetBytes) {
        StyleSheetInfo info{request.m_dwCookie, reinterpret_cast<const char*>(record.pData),
                            record.dwLength};
        // The pane may ask for the sheets this one imports while it takes it: they queue
        // behind the front, which goes below.
        m_wndDocPane->SendMessage(DTM_SETSTYLESHEET, 0, reinterpret_cast<LParam>(&info));
    } else {
        m_wndDocPane->SendMessage(DTM_STYLESHEETFAIL, 0, request.m_dwCookie);
    }
    m_imageQueue.pop_front();
    m_bFrontInFlight = false;
}
