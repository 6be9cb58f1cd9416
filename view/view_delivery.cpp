// What reaches the view from the document and its worker: pages, failures, finished
// downloads and list changes; and the end of a load.
#include "view/wavelark_view.h"

#include "app/settings.h"
#include "nav/resource_type.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/html_pane.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "res/strings.h"
#include "store/page_cache.h"

#include <utility>

void DataBlockFree::operator()(char* block) const {
    FreeBlock(block);
}

std::unique_ptr<char[], DataBlockFree> DataBlockCopy(std::string_view bytes) {
    auto* block = static_cast<char*>(AllocZeroedBlock(bytes.size() + 1));
    if (block)
        std::copy(bytes.begin(), bytes.end(), block);
    return std::unique_ptr<char[], DataBlockFree>(block);
}

namespace {
// The view takes the data block over from the record.
void ReleaseBlock(TransferRecord* record) {
    if (record && record->pData) {
        FreeBlock(record->pData);
        record->pData = nullptr;
    }
}
} // namespace

void CWavelarkView::AttachDocument(CWavelarkDoc* doc, std::u16string firstPage) {
    m_pDocument = doc;
    m_strFirstPage = std::move(firstPage);
    DocumentLink link;
    link.isBusy = [doc] { return doc->m_bBusy; };
    link.currentIsFrameset = [doc] {
        return doc->m_pCurrentEntry && doc->m_pCurrentEntry->m_dwValue;
    };
    link.writeHistoryPage = [this, doc] { WriteHistoryPage(doc->m_historyList); };
    link.writeFavoritesPage = [this, doc] { WriteFavoritesPage(doc->m_favoritesList); };
    SetDocumentLink(std::move(link));
}

void CWavelarkView::RegisterMessages() {
    OnMessage(WM_TRANSFER_DONE, [this](WParam w, LParam l) { return OnPageOrImage(w, l); });
    OnMessage(WM_TRANSFER_FAILED, [this](WParam w, LParam l) { return OnTransferFailed(w, l); });
    OnMessage(WM_TRANSFER_PIECE, [this](WParam, LParam l) -> LResult {
        auto* record = reinterpret_cast<TransferRecord*>(l);
        if (!record)
            return 0;
        LResult r = OnTransferPiece(*record);
        record->bPiecePosted = false; // the worker may tell of the next piece
        return r;
    });
    OnMessage(WM_DOWNLOAD_DONE, [this](WParam, LParam l) { return OnDownloadDone(l); });
    OnMessage(WM_HISTORY_CHANGED, [this](WParam, LParam l) -> LResult {
        if (m_bListIsHistory && l)
            WriteHistoryPage(*reinterpret_cast<const CUrlList*>(l));
        return 0;
    });
    OnMessage(WM_SHOW_DOCUMENT, [this](WParam, LParam) {
        ShowDocumentPane();
        return 0;
    });
    OnMessage(WM_FAVORITES_CHANGED, [this](WParam, LParam l) -> LResult {
        if (!m_bListIsHistory && l)
            WriteFavoritesPage(*reinterpret_cast<const CUrlList*>(l));
        return 0;
    });
    OnMessage(WM_TIMER, [this](WParam id, LParam) { return OnTimer(static_cast<unsigned>(id)); });
    OnMessage(WM_START_QUEUE, [this](WParam, LParam) -> LResult {
        if (!Busy() && !m_bFrontInFlight && !m_imageQueue.empty())
            RequestNextImage();
        return 0;
    });
    OnNotify([this](const NotifyHeader& h) { return OnPaneNotify(h); });
}

LResult CWavelarkView::OnPageOrImage(WParam wParam, LParam lParam) {
    auto* record = reinterpret_cast<TransferRecord*>(lParam);
    if (!record || !record->pData)
        return 0; // nothing delivered: nothing changes, not even the busy flag
    if (wParam == 0)
        DeliverPage(*record);
    else if (!m_imageQueue.empty() &&
             m_imageQueue.front()->m_kind == CImageRequest::Kind::StyleSheet)
        DeliverStyleSheet(*record);
    else
        DeliverImage(*record);
    if (record->bCutAtLimit)
        TellCutAtLimit(wParam != 0, record->dwLength);
    DeliveryTail(*record);
    return 0;
}

void CWavelarkView::TellCutAtLimit(bool image, uint32_t limit) {
    // Once for the page, and once for all the images of one page.
    if (image) {
        if (m_nCutImageToldPage == m_nPageGeneration)
            return;
        m_nCutImageToldPage = m_nPageGeneration;
    }
    // The box stays up until the user closes it: the URL box shows the address meanwhile,
    // not the last figure of the cut transfer.
    if (m_pDocument)
        SetUrlBoxText(m_pDocument->m_strUrl);
    unsigned id = image ? IDS_IMAGE_CUT_AT_LIMIT : IDS_PAGE_CUT_AT_LIMIT;
    MessageBoxFormatted(id, FormatWide(LoadStringResource(id).c_str(), static_cast<long>(limit)),
                        MB_OK);
}

LResult CWavelarkView::OnTransferPiece(TransferRecord& record) {
    // Plain text and a picture are written as pages of their own, and a frameset is no
    // page: they wait for their end, as does whatever comes while Stop is on its way.
    if (record.bImage || !m_wndDocPane || record.bAbortRequested.load() ||
        (m_pDocument &&
         (m_pDocument->m_bPlainText || m_pDocument->m_nResourceType == kResourcePicture)) ||
        (m_bStreamEnded && record.dwSerial == m_nStreamSerial))
        return 0;
    const bool first = record.dwSerial != m_nStreamSerial;
    std::string piece;
    {
        std::lock_guard<std::mutex> lock(record.blockMutex);
        const uint32_t arrived = record.dwArrived.load(std::memory_order_acquire);
        const char* data = reinterpret_cast<const char*>(record.pData);
        if (first && ContainsFrameset(data, arrived))
            return 0;
        const uint32_t from = first ? 0 : m_nStreamed;
        if (!data || arrived <= from)
            return 0;
        piece.assign(data + from, arrived - from);
    }
    if (first) {
        ++m_nPageGeneration;
        m_nStreamSerial = record.dwSerial;
        m_nStreamed = 0;
        m_bStreamEnded = false;
        m_wndDocPane->SendMessage(WM_SETTEXT, 0, 0);
        if (m_pDocument)
            m_wndDocPane->SendMessage(DTM_SETBASEURL, 0,
                                      reinterpret_cast<LParam>(m_pDocument->m_strUrl.c_str()));
    }
    // The pane takes a text up to its first zero byte, as it does a whole page.
    const size_t zero = piece.find('\0');
    if (zero != std::string::npos) {
        piece.resize(zero);
        m_bStreamEnded = true;
    }
    m_nStreamed += static_cast<uint32_t>(piece.size());
    m_bDeliveringPage = true; // what the pane asks for is fetched after the page
    m_wndDocPane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(piece.c_str()));
    m_bDeliveringPage = false;
    ShowDocumentPane();
    return 0;
}

void CWavelarkView::DeliverPage(TransferRecord& record) {
    const char* text = reinterpret_cast<const char*>(record.pData);
    uint32_t length = record.dwLength;
    // A picture asked for as a page: shown on the picture page, from this answer.
    std::string picturePage;
    if (m_pDocument && !m_pDocument->m_strPictureAnswer.empty()) {
        const std::u16string address = std::exchange(m_pDocument->m_strPictureAnswer, {});
        TakeAnswerPicture(record.pData, record.dwLength, address);
        picturePage = CWavelarkDoc::PicturePageText(address);
        text = picturePage.c_str();
        length = static_cast<uint32_t>(picturePage.size());
    }
    // Plain text is no markup: no refresh, no frameset, every character as it stands.
    const bool plainText = m_pDocument && m_pDocument->m_bPlainText;
    if (g_settings.UseMetaRefresh && !plainText)
        HandleMetaRefresh(text, length);
    // The source editor's text, exactly as delivered: the block itself, zero-terminated
    // after the data, is kept (DeliveryTail then has none to free).
    m_pSource.reset(reinterpret_cast<char*>(record.pData));
    record.pData = nullptr;
    m_nSourceLength = length;

    FrameNodeList nodes;
    if (!plainText && ContainsFrameset(text, length) && ParseFrameset(text, length, nodes)) {
        StoreFrames(nodes);
        ShowDocumentPane();
        Invalidate(true);
        return;
    }
    // The pane may have had the beginning already, as it arrived.
    const bool streamed = m_nStreamSerial != 0 && record.dwSerial == m_nStreamSerial && !plainText;
    const uint32_t had = streamed ? m_nStreamed : 0;
    const bool ended = streamed && m_bStreamEnded;
    m_nStreamSerial = 0;
    if (m_wndDocPane) {
        // The pane reports the page's images and sheets while it takes the text: they
        // queue up, and are fetched once the page is in.
        m_bDeliveringPage = true;
        if (!streamed) {
            ++m_nPageGeneration;
            m_wndDocPane->SendMessage(WM_SETTEXT, 0, 0);
            if (m_pDocument) // linked style sheets are found relative to the page
                m_wndDocPane->SendMessage(DTM_SETBASEURL, 0,
                                          reinterpret_cast<LParam>(m_pDocument->m_strUrl.c_str()));
        }
        if (plainText) {
            std::string page = PlainTextPage(text, length);
            m_wndDocPane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
        } else if (!ended && had < length) {
            // The rest, read where it lies: the block is zero-terminated after the data.
            m_wndDocPane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(text + had));
        }
        m_wndDocPane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        m_bDeliveringPage = false;
    }
    ShowDocumentPane();
}

void CWavelarkView::FailQueue() {
    while (!m_imageQueue.empty()) {
        std::unique_ptr<CImageRequest> request = std::move(m_imageQueue.front());
        m_imageQueue.pop_front();
        FailRequest(*request);
    }
}

void CWavelarkView::DeliveryTail(TransferRecord& record) {
    ReleaseBlock(&record);
    if (record.bAbortRequested.load()) {
        // Stop came after the worker had read the whole answer: what came is shown,
        // and the load ends here instead of going on to the next image.
        m_bFrontInFlight = false;
        FailQueue();
        EndOfLoad();
        return;
    }
    if (!m_imageQueue.empty()) {
        RequestNextImage();
        return;
    }
    EndOfLoad();
}

LResult CWavelarkView::OnTransferFailed(WParam wParam, LParam lParam) {
    ReleaseBlock(reinterpret_cast<TransferRecord*>(lParam));
    // One transfer exists at a time: while a queued fetch is under way, a failure is
    // that fetch's, even when a worker stopped while idle names the page it read last.
    const bool pageFailed = wParam == 0 && !m_bFrontInFlight;
    if (pageFailed)
        m_nStreamSerial = 0; // what the pane had of it gives way to the cancelled page
    // Every image and sheet still waiting will not come (a pane that restyles on a
    // failed sheet may ask for more meanwhile: those fail too).
    m_bFrontInFlight = false;
    ++m_nQueueFailures;
    FailQueue();
    ReleaseCacheIndexWrites();
    if (pageFailed) {
        ShowAboutPage(u"about:navigation cancelled");
        if (!m_strAnchor.empty() && m_wndDocPane) {
            m_wndDocPane->SendMessage(DTM_ANCHORW, 0,
                                      reinterpret_cast<LParam>(m_strAnchor.c_str()));
            m_strAnchor.clear();
        }
    }
    if (m_pDocument) {
        SetUrlBoxText(m_pDocument->m_strUrl);
        m_pDocument->m_bBusy = false;
    }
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

void CWavelarkView::ReleaseCacheIndexWrites() {
    HoldCacheIndexWrites(false);
    if (m_pDocument)
        m_pDocument->Transfer().WriteHeldCacheIndexLater();
}

void CWavelarkView::EndOfLoad() {
    ReleaseCacheIndexWrites();
    if (m_pDocument) {
        SetUrlBoxText(m_pDocument->m_strUrl);
        m_pDocument->m_bBusy = false;
    }
    if (!m_strAnchor.empty() && m_wndDocPane) {
        m_wndDocPane->SendMessage(DTM_ANCHORW, 0, reinterpret_cast<LParam>(m_strAnchor.c_str()));
        m_strAnchor.clear();
    }
}
