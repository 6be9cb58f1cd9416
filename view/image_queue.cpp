// Inline images: queued as the pane reports them, fetched strictly one after another
// through the navigation request, decoded on arrival and handed to the pane by cookie.
#include <algorithm>
#include <cstring>
#include <new>

#include "app/settings.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "nav/wavelark_doc.h"
#include "platform/html_pane.h"
#include "platform/image_decoder.h"
#include "platform/message_box.h"
#include "res/strings.h"
#include "store/page_cache.h"
#include "store/picture_cache.h"
#include "view/wavelark_view.h"

namespace {
// What the decoder pulls from: the delivered block, how far it has been handed out,
// and the view's count of bytes still to hand over.
struct ImageSource {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t position = 0;
    uint32_t* bytesLeft = nullptr;
};

std::size_t ImageGetData(void* buffer, std::size_t maxBytes, void* param) {
    auto* source = static_cast<ImageSource*>(param);
    std::size_t n =
        std::min<std::size_t>({maxBytes, *source->bytesLeft, source->length - source->position});
    if (n == 0)
        return 0;
    std::memcpy(buffer, source->data + source->position, n);
    source->position += static_cast<uint32_t>(n);
    *source->bytesLeft -= static_cast<uint32_t>(n);
    return n;
}

void ImageProgress(uint32_t, uint32_t, void*) {}

// A page instead of a picture: the first 99 bytes, up to a zero byte, name html.
bool LooksLikeHtml(const uint8_t* data, uint32_t length) {
    char head[100] = {};
    std::memcpy(head, data, std::min<uint32_t>(length, 99));
    return std::strstr(head, "html") || std::strstr(head, "HTML");
}
} // namespace

uint16_t ImageBitDepth(const std::u16string& url) {
    std::size_t dot = url.rfind(u'.');
    if (dot == std::u16string::npos)
        return 24;
    std::u16string_view ext = std::u16string_view(url).substr(dot + 1);
    return ext.find(u"gif") != ext.npos || ext.find(u"GIF") != ext.npos ? 8 : 24;
}

bool CWavelarkView::Decode(const uint8_t* data, uint32_t length, uint32_t* bytesLeft,
                           uint16_t bitDepth, Bitmap& bitmap) {
    ImageSource source{data, length, 0, bytesLeft};
    if (!m_pImageBuffer) // made with the first picture: a page without any needs none
        m_pImageBuffer = std::make_unique<uint8_t[]>(kImageBufferSize);
    DecompressImageInfo info;
    info.buffer = m_pImageBuffer.get();
    info.bufferSize = kImageBufferSize;
    info.bitDepth = bitDepth;
    info.param = &source;
    info.maxWidth = kMaxImageSide;
    info.maxHeight = kMaxImageSide;
    info.getData = ImageGetData;
    info.progress = ImageProgress;
    struct Clean {
        uint8_t* buffer;
        ~Clean() {
            if (buffer)
                std::memset(buffer, 0, kImageBufferSize);
        }
    } clean{m_pImageBuffer.get()};
    return DecompressImageIndirect(info, bitmap) == kImageOk;
}

void CWavelarkView::TakeAnswerPicture(const uint8_t* data, uint32_t length,
                                      const std::u16string& address) {
    m_pAnswerPicture.reset();
    m_strAnswerPicture = m_pDocument ? m_pDocument->ResolveUrl(address) : address;
    uint32_t bytesLeft = length;
    auto bitmap = std::make_shared<Bitmap>();
    try {
        if (!Decode(data, length, &bytesLeft, ImageBitDepth(address), *bitmap))
            return; // the picture page's image asks for it, and fails as such
    } catch (const std::exception&) {
        return;
    }
    PictureCache().Store(m_strAnswerPicture, bitmap);
    m_pAnswerPicture = std::move(bitmap);
}

void CWavelarkView::DeliverImage(TransferRecord& record) {
    if (m_imageQueue.empty())
        return;
    const CImageRequest& request = *m_imageQueue.front();
    Window* pane = m_wndDocPane.get();
    auto fail = [&] {
        if (pane)
            pane->SendMessage(DTM_IMAGEFAIL, 0, request.m_dwCookie);
    };
    if (LooksLikeHtml(record.pData, record.dwLength)) {
        fail();
    } else {
        // An answer without a length reported none: what was delivered is the image.
        if (m_dwImageBytesLeft == 0 || m_dwImageBytesLeft > record.dwLength)
            m_dwImageBytesLeft = record.dwLength;
        try {
            auto bitmap = std::make_shared<Bitmap>();
            if (Decode(record.pData, record.dwLength, &m_dwImageBytesLeft, request.m_nBitDepth,
                       *bitmap)) {
                // Kept for the next placeholder that names the same address; the pane
                // shares the one picture.
                if (!m_strFrontAddress.empty())
                    PictureCache().Store(m_strFrontAddress, bitmap);
                InlineImageInfo image{
                    request.m_dwCookie, bitmap->height, bitmap->width, nullptr, false, bitmap};
                if (pane)
                    pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&image));
            } else {
                fail();
            }
        } catch (const std::exception&) {
            // The decoder gave up in a way it does not report: the user is told, and
            // the placeholder ends as a failure like every image that does not come.
            MessageBoxString(IDS_DECODER_FAILED, MB_OK);
            fail();
        }
    }
    m_imageQueue.pop_front();
    m_bFrontInFlight = false;
    m_strFrontAddress.clear();
}

bool CWavelarkView::HandCachedPicture() {
    const CImageRequest& front = *m_imageQueue.front();
    if (front.m_kind != CImageRequest::Kind::Image || !m_pDocument)
        return false;
    // The picture page's own picture came with the page's answer, reload or not.
    std::shared_ptr<const Bitmap> picture;
    if (m_pAnswerPicture && m_strAnswerPicture == m_strFrontAddress)
        picture = std::move(m_pAnswerPicture);
    else if (!m_bNoCache)
        picture = PictureCache().Find(m_strFrontAddress);
    if (!picture)
        return false;
    // Off the queue before the pane hears of it: a pane that asks for more meanwhile
    // queues behind what is left.
    const uint32_t cookie = front.m_dwCookie;
    m_imageQueue.pop_front();
    m_strFrontAddress.clear();
    InlineImageInfo image{cookie, picture->height, picture->width, nullptr, false, picture};
    if (Window* pane = m_wndDocPane.get())
        pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&image));
    return true;
}

void CWavelarkView::RequestNextImage() {
    // The pictures of a page come one after another: the cache writes its index once
    // for the run (released at the end of the load).
    HoldCacheIndexWrites(true);
    while (!m_imageQueue.empty()) {
        const CImageRequest& request = *m_imageQueue.front();
        // A sheet of a page that has gone is not fetched at all.
        const bool stale = request.m_kind == CImageRequest::Kind::StyleSheet &&
                           request.m_nPage != m_nPageGeneration;
        m_dwImageBytesLeft = 0;
        // The address the picture is kept under: resolved as the request resolves it.
        m_strFrontAddress =
            !stale && m_pDocument ? m_pDocument->ResolveUrl(request.m_strUrl) : std::u16string();
        if (!stale && HandCachedPicture()) {
            if (m_imageQueue.empty())
                EndOfLoad();
            continue;
        }
        // The request may keep the window alive while it waits for the answer: a sheet
        // the pane asks for meanwhile must queue behind this front, not before it.
        m_bFrontInFlight = true;
        const uint32_t failures = m_nQueueFailures;
        bool started = false;
        if (!stale && m_pDocument) {
            m_pDocument->m_bQuietRefusal = request.m_kind == CImageRequest::Kind::StyleSheet;
            started = m_pDocument->OpenUrl(request.m_strUrl, true, &m_dwImageBytesLeft,
                                           m_bNoCache != 0, false, nullptr);
            if (m_pDocument)
                m_pDocument->m_bQuietRefusal = false;
        }
        if (m_nQueueFailures != failures) {
            // A failure handled while that request waited emptied the whole queue
            // meanwhile (this request too): the load ends here.
            m_bFrontInFlight = false;
            if (!started)
                EndOfLoad();
            return;
        }
        if (started)
            return; // its data comes as WM_TRANSFER_DONE or WM_TRANSFER_FAILED
        m_bFrontInFlight = false;
        if (m_pDocument && m_pDocument->m_bRequestStopped) {
            // Stop while this request waited for its answer: nothing more is fetched,
            // the page stays, and this is the stop's only report (the wait kept the
            // busy flag set until here).
            FailQueue();
            EndOfLoad();
            return;
        }
        std::unique_ptr<CImageRequest> failed = std::move(m_imageQueue.front());
        m_imageQueue.pop_front();
        FailRequest(*failed);
        // The last image could not start: the load ends here, with its fragment.
        if (m_imageQueue.empty())
            EndOfLoad();
    }
}
